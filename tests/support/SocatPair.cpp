/*
 * Drives a socat child that joins two pseudo-terminals under the links ttyA and ttyB in one
 * folder, while the test holds end B as a raw non-blocking descriptor. start() must run first: it
 * waits for both links, then opens B; until then the descriptor is -1 and write and the reads do
 * nothing. The read and write loops keep the Qt event loop turning, so the program under test in
 * the same thread can serve end A meanwhile. stop() closes B before ending socat and runs again
 * from the destructor.
 */
#include "SocatPair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace nct::test {

SocatPair::~SocatPair()
{
    stop();
}

bool SocatPair::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

bool SocatPair::start()
{
    // raw,echo=0 keeps the ptys from translating or echoing the bytes.
    m_socat.start(QStandardPaths::findExecutable(QStringLiteral("socat")),
                  {QStringLiteral("pty,raw,echo=0,link=") + a(), QStringLiteral("pty,raw,echo=0,link=") + b()});
    if (!m_socat.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    // socat makes the links after it has started, so they are polled for up to 5 seconds.
    while (t.elapsed() < 5000 && !(QFile::exists(a()) && QFile::exists(b())))
        QThread::msleep(10);
    if (!QFile::exists(a()) || !QFile::exists(b()))
        return false;
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal; O_NONBLOCK lets write
    // and read loop without stalling the event loop.
    m_fd = ::open(QFile::encodeName(b()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return m_fd >= 0;
}

void SocatPair::stop()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Reset so that a second stop, e.g. the destructor after an explicit call, closes nothing
    // twice.
    m_fd = -1;
    if (m_socat.state() == QProcess::NotRunning)
        return;
    m_socat.terminate();
    // terminate asks first; kill follows after 5 seconds, and the last wait reaps the process.
    if (!m_socat.waitForFinished(5000))
        m_socat.kill();
    m_socat.waitForFinished(5000);
}

bool SocatPair::write(const QByteArray &bytes) const
{
    qsizetype done = 0;
    QElapsedTimer t;
    t.start();
    // Partial writes advance done; a full pty buffer gives n <= 0, and the event loop then runs so
    // the program can drain end A. After 5 seconds it gives up, so false means not every byte
    // went.
    while (m_fd >= 0 && done < bytes.size() && t.elapsed() < 5000) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::msleep(1);
        }
    }
    return done == bytes.size();
}

QList<QPair<qint64, QByteArray>> SocatPair::readTimed(int ms) const
{
    QList<QPair<qint64, QByteArray>> out;
    QElapsedTimer t;
    t.start();
    while (m_fd >= 0 && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        pollfd p{m_fd, POLLIN, 0};
        // Waits at most 2 ms per round so the deadline and the event loop stay responsive; each
        // chunk is stamped with the milliseconds since the call.
        if (::poll(&p, 1, 2) == 1 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                out.append({t.elapsed(), QByteArray(buf, n)});
        }
    }
    return out;
}

QByteArray SocatPair::read(int ms) const
{
    QByteArray all;
    // Drops the timestamps and joins the chunks in arrival order.
    for (const auto &piece : readTimed(ms))
        all += piece.second;
    return all;
}

} // namespace nct::test
