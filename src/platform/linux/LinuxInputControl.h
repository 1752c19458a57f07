#pragma once
// Keyboard and mouse through X11: blocking input by grabbing both on the root window,
// and sending keys with XTEST. Global hot keys are not available yet.

#include "platform/Platform.h"

namespace nct::platform {

class X11Connection;

class LinuxInputControl final : public InputControl {
public:
    LinuxInputControl(Platform &owner, X11Connection &x11) : m_owner(owner), m_x11(x11) {}

    bool blockInput(bool block) override;
    // `modifiers` as RegisterHotKey's MOD_* flags: 1 Alt, 2 Ctrl, 4 Shift, 8 Win.
    bool sendKey(quint64 window, quint32 virtualKey, quint32 modifiers) override;
    bool registerHotKey(int id, quint32 virtualKey, quint32 modifiers) override;
    bool unregisterHotKey(int id) override;

private:
    bool fail(const QString &reason);

    Platform &m_owner;
    X11Connection &m_x11;
    bool m_blocked = false;
};

} // namespace nct::platform
