/*
 * Turns changes of the wall clock into clockChanged. The constructor opens a non-blocking timerfd,
 * arms it and watches it with a QSocketNotifier. Setting the clock makes the read fail with
 * ECANCELED, and onReadable then re-arms the timer and emits.
 */
#include "platform/linux/ClockWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace nct::platform {

ClockWatcher::ClockWatcher(QObject *parent) : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // On any failure m_fd stays -1, no notifier is created and isActive() reports false.
    if (m_fd < 0)
        return;
    if (!arm()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ClockWatcher::onReadable);
}

ClockWatcher::~ClockWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ClockWatcher::arm()
{
    itimerspec spec{};
    spec.it_value.tv_sec = INT32_MAX;   // never expires by itself
    return timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void ClockWatcher::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        // A cancelled timer must be set again before the next change of the clock can cancel it.
        arm();
        Q_EMIT clockChanged();
    }
}

} // namespace nct::platform
