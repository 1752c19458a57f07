/*
 * Keeps descriptors in an epoll set whose own descriptor is watched by a single QSocketNotifier.
 * When that notifier fires, collect() drains the ready descriptors, takes each out of the set and
 * emits readable, which hands ownership to the receiver. add() and close() keep m_held in step
 * with the kernel set, and the destructor closes whatever is still held.
 */
#include "platform/ReadinessSet.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace nct::platform {

ReadinessSet::ReadinessSet(QObject *parent) : QObject(parent), m_epoll(::epoll_create1(EPOLL_CLOEXEC))
{
    // Without an epoll descriptor no notifier is made; isValid() reports this and add() refuses.
    if (m_epoll < 0)
        return;
    m_notifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ReadinessSet::collect);
}

ReadinessSet::~ReadinessSet()
{
    delete m_notifier;   // before its descriptor closes
    for (const qintptr descriptor : std::as_const(m_held))
        ::close(int(descriptor));
    if (m_epoll >= 0)
        ::close(m_epoll);
}

bool ReadinessSet::add(qintptr descriptor)
{
    // A descriptor already held is refused, so m_held never counts one twice.
    if (m_epoll < 0 || descriptor < 0 || m_held.contains(descriptor))
        return false;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = int(descriptor);
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, int(descriptor), &event) != 0)
        return false;
    m_held.insert(descriptor);
    return true;
}

void ReadinessSet::close(qintptr descriptor)
{
    // Descriptors not held, including ones already handed out by readable, are neither
    // unregistered nor closed.
    if (!m_held.remove(descriptor))
        return;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, int(descriptor), nullptr);
    ::close(int(descriptor));
}

// Hands out every descriptor that is ready now; level-triggered, so one left for the next
// round is reported again.
void ReadinessSet::collect()
{
    std::array<epoll_event, 64> events{};
    int count = 0;
    do {
        // Timeout zero, since the notifier has already said something is ready, so this never
        // blocks; at most 64 come back per call and the rest fire the notifier again.
        count = ::epoll_wait(m_epoll, events.data(), int(events.size()), 0);
    } while (count < 0 && errno == EINTR);
    for (int i = 0; i < count; ++i) {
        const qintptr descriptor = events[size_t(i)].data.fd;
        // A receiver may have closed one of this batch already.
        if (!m_held.remove(descriptor))
            continue;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, int(descriptor), nullptr);
        // The descriptor has left both the kernel set and m_held before the signal, so the
        // receiver may add it back or close it.
        Q_EMIT readable(descriptor);
    }
}

} // namespace nct::platform
