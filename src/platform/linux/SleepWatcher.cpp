/*
 * Holds a logind sleep delay inhibitor while the machine is awake and relays PrepareForSleep as
 * prepareForSleep(). The lock is a file descriptor kept in m_fd and requested without blocking.
 * m_requesting and m_sleeping let the reply handler and the signal slot agree, so no second
 * request is sent and a lock that arrives during a sleep is not kept.
 */
#include "platform/linux/SleepWatcher.h"

#include "platform/linux/Logind.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

#include <utility>

namespace nct::platform {

SleepWatcher::SleepWatcher(QObject *parent) : QObject(parent) {}

SleepWatcher::~SleepWatcher() { releaseDelayLock(); }

bool SleepWatcher::start()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
    takeDelayLock();
    return true;
}

// Asked without waiting: the program's start does not stall on logind.
void SleepWatcher::takeDelayLock()
{
    // At most one lock is held and one request is pending at any time.
    if (m_fd >= 0 || m_requesting)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    m_requesting = true;
    const QDBusPendingCall call = bus.asyncCall(
        Logind::inhibitMessage(QStringLiteral("sleep"), QStringLiteral("arming the wake-up timer"),
                               QStringLiteral("delay")),
        Logind::kTimeoutMs);
    // The watcher is parented to this object, so it goes away with it.
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_requesting = false;
        QString error;
        const int fd = Logind::inhibitorFromReply(w->reply(), &error);
        if (fd < 0)
            return;
        if (m_fd >= 0 || m_sleeping)
            ::close(fd);   // already held, or the sleep it was meant to delay has begun
        else
            m_fd = fd;
    });
}

void SleepWatcher::releaseDelayLock()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

void SleepWatcher::onPrepareForSleep(bool start)
{
    // Set before anything else, so a request still pending when sleep starts has its descriptor
    // closed when it arrives.
    m_sleeping = start;
    if (start) {
        // The handlers run before the lock goes: logind waits for it.
        Q_EMIT prepareForSleep(true);
        releaseDelayLock();
    } else {
        // The lock is asked for again before the handlers learn of the resume.
        takeDelayLock();
        Q_EMIT prepareForSleep(false);
    }
}

} // namespace nct::platform
