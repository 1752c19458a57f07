/*
 * Builds a PowerStatus, asking UPower on the system bus first and reading the kernel's power
 * supply files when UPower gives nothing. fromUPowerBus() reads UPower's OnBattery property and
 * the DisplayDevice properties, then maps them with fromUPower(). fromSysfs() picks the mains
 * supplies and the first battery that powers the computer, then reads status, capacity and either
 * energy or charge. Both paths use batteryFlag() for the flag byte and leave fields they cannot
 * determine at PowerStatus's defaults.
 */
#include "platform/linux/PowerStatusReader.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

namespace nct::platform {

namespace {
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// With two calls per reading, a hung UPower delays read() by at most about two seconds.
constexpr int kUPowerTimeoutMs = 1000;

// UPower's device states.
enum : uint { StateCharging = 1, StateDischarging = 2, StatePendingDischarge = 6 };

// Any failure here becomes nullopt: no bus, an error reply, a timeout or a reply without
// arguments. read() then falls back to the files.
std::optional<QVariantList> callUPower(const QString &path, const QString &method, const QVariantList &args)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(kUPower, path, kProperties, method);
    message.setArguments(args);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kUPowerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments();
}

// Reads at most 256 bytes and trims the newline that follows each value. A missing file gives an
// empty array, which equals none of the compared strings.
QByteArray readValue(const QDir &supply, const char *name)
{
    QFile file(supply.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(256).trimmed();
}
} // namespace

// Examples: 80% gives 1; 50% charging gives 8; 20% gives 2; 3% gives 2|4 = 6. Between 33 and 66 no
// level bit is set.
quint8 PowerStatusReader::batteryFlag(int percent, bool charging)
{
    quint8 flag = 0;
    if (percent > 66)
        flag |= 1;
    if (percent < 33)
        flag |= 2;
    if (percent < 5)
        flag |= 4;
    if (charging)
        flag |= 8;
    return flag;
}

PowerStatus PowerStatusReader::fromUPower(const QVariantMap &device, bool onBattery)
{
    PowerStatus status;
    // Mains status comes from OnBattery alone, even when no battery is present.
    status.acLineStatus = onBattery ? 0 : 1;
    if (!device.value(QStringLiteral("IsPresent")).toBool())
        return status;   // no battery: flag 128, the rest unknown
    const double percentage = device.value(QStringLiteral("Percentage")).toDouble();
    // Examples: 49.6 rounds to 50, 104 is clamped to 100, and NaN gives 0.
    const int percent = std::isfinite(percentage) ? qBound(0, static_cast<int>(std::lround(percentage)), 100) : 0;
    const uint state = device.value(QStringLiteral("State")).toUInt();
    status.batteryLifePercent = static_cast<quint8>(percent);
    status.batteryFlag = batteryFlag(percent, state == StateCharging);
    const qint64 toEmpty = device.value(QStringLiteral("TimeToEmpty")).toLongLong();
    // UPower gives TimeToEmpty in seconds. It is used only while discharging, and only when it is
    // positive and fits in qint32.
    const bool discharging = onBattery || state == StateDischarging || state == StatePendingDischarge;
    if (discharging && toEmpty > 0 && toEmpty < std::numeric_limits<qint32>::max())
        status.batteryLifeTime = static_cast<qint32>(toEmpty);
    return status;
}

PowerStatus PowerStatusReader::fromSysfs(const QString &folder)
{
    const QDir root(folder);
    bool sawMains = false, mainsOnline = false;
    std::optional<QDir> battery;
    // Entries are sorted by name, so when several batteries qualify the chosen one is always the
    // same.
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : std::as_const(names)) {
        const QDir supply(root.filePath(name));
        const QByteArray type = readValue(supply, "type");
        // USB supplies count as external power too; a single online supply is enough.
        if (type == "Mains" || type == "USB") {
            sawMains = true;
            mainsOnline = mainsOnline || readValue(supply, "online") == "1";
        } else if (type == "Battery" && !battery) {
            // Batteries of mice and keyboards ("Device" scope) do not power the computer.
            if (readValue(supply, "scope") != "Device" && readValue(supply, "present") != "0")
                battery = supply;
        }
    }

    PowerStatus status;
    if (!battery) {
        status.acLineStatus = 1;   // no battery: the computer runs on mains
        return status;
    }
    const QByteArray state = readValue(*battery, "status");
    const bool charging = state == "Charging";
    const bool discharging = state == "Discharging";
    // When no mains supply is listed, only "Discharging" means running on battery; "Full" or "Not
    // charging" count as mains.
    status.acLineStatus = sawMains ? (mainsOnline ? 1 : 0) : (discharging ? 0 : 1);

    bool ok = false;
    const int percent = readValue(*battery, "capacity").toInt(&ok);
    if (!ok || percent < 0 || percent > 100) {
        // 255 marks the charge as unknown; the percentage keeps its default.
        status.batteryFlag = 255;
        return status;
    }
    status.batteryLifePercent = static_cast<quint8>(percent);
    status.batteryFlag = batteryFlag(percent, charging);
    if (discharging) {
        // Energy in µWh over power in µW, or charge in µAh over current in µA.
        double now = readValue(*battery, "energy_now").toDouble();
        double rate = readValue(*battery, "power_now").toDouble();
        if (now <= 0 || rate <= 0) {
            now = readValue(*battery, "charge_now").toDouble();
            rate = readValue(*battery, "current_now").toDouble();
        }
        if (now > 0 && rate > 0) {
            // Example: energy_now 30000000 µWh over power_now 10000000 µW gives 3 hours, which is
            // 10800 seconds.
            const double seconds = now / rate * 3600.0;
            if (seconds < std::numeric_limits<qint32>::max())
                status.batteryLifeTime = static_cast<qint32>(seconds);
        }
    }
    return status;
}

std::optional<PowerStatus> PowerStatusReader::fromUPowerBus()
{
    const auto onBattery = callUPower(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("Get"),
                                      {kUPower, QStringLiteral("OnBattery")});
    if (!onBattery)
        return std::nullopt;
    const auto device = callUPower(QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"),
                                   QStringLiteral("GetAll"), {QStringLiteral("org.freedesktop.UPower.Device")});
    if (!device)
        return std::nullopt;
    // GetAll answers with a dictionary of variants, which qdbus_cast turns into a map.
    const QVariantMap properties = qdbus_cast<QVariantMap>(device->first());
    // Get wraps its value in a QDBusVariant, which has to be unwrapped before toBool().
    return fromUPower(properties, qvariant_cast<QDBusVariant>(onBattery->first()).variant().toBool());
}

QString PowerStatusReader::sysfsFolder()
{
    // An empty variable counts as unset.
    const QString overridden = qEnvironmentVariable("NOCTURO_POWER_SUPPLY_DIR");
    return overridden.isEmpty() ? QStringLiteral("/sys/class/power_supply") : overridden;
}

PowerStatus PowerStatusReader::read()
{
    if (const auto status = fromUPowerBus())
        return *status;
    return fromSysfs(sysfsFolder());
}

} // namespace nct::platform
