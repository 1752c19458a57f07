/*
 * Follows UPower over the system bus. start() subscribes to PropertiesChanged on the manager
 * object and on the display device, then fills the cached OnBattery, State and WarningLevel with
 * blocking Get calls. Each handler ignores other interfaces and takes a value from the changed
 * map, or reads it again when it was only invalidated. It emits powerSourceChanged when the
 * on-battery flag or the device state differs from the cache. The warning level goes through
 * setWarningLevel, which emits batteryLow only when the level rises from below low to low or
 * worse.
 */
#include "platform/linux/BatteryWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace nct::platform {

namespace {
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kDevice = QStringLiteral("org.freedesktop.UPower.Device");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint kWarningLow = 3;   // UPower: 3 low, 4 critical, 5 action
constexpr int kTimeoutMs = 1000;

// A blocking Properties.Get with a one-second limit. It returns an invalid QVariant for an error
// reply or an empty reply, and otherwise unwraps the QDBusVariant the reply carries.
QVariant currentValue(const QString &path, const QString &interface, const QString &name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kUPower, path, kProperties, QStringLiteral("Get"));
    message << interface << name;
    const QDBusMessage reply = QDBusConnection::systemBus().call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}
} // namespace

bool BatteryWatcher::start()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    const QString signal = QStringLiteral("PropertiesChanged");
    // The subscriptions come before the initial reads, so a change that lands after a read still
    // arrives as a signal.
    bus.connect(kUPower, kManagerPath, kProperties, signal, this,
                SLOT(onManagerChanged(QString, QVariantMap, QStringList)));
    bus.connect(kUPower, kDevicePath, kProperties, signal, this,
                SLOT(onDeviceChanged(QString, QVariantMap, QStringList)));
    // A battery that is already low when we start is not a new warning.
    m_onBattery = currentValue(kManagerPath, kUPower, QStringLiteral("OnBattery"));
    m_state = currentValue(kDevicePath, kDevice, QStringLiteral("State"));
    // An invalid reply becomes 0 here, which counts as below low, so a later report of low still
    // warns.
    m_warningLevel = currentValue(kDevicePath, kDevice, QStringLiteral("WarningLevel")).toUInt();
    return true;
}

void BatteryWatcher::onManagerChanged(const QString &interface, const QVariantMap &changed,
                                      const QStringList &invalidated)
{
    if (interface != kUPower)
        return;
    const QString key = QStringLiteral("OnBattery");
    QVariant value = changed.value(key);
    // An invalidated property carries no value in the signal, so it is fetched again. A key absent
    // from both lists stays invalid and changes nothing.
    if (!value.isValid() && invalidated.contains(key))
        value = currentValue(kManagerPath, kUPower, key);
    if (value.isValid() && value != m_onBattery) {
        m_onBattery = value;
        Q_EMIT powerSourceChanged();
    }
}

void BatteryWatcher::onDeviceChanged(const QString &interface, const QVariantMap &changed,
                                     const QStringList &invalidated)
{
    if (interface != kDevice)
        return;
    // The same rule as in onManagerChanged: the changed value if present, a fresh Get if the key
    // was only invalidated, and otherwise an invalid QVariant.
    auto valueOf = [&](const QString &key) {
        const QVariant value = changed.value(key);
        return value.isValid() || !invalidated.contains(key) ? value : currentValue(kDevicePath, kDevice, key);
    };
    const QVariant state = valueOf(QStringLiteral("State"));
    if (state.isValid() && state != m_state) {
        m_state = state;
        Q_EMIT powerSourceChanged();
    }
    const QVariant level = valueOf(QStringLiteral("WarningLevel"));
    if (level.isValid())
        setWarningLevel(level.toUInt());
}

void BatteryWatcher::setWarningLevel(uint level)
{
    // Only an upward crossing warns. Going from 2 to 4 emits and going from 4 to 5 does not; after
    // a drop back to 1, a new rise to 3 emits again.
    const bool crossed = m_warningLevel < kWarningLow && level >= kWarningLow;
    m_warningLevel = level;
    if (crossed)
        Q_EMIT batteryLow();
}

} // namespace nct::platform
