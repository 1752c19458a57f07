#pragma once
// The display through X11: DPMS, the screen saver, XTEST activity, the idle time of
// MIT-SCREEN-SAVER (logind's idle hint without X) and a capture of the whole screen.

#include "platform/Platform.h"

namespace nct::platform {

class X11Connection;

class LinuxDisplayControl final : public DisplayControl {
public:
    LinuxDisplayControl(Platform &owner, X11Connection &x11) : m_owner(owner), m_x11(x11) {}

    bool monitorOff() override;
    bool startScreenSaver() override;
    bool wakeDisplay() override;
    bool nudgeMouse() override;
    quint32 idleSeconds() override;
    bool captureScreen(const QString &bmpPath) override;

private:
    bool fail(const QString &reason);
    bool noDisplay();

    Platform &m_owner;
    X11Connection &m_x11;
};

} // namespace nct::platform
