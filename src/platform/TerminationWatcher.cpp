/*
 * Blocks SIGTERM, SIGINT and SIGHUP and reads them from a signalfd watched by a QSocketNotifier,
 * emitting terminationRequested with each signal number on the thread of the watcher. The mask
 * must hold in every thread, since a thread that does not block a signal could receive it the
 * usual way; that is why blockSignals() runs before any thread starts.
 */
#include "platform/TerminationWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace nct::platform {

namespace {
sigset_t endingSignals()
{
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGHUP);
    return mask;
}
} // namespace

void TerminationWatcher::blockSignals()
{
    const sigset_t mask = endingSignals();
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
}

TerminationWatcher::TerminationWatcher(QObject *parent) : QObject(parent)
{
    const sigset_t mask = endingSignals();
    // Blocked signals are read from the descriptor instead of interrupting the program.
    if (pthread_sigmask(SIG_BLOCK, &mask, nullptr) != 0)
        return;
    // Non-blocking, so readSignal can loop until nothing is pending; on failure m_fd stays
    // negative and isActive() is false.
    m_fd = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatcher::readSignal);
}

TerminationWatcher::~TerminationWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TerminationWatcher::readSignal()
{
    signalfd_siginfo info{};
    // Each read yields one whole signalfd_siginfo, and the loop ends once read fails with nothing
    // left, so several pending signals give several emissions.
    while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        Q_EMIT terminationRequested(static_cast<int>(info.ssi_signo));
}

} // namespace nct::platform
