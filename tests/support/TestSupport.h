#pragma once
// Shared helpers of the tests: temporary folders, whole-file reads and writes, and the
// rule for tests whose peer tool (Xvfb, dbus-daemon, dbusmock, ip, …) is missing.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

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

// True when a missing peer tool must fail the test rather than skip it:
// NOCTURO_REQUIRE_PEERS=1, which scripts/test.sh (and so CI) sets.
bool peersRequired();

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

// Ends the current test function because a tool or server it needs is missing: a failure
// under NOCTURO_REQUIRE_PEERS=1, a skip with the reason in a developer's quick run.
#define NCT_PEER_MISSING(reason)                                                                   \
    do {                                                                                           \
        const QString nctPeerReason_ = (reason);                                                   \
        if (::nct::test::peersRequired())                                                          \
            QFAIL(qPrintable(nctPeerReason_ + QStringLiteral(" (NOCTURO_REQUIRE_PEERS=1)")));      \
        QSKIP(qPrintable(nctPeerReason_));                                                         \
    } while (false)
