#pragma once
// The display through X11: DPMS, the screen saver, XTEST activity, the idle time of
// MIT-SCREEN-SAVER (logind's idle hint without X) and a capture of the whole screen.

#include "platform/Platform.h"

#include <memory>

namespace nct::platform {

class X11Connection;
class LinuxIdleTime;

class LinuxDisplayControl final : public DisplayControl {
public:
    LinuxDisplayControl(Platform &owner, X11Connection &x11);
    ~LinuxDisplayControl() override;

    bool monitorOff() override;
    bool startScreenSaver() override;
    bool wakeDisplay() override;
    bool nudgeMouse() override;
    std::optional<quint32> idleSeconds() override;
    QString idleSource() override;
    bool captureScreen(const QString &bmpPath) override;

private:
    bool fail(const QString &reason);
    bool noDisplay();

    Platform &m_owner;
    X11Connection &m_x11;
    std::unique_ptr<LinuxIdleTime> m_idle;
};

} // namespace nct::platform
