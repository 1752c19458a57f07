#include "platform/linux/LinuxInputControl.h"

#include "platform/linux/Ewmh.h"
#include "platform/linux/VirtualKeyMap.h"
#include "platform/linux/X11Connection.h"

#include <QList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace nct::platform {

namespace {
constexpr unsigned kModAlt = 1, kModCtrl = 2, kModShift = 4, kModWin = 8;

// Under Wayland, X11 reaches only the programs that run on XWayland: a grab misses the
// keys typed into every other window, and keys sent reach only those programs.
QString sessionReason()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("a Wayland session: keys of other programs cannot be grabbed or sent");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X11 display");
    return {};
}

unsigned xModifiers(quint32 modifiers)
{
    unsigned state = 0;
    if (modifiers & kModAlt)
        state |= Mod1Mask;
    if (modifiers & kModCtrl)
        state |= ControlMask;
    if (modifiers & kModShift)
        state |= ShiftMask;
    if (modifiers & kModWin)
        state |= Mod4Mask;
    return state;
}

// The key's keycode on the current keyboard mapping, 0 when no key gives its keysym. A
// keypad key is found by the keysym it gives with NumLock on; the grab is of the key.
KeyCode keycodeOf(Display *d, quint32 virtualKey)
{
    const QList<quint32> syms = VirtualKeyMap::keysyms(virtualKey);
    for (const quint32 sym : syms)
        if (const KeyCode code = XKeysymToKeycode(d, sym))
            return code;
    return 0;
}

// The modifier bit that NumLock sets, 0 when the keyboard has none (or an odd one).
unsigned numLockMask(Display *d)
{
    const KeyCode numLock = XKeysymToKeycode(d, XK_Num_Lock);
    XModifierKeymap *map = numLock ? XGetModifierMapping(d) : nullptr;
    if (!map)
        return 0;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && !mask; ++modifier)
        for (int i = 0; i < map->max_keypermod; ++i)
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
    XFreeModifiermap(map);
    return (mask & (ShiftMask | LockMask | ControlMask | Mod1Mask | Mod4Mask)) ? 0 : mask;
}
} // namespace

LinuxInputControl::LinuxInputControl(Platform &owner, X11Connection &x11)
    : m_owner(owner), m_x11(x11), m_unavailable(sessionReason())
{
    m_x11.addEventHandler(this);
}

LinuxInputControl::LinuxInputControl(Platform &owner)
    : m_ownX11(std::make_unique<X11Connection>()), m_owner(owner), m_x11(*m_ownX11),
      m_unavailable(sessionReason())
{
    m_x11.addEventHandler(this);
}

// The grabs would end with the connection too; the platform's connection may outlive us.
LinuxInputControl::~LinuxInputControl()
{
    m_x11.removeEventHandler(this);
    Display *d = m_x11.openDisplay();
    if (!d || d != m_preparedFor || m_grabs.isEmpty())
        return;
    for (const Grab &g : std::as_const(m_grabs))
        ungrab(d, g);
    m_x11.syncAndTakeError();
}

bool LinuxInputControl::fail(const QString &reason)
{
    m_owner.setLastError(reason);
    return false;
}

QString LinuxInputControl::keyInputUnavailable()
{
    if (!m_unavailable.isEmpty())
        return m_unavailable;
    return m_x11.display() ? QString() : m_x11.error();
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
    if (!m_unavailable.isEmpty())
        return fail(m_unavailable);
    Display *d = m_x11.display();
    if (!d)
        return fail(m_x11.error());
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor))
        return fail(QStringLiteral("XTEST not available"));
    const KeyCode key = keycodeOf(d, virtualKey);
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

