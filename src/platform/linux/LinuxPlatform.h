#pragma once
// The real platform for a Linux desktop. Each concern lives in its own class; a
// concern this build cannot perform yet answers as a missing system function does.

#include "platform/Platform.h"

#include <memory>

namespace nct::platform {

class LinuxSystemInfo;
class LinuxSystemSettings;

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

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace nct::platform
