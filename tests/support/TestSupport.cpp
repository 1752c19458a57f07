/*
 * Small helpers for tests: whole-file reads and writes, CR LF line splitting, a folder and a
 * switch taken from environment variables, and BlockedWrites. BlockedWrites makes writes fail
 * while it lives and undoes that in its destructor, in one of two ways chosen by its kind.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

namespace nct::test {

TempFolder::TempFolder()
{
    // The folder and everything in it go when the TempFolder is destroyed.
    m_dir.setAutoRemove(true);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, just like an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Truncate drops the old content; a short write returns false.
    return f.write(bytes) == bytes.size();
}

QStringList readLines(const QString &path)
{
    QStringList lines = QString::fromUtf8(readAll(path)).split(QStringLiteral("\r\n"));
    // Example: "a\r\nb\r\n" splits into a, b and an empty piece, which is dropped; an empty file
    // gives a single empty piece, so an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString languageFolder()
{
    const QString fromEnv = qEnvironmentVariable("NOCTURO_LANGUAGE_DIR");
    // Falls back to Language under the working directory when the variable is unset or empty.
    return fromEnv.isEmpty() ? QDir::currentPath() + QStringLiteral("/Language") : fromEnv;
}

bool peersRequired()
{
    // Only the exact value 1 counts; any other value, or none, means skip.
    return qEnvironmentVariable("NOCTURO_REQUIRE_PEERS") == QLatin1String("1");
}

BlockedWrites::BlockedWrites(Kind kind, QString folder, qint64 fileSizeLimit)
    : m_kind(kind), m_folder(std::move(folder))
{
    if (m_kind == ReadOnlyFolder) {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(m_folder + QStringLiteral("/probe"));
        // The probe tells whether the mode really blocks writing; when it opens anyway, active
        // stays false and the probe file is removed.
        m_active = !probe.open(QIODevice::WriteOnly);
        if (!m_active)
            probe.remove();
        return;
    }
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    m_oldLimit = static_cast<qint64>(old.rlim_cur);
    m_oldMax = static_cast<qint64>(old.rlim_max);
    // With SIGXFSZ ignored, writing past the limit makes the write fail with an error instead of
    // ending the process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit shrinks; the hard limit stays, so the destructor may raise the soft one
    // back.
    small.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
    m_active = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

BlockedWrites::~BlockedWrites()
{
    if (m_kind == ReadOnlyFolder) {
        // Gives back owner read, write and execute, whatever the folder's mode was before.
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return;
    }
    rlimit old{static_cast<rlim_t>(m_oldLimit), static_cast<rlim_t>(m_oldMax)};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_oldHandler);
}

} // namespace nct::test