// Once per connection: repeats of a held key come as presses alone (no release between),
// and XKB tells us when the keyboard mapping changes. Grabs of an earlier connection
// ended with it and are made again here.
void LinuxInputControl::prepare(Display *d)
{
    if (d == m_preparedFor)
        return;
    m_preparedFor = d;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    m_xkbEventBase = -1;
    m_detectableRepeat = false;
    if (XkbQueryExtension(d, &opcode, &m_xkbEventBase, &error, &major, &minor)) {
        Bool supported = False;
        XkbSetDetectableAutoRepeat(d, True, &supported);
        m_detectableRepeat = supported;
        XkbSelectEvents(d, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                        XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    } else {
        m_xkbEventBase = -1;
    }
    m_numLockMask = numLockMask(d);
    m_x11.syncAndTakeError();
    for (Grab &g : m_grabs) {
        g.keycode = keycodeOf(d, g.virtualKey);
        if (g.keycode && !grab(d, g).isEmpty())
            g.keycode = 0;
    }
}

QList<unsigned> LinuxInputControl::lockVariants() const
{
    if (!m_numLockMask)
        return {0, LockMask};
    return {0, LockMask, m_numLockMask, LockMask | m_numLockMask};
}

// All variants or none: a failed one releases those already made (releasing a variant
// another client holds leaves it to that client).
QString LinuxInputControl::grab(Display *d, Grab &g)
{
    g.held = false;
    const Window root = DefaultRootWindow(d);
    for (const unsigned variant : lockVariants())
        XGrabKey(d, g.keycode, g.state | variant, root, False, GrabModeAsync, GrabModeAsync);
    const int error = m_x11.syncAndTakeError();
    if (error == 0)
        return {};
    ungrab(d, g);
    m_x11.syncAndTakeError();
    return error == BadAccess ? QStringLiteral("Another program holds this key combination")
                              : QStringLiteral("The X server refused the key combination");
}

void LinuxInputControl::ungrab(Display *d, const Grab &g)
{
    if (!g.keycode)
        return;
    const Window root = DefaultRootWindow(d);
    for (const unsigned variant : lockVariants())
        XUngrabKey(d, g.keycode, g.state | variant, root);
}

bool LinuxInputControl::registerHotKey(int id, quint32 virtualKey, quint32 modifiers)
{
    if (!m_unavailable.isEmpty())
        return fail(m_unavailable);
    if (m_grabs.contains(id))
        return fail(QStringLiteral("This hot key is registered already"));
    Display *d = m_x11.display();
    if (!d)
        return fail(m_x11.error());
    prepare(d);
    Grab g;
    g.virtualKey = virtualKey;
    g.modifiers = modifiers & (kModAlt | kModCtrl | kModShift | kModWin);
    g.state = xModifiers(g.modifiers);
    g.keycode = keycodeOf(d, virtualKey);
    if (!g.keycode)
        return fail(QStringLiteral("The key %1 is not on this keyboard").arg(virtualKey));
    for (const Grab &other : std::as_const(m_grabs))
        if ((other.virtualKey == g.virtualKey && other.modifiers == g.modifiers)
            || (other.keycode == g.keycode && other.state == g.state))
            return fail(QStringLiteral("This key combination is registered already"));
    if (const QString error = grab(d, g); !error.isEmpty())
        return fail(error);
    m_grabs.insert(id, g);
    return true;
}

bool LinuxInputControl::unregisterHotKey(int id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.cend())
        return fail(QStringLiteral("No such hot key"));
    if (Display *d = m_x11.openDisplay(); d && d == m_preparedFor) {
        ungrab(d, *it);
        m_x11.syncAndTakeError();
    }
    m_grabs.erase(it);
    return true;
}

void LinuxInputControl::x11Event(XEvent &event)
{
    if (event.type == KeyPress || event.type == KeyRelease) {
        keyEvent(event);
    } else if (event.type == MappingNotify) {
        if (event.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&event.xmapping);
            keyboardMappingChanged();
        }
    } else if (m_xkbEventBase >= 0 && event.type == m_xkbEventBase) {
        auto &xkb = reinterpret_cast<XkbEvent &>(event);
        if (xkb.any.xkb_type == XkbMapNotify) {
            XkbRefreshKeyboardMapping(&xkb.map);
            keyboardMappingChanged();
        } else if (xkb.any.xkb_type == XkbNewKeyboardNotify) {
            keyboardMappingChanged();
        }
    }
}

// A press of a grabbed key raises its hot key once; the next press counts after the key
// was released. CapsLock and NumLock do not matter. While input is blocked nothing does.
void LinuxInputControl::keyEvent(XEvent &event)
{
    const XKeyEvent &key = event.xkey;
    if (key.display != m_preparedFor)
        return;
    if (event.type == KeyRelease) {
        if (!m_detectableRepeat && XEventsQueued(key.display, QueuedAfterReading) > 0) {
            // Without XKB a repeat is a release and a press of the same instant.
            XEvent next;
            XPeekEvent(key.display, &next);
            if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time)
                return;
        }
        for (Grab &g : m_grabs)
            if (g.keycode == key.keycode)
                g.held = false;
        return;
    }
    const unsigned state = key.state & 0xFFu & ~(LockMask | m_numLockMask);
    int pressed = 0;
    bool found = false;
    for (auto it = m_grabs.begin(); it != m_grabs.end() && !found; ++it) {
        if (it->keycode != key.keycode || it->state != state || it->held)
            continue;
        it->held = true;
        pressed = it.key();
        found = !m_blocked;
    }
    if (found)
        Q_EMIT m_owner.hotKeyPressed(pressed);
}

// The keys may sit on other keycodes now, and NumLock on another modifier: every
// registered combination is released under the old mapping and grabbed under the new.
void LinuxInputControl::keyboardMappingChanged()
{
    Display *d = m_x11.openDisplay();
    if (!d || d != m_preparedFor)
        return;
    for (const Grab &g : std::as_const(m_grabs))
        ungrab(d, g);
    m_x11.syncAndTakeError();
    m_numLockMask = numLockMask(d);
    for (Grab &g : m_grabs) {
        g.keycode = keycodeOf(d, g.virtualKey);
        if (g.keycode && !grab(d, g).isEmpty())
            g.keycode = 0;   // another client took it meanwhile: silent until the next change
    }
}

} // namespace nct::platform
