#pragma once
// Power and session through systemd-logind (turn off, restart, log off, lock, sleep,
// keeping the computer awake), the RTC wake alarm and the power status.

#include "platform/Platform.h"

namespace nct::platform {

class LinuxPowerControl final : public PowerControl {
public:
    explicit LinuxPowerControl(Platform &owner) : m_owner(owner) {}
    ~LinuxPowerControl() override;
    LinuxPowerControl(const LinuxPowerControl &) = delete;
    LinuxPowerControl &operator=(const LinuxPowerControl &) = delete;

    bool enableShutdownPrivilege(bool on) override;
    bool powerOff(bool force) override;
    bool reboot(bool force) override;
    bool logOff(bool force) override;
    bool lockSession() override;
    bool suspend() override;
    bool hibernate() override;
    bool hibernateAllowed() override;
    bool keepAwake(bool on) override;
    bool setWakeAlarm(const QDateTime &at) override;
    PowerStatus powerStatus() override;

    // The RTC's wake alarm file; NOCTURO_RTC_WAKEALARM overrides it for tests.
    static QString wakeAlarmPath();

private:
    bool managerCall(const char *method, const QVariantList &args);
    bool fail(const QString &reason);

    Platform &m_owner;
    int m_keepAwakeFd = -1;
};

} // namespace nct::platform
