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

// Makes writes fail while it lives: either a folder is made read-only (which root
// ignores, so active() tells), or the process may not grow a file beyond a few bytes
// (which holds for root too; SIGXFSZ is ignored so that the write fails instead).
class BlockedWrites {
public:
    enum Kind { ReadOnlyFolder, FileSizeLimit };

    BlockedWrites(Kind kind, QString folder, qint64 fileSizeLimit = 8);
    ~BlockedWrites();
    BlockedWrites(const BlockedWrites &) = delete;
    BlockedWrites &operator=(const BlockedWrites &) = delete;
    bool active() const { return m_active; }

private:
    Kind m_kind;
    QString m_folder;
    bool m_active = false;
    qint64 m_oldLimit = 0;
    qint64 m_oldMax = 0;
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace nct::test
