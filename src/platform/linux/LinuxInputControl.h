#pragma once
// Keyboard and mouse through X11: blocking input by grabbing both on the root window,
// sending keys with XTEST, and system-wide hot keys as passive key grabs on the root
// window whose presses arrive on the platform's X connection.

#include "platform/Platform.h"
#include "platform/linux/X11Connection.h"

#include <QHash>

#include <memory>

namespace nct::platform {

class LinuxInputControl final : public InputControl, private X11EventHandler {
public:
    // Over the platform's own X connection, which outlives this object.
    LinuxInputControl(Platform &owner, X11Connection &x11);
    // Over an X connection of its own: the real hot keys of the simulated platform.
    explicit LinuxInputControl(Platform &owner);
    ~LinuxInputControl() override;

    bool blockInput(bool block) override;
    // `modifiers` as RegisterHotKey's MOD_* flags: 1 Alt, 2 Ctrl, 4 Shift, 8 Win.
    bool sendKey(quint64 window, quint32 virtualKey, quint32 modifiers) override;
    // Alt is Mod1, Win is Mod4; each combination is grabbed with and without CapsLock
    // and NumLock. A combination held by another client, or already registered here
    // under any id, is refused.
    bool registerHotKey(int id, quint32 virtualKey, quint32 modifiers) override;
    bool unregisterHotKey(int id) override;
    QString keyInputUnavailable() override;

private:
    struct Grab {
        quint32 virtualKey = 0;
        quint32 modifiers = 0;   // MOD_* flags
        unsigned keycode = 0;    // 0 while the key is not on the keyboard (after a mapping change)
        unsigned state = 0;      // the X modifier mask of `modifiers`
        bool held = false;       // pressed and not yet released: repeats raise nothing
    };

    bool fail(const QString &reason);
    void prepare(_XDisplay *d);
    QString grab(_XDisplay *d, Grab &g);
    void ungrab(_XDisplay *d, const Grab &g);
    QList<unsigned> lockVariants() const;
    void x11Event(_XEvent &event) override;
    void keyEvent(_XEvent &event);
    void keyboardMappingChanged();

    std::unique_ptr<X11Connection> m_ownX11;
    Platform &m_owner;
    X11Connection &m_x11;
    const QString m_unavailable;   // decided once, from the session's environment
    QHash<int, Grab> m_grabs;
    _XDisplay *m_preparedFor = nullptr;   // the connection our grabs and settings live on
    int m_xkbEventBase = -1;
    bool m_detectableRepeat = false;
    unsigned m_numLockMask = 0;
    bool m_blocked = false;
};

} // namespace nct::platform
