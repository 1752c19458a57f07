#include "platform/linux/LinuxInputControl.h"

#include "platform/linux/Ewmh.h"
#include "platform/linux/VirtualKeyMap.h"
#include "platform/linux/X11Connection.h"

#include <QList>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace nct::platform {

bool LinuxInputControl::fail(const QString &reason)
{
    m_owner.setLastError(reason);
    return false;
}

// The grabs hold as long as our connection lives, and end with it.
bool LinuxInputControl::blockInput(bool block)
{
    Display *d = m_x11.display();
    if (!d)
        return fail(m_x11.error());
    const Window root = m_x11.root();
    if (!block) {
        XUngrabPointer(d, CurrentTime);
        XUngrabKeyboard(d, CurrentTime);
        m_x11.syncAndTakeError();
        m_blocked = false;
        return true;
    }
    if (m_blocked)
        return true;
    if (XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
        return fail(QStringLiteral("Another program holds the keyboard"));
    if (XGrabPointer(d, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime)
        != GrabSuccess) {
        XUngrabKeyboard(d, CurrentTime);
        m_x11.syncAndTakeError();
        return fail(QStringLiteral("Another program holds the mouse"));
    }
    m_x11.syncAndTakeError();
    m_blocked = true;
    return true;
}

// XTEST types into the window that has the focus: the target gets it for the key and the
// window that had it before gets it back afterwards.
bool LinuxInputControl::sendKey(quint64 window, quint32 virtualKey, quint32 modifiers)
{
    Display *d = m_x11.display();
    if (!d)
        return fail(m_x11.error());
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor))
        return fail(QStringLiteral("XTEST not available"));
    const quint32 sym = VirtualKeyMap::keysym(virtualKey);
    const KeyCode key = sym ? XKeysymToKeycode(d, sym) : 0;
    if (key == 0)
        return fail(QStringLiteral("The key %1 is not on this keyboard").arg(virtualKey));
    QList<KeyCode> held;
    for (const auto &[flag, modifierSym] : {std::pair{4u, XK_Shift_L}, std::pair{2u, XK_Control_L},
                                             std::pair{1u, XK_Alt_L}, std::pair{8u, XK_Super_L}})
        if (modifiers & flag)
            if (const KeyCode code = XKeysymToKeycode(d, modifierSym))
                held << code;

    Ewmh ewmh(m_x11);
    unsigned long previous = 0;
    if (window != 0) {
        previous = ewmh.activeWindow();
        if (!ewmh.exists(window))
            return fail(QStringLiteral("No such window"));
        if (!ewmh.activate(window))
            return fail(QStringLiteral("The window cannot take the keyboard focus"));
    }
    for (const KeyCode code : std::as_const(held))
        XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    const bool ok = m_x11.syncAndTakeError() == 0;
    if (window != 0 && previous != 0 && previous != window) {
        if (previous == PointerRoot) {
            XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
            m_x11.syncAndTakeError();
        } else {
            ewmh.activate(previous);
        }
    }
    return ok || fail(QStringLiteral("The X server refused the key"));
}

bool LinuxInputControl::registerHotKey(int, quint32, quint32)
{
    return fail(QStringLiteral("Hot keys are not available on this computer"));
}

bool LinuxInputControl::unregisterHotKey(int)
{
    return fail(QStringLiteral("Hot keys are not available on this computer"));
}

} // namespace nct::platform
