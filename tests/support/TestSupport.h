#pragma once
// Shared helpers of the tests: temporary folders and whole-file reads and writes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace nct::test {

// A temporary configuration folder that is removed after the test.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);
// The lines of a file, split at CR LF; the last empty piece after a final CR LF is dropped.
QStringList readLines(const QString &path);
// The folder of the shipped language files (the source tree's Language/).
QString languageFolder();

} // namespace nct::test
