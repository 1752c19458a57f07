#pragma once
// The power status in GetSystemPowerStatus's terms: from UPower's display device when
// UPower runs, else from /sys/class/power_supply (NOCTURO_POWER_SUPPLY_DIR overrides the
// folder for tests).

#include "platform/Platform.h"

#include <QVariantMap>

#include <optional>

namespace nct::platform {

class PowerStatusReader {
public:
    static PowerStatus read();

    // UPower's DisplayDevice properties and its OnBattery flag, mapped to the flag byte.
    static PowerStatus fromUPower(const QVariantMap &displayDevice, bool onBattery);
    // What the kernel's power supply folder tells.
    static PowerStatus fromSysfs(const QString &folder);
    // The battery flag byte of a charge in percent: 1 high, 2 low, 4 critical, 8 charging.
    static quint8 batteryFlag(int percent, bool charging);

    static std::optional<PowerStatus> fromUPowerBus();
    static QString sysfsFolder();
};

} // namespace nct::platform
