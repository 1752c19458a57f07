#pragma once
// The real platform for a Linux desktop. Each concern lives in its own class. The
// watchers of logind and UPower start when something first listens to their signals, so
// a platform nobody listens to never talks to those services.

#include "platform/Platform.h"

#include <memory>

namespace nct::platform {

class LinuxPlatform final : public Platform {
    Q_OBJECT
public:
    explicit LinuxPlatform(QObject *parent = nullptr);
    ~LinuxPlatform() override;

    SystemInfo &system() override;
    PowerControl &power() override;
    DisplayControl &display() override;
    InputControl &input() override;
    WindowsAndProcesses &windows() override;
    Launcher &launcher() override;
    ShellActions &shell() override;
    Audio &audio() override;
    Network &network() override;
    Notices &notices() override;
    SystemSettings &settings() override;
    Devices &devices() override;
    bool isSimulated() const override { return false; }

    // Whether logind's sleep delay lock is held (it is while awake and listened to).
    bool holdsSleepDelayLock() const;

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace nct::platform
