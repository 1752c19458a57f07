#include "platform/linux/LinuxIdleTime.h"

#include "platform/linux/X11Connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDateTime>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace nct::platform {

namespace {
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

bool hasScreenSaverExtension(Display *d)
{
    int event = 0, error = 0;
    return d && XScreenSaverQueryExtension(d, &event, &error);
}
} // namespace

LinuxIdleTime::LinuxIdleTime(X11Connection *x11, QObject *parent)
    : QObject(parent),
      m_ownX11(x11 ? nullptr : std::make_unique<X11Connection>()),
      m_x11(x11 ? *x11 : *m_ownX11)
{
}

LinuxIdleTime::~LinuxIdleTime() = default;

std::optional<quint32> LinuxIdleTime::seconds()
{
    if (const auto x = fromX11())
        return x;
    return fromLogind();
}

QString LinuxIdleTime::source()
{
    if (hasScreenSaverExtension(m_x11.display()))
        return QStringLiteral("the X server's screen saver extension");
    // Once, at start: whether logind answers at all.
    QDBusMessage get = QDBusMessage::createMethodCall(kLogind, kLogindPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kManager << QStringLiteral("IdleSinceHint");
    const QDBusMessage reply = QDBusConnection::systemBus().call(get, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return QStringLiteral("logind's idle hint");
    return {};
}

std::optional<quint32> LinuxIdleTime::fromX11()
{
    Display *d = m_x11.display();
    if (!hasScreenSaverExtension(d))
        return std::nullopt;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<quint32> seconds;
    if (XScreenSaverQueryInfo(d, m_x11.root(), info))
        seconds = static_cast<quint32>(info->idle / 1000);
    XFree(info);
    return seconds;
}

// The whole seat's idle hint: idle since IdleSinceHint (microseconds since the epoch)
// while IdleHint is set, else 0. Unknown until logind has answered once.
std::optional<quint32> LinuxIdleTime::fromLogind()
{
    if (!m_lastRefresh.isValid() || m_lastRefresh.elapsed() >= kRefreshMs)
        refreshLogind();
    if (!m_idleHint || m_logindFailed)
        return std::nullopt;
    if (!*m_idleHint || !m_idleSinceUs || *m_idleSinceUs == 0)
        return 0u;
    const qint64 nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    const qint64 sinceUs = static_cast<qint64>(*m_idleSinceUs);
    if (nowUs <= sinceUs)
        return 0u;
    return static_cast<quint32>(std::min<qint64>((nowUs - sinceUs) / 1000000, UINT32_MAX));
}

void LinuxIdleTime::refreshLogind()
{
    if (m_pending > 0)
        return;
    m_lastRefresh.start();
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        m_logindFailed = true;
        m_idleHint = std::nullopt;
        return;
    }
    for (const QString &property : {QStringLiteral("IdleHint"), QStringLiteral("IdleSinceHint")}) {
        QDBusMessage get = QDBusMessage::createMethodCall(kLogind, kLogindPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kManager << property;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, 5000), this);
        ++m_pending;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, property](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            --m_pending;
            const QDBusPendingReply<QDBusVariant> reply = *w;
            if (reply.isError()) {
                m_logindFailed = true;
                return;
            }
            m_logindFailed = false;
            const QVariant value = reply.value().variant();
            if (property == QLatin1String("IdleHint"))
                m_idleHint = value.toBool();
            else
                m_idleSinceUs = value.toULongLong();
        });
    }
}

} // namespace nct::platform
