#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace nct::test {

TempFolder::TempFolder()
{
    m_dir.setAutoRemove(true);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QStringList readLines(const QString &path)
{
    QStringList lines = QString::fromUtf8(readAll(path)).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString languageFolder()
{
    const QString fromEnv = qEnvironmentVariable("NOCTURO_LANGUAGE_DIR");
    return fromEnv.isEmpty() ? QDir::currentPath() + QStringLiteral("/Language") : fromEnv;
}

} // namespace nct::test
