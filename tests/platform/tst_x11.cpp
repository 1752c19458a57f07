// The X11 side of the real Linux platform against an Xvfb server that this test starts:
// windows (with and without a window manager, the test playing the manager's part),
// keys, hot keys (pressed with xdotool), the pointer, input grabs, the screen saver and
// the screen capture.

#include "PeerProcess.h"
#include "TestSupport.h"
#include "app/PlatformFactory.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/VirtualKeyMap.h"
#include "platform/sim/SimPlatform.h"

#include <QDir>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <unistd.h>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
constexpr int kScreenWidth = 320, kScreenHeight = 200;
constexpr quint32 kAlt = 1, kCtrl = 2, kShift = 4;

int trappedError = 0;
int trapError(Display *, XErrorEvent *event)
{
    trappedError = event->error_code;
    return 0;
}
} // namespace

class TestX11 : public QObject {
    Q_OBJECT

    QProcess m_xvfb;
    QString m_skip;
    QString m_xdotool;
    Display *m_dpy = nullptr;
    QList<Window> m_windows;

    Window root() const { return DefaultRootWindow(m_dpy); }

    // Presses keys as a person would, through XTEST ("ctrl+alt+h", "keydown", …).
    void xdotool(const QStringList &args)
    {
        if (m_xdotool.isEmpty())
            NCT_PEER_MISSING(u"xdotool is not installed"_s);
        QCOMPARE(QProcess::execute(m_xdotool, args), 0);
    }

    // Whether this test's own connection can grab the combination (BadAccess: another
    // client holds it); a grab made is released again.
    bool canGrab(KeySym sym, unsigned state) { return canGrabCode(XKeysymToKeycode(m_dpy, sym), state); }
    bool canGrabCode(KeyCode code, unsigned state)
    {
        trappedError = 0;
        XSync(m_dpy, False);
        const XErrorHandler previous = XSetErrorHandler(trapError);
        XGrabKey(m_dpy, code, state, root(), False, GrabModeAsync, GrabModeAsync);
        XSync(m_dpy, False);
        XUngrabKey(m_dpy, code, state, root());
        XSync(m_dpy, False);
        XSetErrorHandler(previous);
        return trappedError == 0;
    }

    // CapsLock and NumLock on or off, as their keys would leave them.
    void setLocks(bool caps, bool num)
    {
        const unsigned numLock = XkbKeysymToModifiers(m_dpy, XK_Num_Lock);
        XkbLockModifiers(m_dpy, XkbUseCoreKbd, LockMask | numLock, (caps ? LockMask : 0) | (num ? numLock : 0));
        XSync(m_dpy, False);
    }
    Atom atom(const char *name) const { return XInternAtom(m_dpy, name, False); }

    void setLongs(Window w, const char *property, Atom type, const QList<unsigned long> &values)
    {
        XChangeProperty(m_dpy, w, atom(property), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(values.constData()), static_cast<int>(values.size()));
    }

    // A top-level window of this test program, white, at the top left corner.
    Window makeWindow(const QByteArray &title, bool mapped, bool takesDelete = true)
    {
        const Window w = XCreateSimpleWindow(m_dpy, root(), 0, 0, 200, 150, 0, BlackPixel(m_dpy, 0),
                                             WhitePixel(m_dpy, 0));
        XStoreName(m_dpy, w, "fallback title");
        XChangeProperty(m_dpy, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.constData()), static_cast<int>(title.size()));
        setLongs(w, "_NET_WM_PID", XA_CARDINAL, {static_cast<unsigned long>(::getpid())});
        if (takesDelete) {
            Atom protocols[] = {atom("WM_DELETE_WINDOW")};
            XSetWMProtocols(m_dpy, w, protocols, 1);
        }
        if (mapped)
            XMapRaised(m_dpy, w);
        XSync(m_dpy, False);
        m_windows << w;
        return w;
    }

    // The next event of `type` for `window` (any window when 0), waiting a few seconds.
    std::optional<XEvent> nextEvent(int type, Window window = 0)
    {
        XEvent event;
        const bool found = QTest::qWaitFor([&] {
            XSync(m_dpy, False);
            return window ? XCheckTypedWindowEvent(m_dpy, window, type, &event)
                          : XCheckTypedEvent(m_dpy, type, &event);
        }, 5000);
        return found ? std::optional<XEvent>(event) : std::nullopt;
    }

    void dropEvents()
    {
        XSync(m_dpy, False);
        XEvent event;
        while (XPending(m_dpy))
            XNextEvent(m_dpy, &event);
    }

    static const platform::WindowInfo *find(const QList<platform::WindowInfo> &list, Window w)
    {
        for (const auto &info : list)
            if (info.id == w)
                return &info;
        return nullptr;
    }

    int screenSaverState()
    {
        XScreenSaverInfo *info = XScreenSaverAllocInfo();
        XScreenSaverQueryInfo(m_dpy, root(), info);
        const int state = info->state;
        XFree(info);
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No bus of this machine is reached from here.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/nocturo-test-bus");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Keys are reached through X11 only outside a Wayland session.
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        m_xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty()) {
            m_skip = u"Xvfb is not installed"_s;
            return;
        }
        // -displayfd: the server takes a free display number and writes it to us.
        test::endWithTest(m_xvfb);
        m_xvfb.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-br"_s, u"-screen"_s, u"0"_s,
                            u"%1x%2x24"_s.arg(kScreenWidth).arg(kScreenHeight)});
        QVERIFY(m_xvfb.waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&] { return m_xvfb.canReadLine(); }, 15000));
        const QByteArray display = ':' + m_xvfb.readLine().trimmed();
        qputenv("DISPLAY", display);
        m_dpy = XOpenDisplay(display.constData());
        QVERIFY(m_dpy);
    }

    void cleanupTestCase()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
        }
    }

    void init()
    {
        if (!m_skip.isEmpty())
            NCT_PEER_MISSING(m_skip);
    }

    void cleanup()
    {
        if (!m_dpy)
            return;
        for (const Window w : std::as_const(m_windows))
            XDestroyWindow(m_dpy, w);
        m_windows.clear();
        for (const char *property : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_CLIENT_LIST"})
            XDeleteProperty(m_dpy, root(), atom(property));
        setLocks(false, false);
        XSelectInput(m_dpy, root(), NoEventMask);
        dropEvents();
    }

    // Without a window manager the program windows are the root's children; closing one
    // sends it WM_DELETE_WINDOW.
    void windowsWithoutWindowManager()
    {
        const Window shown = makeWindow("Nocturo test window \xc3\xbc", true);
        const Window hidden = makeWindow("hidden", false);
        const Window stubborn = makeWindow("takes no close request", true, false);
        platform::LinuxPlatform real;
        auto &windows = real.windows();

        const QList<platform::WindowInfo> all = windows.topLevelWindows(false);
        const auto *info = find(all, shown);
        QVERIFY(info);
        QCOMPARE(info->title, u"Nocturo test window ü"_s);
        QCOMPARE(info->pid, qint64(::getpid()));
        QVERIFY(info->visible);
        QVERIFY(!info->desktopShell);
        QVERIFY(find(all, hidden) && !find(all, hidden)->visible);
        auto position = [&](Window w) { return find(all, w) - all.constData(); };
        QVERIFY(position(stubborn) < position(shown));   // the top one first
        const QList<platform::WindowInfo> visible = windows.topLevelWindows(true);
        QVERIFY(find(visible, shown) && !find(visible, hidden));

        XSelectInput(m_dpy, shown, StructureNotifyMask);
        dropEvents();
        QVERIFY2(windows.closeWindow(shown), qPrintable(real.lastError()));
        const auto event = nextEvent(ClientMessage, shown);
        QVERIFY(event);
        QCOMPARE(event->xclient.message_type, atom("WM_PROTOCOLS"));
        QCOMPARE(static_cast<Atom>(event->xclient.data.l[0]), atom("WM_DELETE_WINDOW"));

        QVERIFY(!windows.closeWindow(stubborn));
        QVERIFY(!real.lastError().isEmpty());
        QVERIFY(!windows.closeWindow(0x7ffffff));   // no such window: an error, not a crash
        QVERIFY(!windows.activateWindow(0x7ffffff));
    }

    // Under a window manager its client list counts, docks are the shell, a minimised
    // window is not visible, and closing and activating are requests to the manager.
    void windowsUnderWindowManager()
    {
        const Window app = makeWindow("application", true);
        const Window dock = makeWindow("panel", true);
        const Window minimised = makeWindow("minimised", true);
        const Window unlisted = makeWindow("not a client", true);
        const Window check = makeWindow("window manager", false);
        setLongs(dock, "_NET_WM_WINDOW_TYPE", XA_ATOM, {atom("_NET_WM_WINDOW_TYPE_DOCK")});
        setLongs(minimised, "_NET_WM_STATE", XA_ATOM, {atom("_NET_WM_STATE_HIDDEN")});
        setLongs(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {check});
        setLongs(root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {check});
        setLongs(root(), "_NET_SUPPORTED", XA_ATOM,
                 {atom("_NET_CLIENT_LIST"), atom("_NET_CLOSE_WINDOW"), atom("_NET_ACTIVE_WINDOW")});
        setLongs(root(), "_NET_CLIENT_LIST", XA_WINDOW, {app, dock, minimised});
        XSelectInput(m_dpy, root(), SubstructureRedirectMask);   // we are the manager now
        dropEvents();

        platform::LinuxPlatform real;
        auto &windows = real.windows();
        const QList<platform::WindowInfo> all = windows.topLevelWindows(false);
        QCOMPARE(all.size(), 3);
        QVERIFY(!find(all, unlisted));
        QVERIFY(find(all, dock)->desktopShell);
        QVERIFY(!find(all, app)->desktopShell);
        QVERIFY(!find(all, minimised)->visible);
        QCOMPARE(windows.topLevelWindows(true).size(), 2);

        QVERIFY2(windows.closeWindow(app), qPrintable(real.lastError()));
        auto event = nextEvent(ClientMessage);
        QVERIFY(event);
        QCOMPARE(event->xclient.message_type, atom("_NET_CLOSE_WINDOW"));
        QCOMPARE(event->xclient.window, app);

        // This manager never answers: the platform then gives the focus itself.
        QVERIFY2(windows.activateWindow(app), qPrintable(real.lastError()));
        event = nextEvent(ClientMessage);
        QVERIFY(event);
        QCOMPARE(event->xclient.message_type, atom("_NET_ACTIVE_WINDOW"));
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_dpy, &focus, &revert);
        QCOMPARE(focus, app);
    }

    // The key reaches the target window with its modifiers; the focus goes back after.
    void sendKey()
    {
        const Window before = makeWindow("had the focus", true);
        const Window target = makeWindow("target", true);
        XSetInputFocus(m_dpy, before, RevertToParent, CurrentTime);
        XSelectInput(m_dpy, target, KeyPressMask);
        dropEvents();
        platform::LinuxPlatform real;
        QVERIFY2(real.input().sendKey(target, 'A', 4 | 2), qPrintable(real.lastError()));   // Shift+Ctrl+A
        const unsigned keyA = XKeysymToKeycode(m_dpy, XK_a);
        std::optional<XEvent> press;
        for (int i = 0; i < 3 && (!press || press->xkey.keycode != keyA); ++i)   // the modifiers come first
            press = nextEvent(KeyPress, target);
        QVERIFY(press);
        QCOMPARE(press->xkey.keycode, keyA);
        QCOMPARE(press->xkey.state & (ShiftMask | ControlMask), unsigned(ShiftMask | ControlMask));
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_dpy, &focus, &revert);
        QCOMPARE(focus, before);

        QVERIFY(!real.input().sendKey(target, 0xFF, 0));   // no such key
        QVERIFY(!real.input().sendKey(0x7ffffff, 'A', 0));  // no such window
    }

    // While input is blocked no other program can take the keyboard.
    void blockInput()
    {
        platform::LinuxPlatform real;
        QVERIFY2(real.input().blockInput(true), qPrintable(real.lastError()));
        QCOMPARE(XGrabKeyboard(m_dpy, root(), False, GrabModeAsync, GrabModeAsync, CurrentTime), AlreadyGrabbed);
        QVERIFY(real.input().blockInput(false));
        QCOMPARE(XGrabKeyboard(m_dpy, root(), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
        XUngrabKeyboard(m_dpy, CurrentTime);
        XSync(m_dpy, False);
    }

    // A registered combination raises its id once per press, and once while it is held
    // (the server repeats the key meanwhile); other keys raise nothing.
    void hotKeyPresses()
    {
        XKeyboardState keyboard;
        XGetKeyboardControl(m_dpy, &keyboard);
        QCOMPARE(keyboard.global_auto_repeat, AutoRepeatModeOn);
        platform::LinuxPlatform real;
        QSignalSpy pressed(&real, &platform::Platform::hotKeyPressed);
        const int id = 0xC000 | 'H';   // the hot-key code of Ctrl+Alt+H
        QCOMPARE(real.input().keyInputUnavailable(), QString());
        QVERIFY2(real.input().registerHotKey(id, 'H', kCtrl | kAlt), qPrintable(real.lastError()));

        xdotool({u"key"_s, u"ctrl+alt+h"_s});
        QTRY_COMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), id);
        xdotool({u"key"_s, u"ctrl+alt+h"_s});
        QTRY_COMPARE(pressed.size(), 2);
        xdotool({u"keydown"_s, u"ctrl+alt+h"_s});
        QTest::qWait(1000);
        xdotool({u"keyup"_s, u"ctrl+alt+h"_s});
        QTRY_COMPARE(pressed.size(), 3);
        xdotool({u"key"_s, u"ctrl+alt+j"_s, u"h"_s, u"ctrl+h"_s, u"ctrl+alt+shift+h"_s, u"super+ctrl+alt+h"_s});
        QTest::qWait(300);
        QCOMPARE(pressed.size(), 3);

        // While input is blocked the combination does nothing; afterwards it counts again.
        QVERIFY(real.input().blockInput(true));
        xdotool({u"key"_s, u"ctrl+alt+h"_s});
        QTest::qWait(300);
        QVERIFY(real.input().blockInput(false));
        QCOMPARE(pressed.size(), 3);
        xdotool({u"key"_s, u"ctrl+alt+h"_s});
        QTRY_COMPARE(pressed.size(), 4);

        QVERIFY(real.input().unregisterHotKey(id));
        xdotool({u"key"_s, u"ctrl+alt+h"_s});
        QTest::qWait(300);
        QCOMPARE(pressed.size(), 4);
    }

    // Each key with its lock states: CapsLock and NumLock do not matter, a keypad key is
    // the same key with NumLock on (KP_0) and off (KP_Insert).
    void hotKeyKinds_data()
    {
        QTest::addColumn<bool>("capsLock");
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("keys");
        QTest::newRow("letter") << false << false << quint32('H') << (kCtrl | kAlt) << u"ctrl+alt+h"_s;
        QTest::newRow("letter, CapsLock") << true << false << quint32('H') << (kCtrl | kAlt) << u"ctrl+alt+h"_s;
        QTest::newRow("letter, NumLock") << false << true << quint32('H') << (kCtrl | kAlt) << u"ctrl+alt+h"_s;
        QTest::newRow("letter, both locks") << true << true << quint32('H') << (kCtrl | kAlt) << u"ctrl+alt+h"_s;
        QTest::newRow("Num 0, NumLock off") << false << false << 0x60u << (kCtrl | kAlt) << u"ctrl+alt+KP_Insert"_s;
        QTest::newRow("Num 0, NumLock on") << true << true << 0x60u << (kCtrl | kAlt) << u"ctrl+alt+KP_Insert"_s;
        QTest::newRow("Num /") << false << true << 0x6Fu << kCtrl << u"ctrl+KP_Divide"_s;
        QTest::newRow("Win+E") << false << false << quint32('E') << 8u << u"super+e"_s;
        QTest::newRow("Shift+F5") << false << false << 0x74u << kShift << u"shift+F5"_s;
        QTest::newRow("Print Screen") << false << false << 0x2Cu << kCtrl << u"ctrl+Print"_s;
        QTest::newRow("Page Up") << false << true << 0x21u << kAlt << u"alt+Prior"_s;
        QTest::newRow("Browser Back") << false << false << 0xA6u << kCtrl << u"ctrl+XF86Back"_s;
        QTest::newRow("Browser Stop, Cancel here") << false << false << 0xA9u << kCtrl << u"ctrl+Cancel"_s;
        QTest::newRow("Start Mail") << false << false << 0xB4u << kShift << u"shift+XF86Mail"_s;
        QTest::newRow("]") << false << false << 0xDDu << kCtrl << u"ctrl+bracketright"_s;
    }

    void hotKeyKinds()
    {
        QFETCH(bool, capsLock);
        QFETCH(bool, numLock);
        QFETCH(quint32, virtualKey);
        QFETCH(quint32, modifiers);
        QFETCH(QString, keys);
        setLocks(capsLock, numLock);
        platform::LinuxPlatform real;
        QSignalSpy pressed(&real, &platform::Platform::hotKeyPressed);
        QVERIFY2(real.input().registerHotKey(77, virtualKey, modifiers), qPrintable(real.lastError()));
        xdotool({u"key"_s, keys});
        QTRY_COMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), 77);
    }

    // A combination another client holds is refused and leaves none of its variants
    // grabbed; so is one this platform holds under another id, and an id in use.
    // Unregistering and the platform's end free the combination.
    void hotKeyRegistration()
    {
        const unsigned numLock = XkbKeysymToModifiers(m_dpy, XK_Num_Lock);
        const unsigned ctrlAlt = ControlMask | Mod1Mask;
        const KeyCode k = XKeysymToKeycode(m_dpy, XK_k);
        {
            platform::LinuxPlatform real;
            auto &input = real.input();
            // The test holds the last variant only: those grabbed before it are let go.
            XGrabKey(m_dpy, k, ctrlAlt | LockMask | numLock, root(), False, GrabModeAsync, GrabModeAsync);
            XSync(m_dpy, False);
            QVERIFY(!input.registerHotKey(1, 'K', kCtrl | kAlt));
            QCOMPARE(real.lastError(), u"Another program holds this key combination"_s);
            XUngrabKey(m_dpy, k, ctrlAlt | LockMask | numLock, root());
            XSync(m_dpy, False);
            for (const unsigned variant : {0u, unsigned(LockMask), numLock})
                QVERIFY(canGrab(XK_k, ctrlAlt | variant));

            QVERIFY2(input.registerHotKey(1, 'K', kCtrl | kAlt), qPrintable(real.lastError()));
            for (const unsigned variant : {0u, unsigned(LockMask), numLock, LockMask | numLock})
                QVERIFY(!canGrab(XK_k, ctrlAlt | variant));
            QVERIFY(!input.registerHotKey(2, 'K', kCtrl | kAlt));   // ours already, under id 1
            QVERIFY(!input.registerHotKey(1, 'L', kCtrl | kAlt));   // id 1 is taken
            QVERIFY2(input.registerHotKey(-5, 'K', kCtrl | kShift), qPrintable(real.lastError()));   // any id
            QVERIFY(!input.registerHotKey(3, 0xFF, kCtrl));          // no such key
            QVERIFY(!input.unregisterHotKey(99));                     // never registered
            QVERIFY(input.unregisterHotKey(1));
            for (const unsigned variant : {0u, unsigned(LockMask), numLock, LockMask | numLock})
                QVERIFY(canGrab(XK_k, ctrlAlt | variant));
            QVERIFY(!canGrab(XK_k, ControlMask | ShiftMask));
            QVERIFY(input.registerHotKey(2, 'K', kCtrl | kAlt));
        }
        QVERIFY(canGrab(XK_k, ctrlAlt));   // every grab ended with the platform
        QVERIFY(canGrab(XK_k, ControlMask | ShiftMask));
    }

    // When the keyboard mapping changes the grab follows its key to the new keycode.
    void hotKeyAfterMappingChange()
    {
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(m_dpy, &minCode, &maxCode);
        const KeyCode old = XKeysymToKeycode(m_dpy, XK_h);
        KeyCode spare = 0;
        for (int code = maxCode; code >= minCode && !spare; --code)
            if (XkbKeycodeToKeysym(m_dpy, KeyCode(code), 0, 0) == NoSymbol)
                spare = KeyCode(code);
        QVERIFY(old && spare);
        KeySym letter[] = {XK_h, XK_H};
        KeySym none[] = {NoSymbol, NoSymbol};
        const auto restore = qScopeGuard([&] {
            XChangeKeyboardMapping(m_dpy, old, 2, letter, 1);
            XChangeKeyboardMapping(m_dpy, spare, 2, none, 1);
            XSync(m_dpy, False);
        });
        platform::LinuxPlatform real;
        QSignalSpy pressed(&real, &platform::Platform::hotKeyPressed);
        QVERIFY2(real.input().registerHotKey(8, 'H', kCtrl | kAlt), qPrintable(real.lastError()));
        XChangeKeyboardMapping(m_dpy, spare, 2, letter, 1);
        XChangeKeyboardMapping(m_dpy, old, 2, none, 1);
        XSync(m_dpy, False);
        QTRY_VERIFY(!canGrabCode(spare, ControlMask | Mod1Mask));
        QVERIFY(canGrabCode(old, ControlMask | Mod1Mask));
        xdotool({u"key"_s, u"ctrl+alt+h"_s});
        QTRY_COMPARE(pressed.size(), 1);
    }

    // In a Wayland session or without a display no key is grabbed or sent, with the
    // reason; decided once, when the platform starts.
    void keyInputUnavailable_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("WAYLAND_DISPLAY") << QByteArray("WAYLAND_DISPLAY") << QByteArray("wayland-0")
                                         << u"a Wayland session: keys of other programs cannot be grabbed or sent"_s;
        QTest::newRow("XDG_SESSION_TYPE") << QByteArray("XDG_SESSION_TYPE") << QByteArray("Wayland")
                                          << u"a Wayland session: keys of other programs cannot be grabbed or sent"_s;
        QTest::newRow("no DISPLAY") << QByteArray("DISPLAY") << QByteArray() << u"no X11 display"_s;
    }

    void keyInputUnavailable()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, reason);
        const QByteArray before = qgetenv(variable.constData());
        const bool wasSet = qEnvironmentVariableIsSet(variable.constData());
        const auto restore = qScopeGuard([&] {
            if (wasSet)
                qputenv(variable.constData(), before);
            else
                qunsetenv(variable.constData());
        });
        if (value.isEmpty())
            qunsetenv(variable.constData());
        else
            qputenv(variable.constData(), value);
        platform::LinuxPlatform real;
        auto &input = real.input();
        QCOMPARE(input.keyInputUnavailable(), reason);
        QVERIFY(!input.registerHotKey(1, 'H', kCtrl | kAlt));
        QCOMPARE(real.lastError(), reason);
        QVERIFY(!input.sendKey(0, 'A', 0));
        QCOMPARE(real.lastError(), reason);
        QVERIFY(canGrab(XK_h, ControlMask | Mod1Mask));
        if (wasSet)
            qputenv(variable.constData(), before);
        else
            qunsetenv(variable.constData());
        QCOMPARE(input.keyInputUnavailable(), reason);
        QVERIFY(!input.registerHotKey(1, 'H', kCtrl | kAlt));
    }

    // Under --simulate hot keys are grabbed for real and their presses arrive; sent keys
    // stay simulated. The simulated platform alone records them.
    void simulatedPlatformHotKeys()
    {
        {
            const std::unique_ptr<platform::Platform> dryRun = createPlatform(true);
            auto *sim = qobject_cast<platform::SimPlatform *>(dryRun.get());
            QVERIFY(sim);
            QSignalSpy pressed(dryRun.get(), &platform::Platform::hotKeyPressed);
            QCOMPARE(dryRun->input().keyInputUnavailable(), QString());
            QVERIFY2(dryRun->input().registerHotKey(9, 'H', kCtrl | kAlt), qPrintable(dryRun->lastError()));
            QVERIFY(!canGrab(XK_h, ControlMask | Mod1Mask));
            xdotool({u"key"_s, u"ctrl+alt+h"_s});
            QTRY_COMPARE(pressed.size(), 1);
            QCOMPARE(pressed.at(0).at(0).toInt(), 9);
            QVERIFY(!dryRun->input().registerHotKey(10, 'H', kCtrl | kAlt));
            QVERIFY(dryRun->input().sendKey(0, 'A', kCtrl));
            QCOMPARE(sim->callTexts(), QStringList{u"sendKey(0, 65, 2)"_s});
        }
        QVERIFY(canGrab(XK_h, ControlMask | Mod1Mask));   // the grab ended with the platform

        platform::SimPlatform alone;
        QVERIFY(alone.input().registerHotKey(9, 'H', kCtrl | kAlt));
        QVERIFY(canGrab(XK_h, ControlMask | Mod1Mask));
        QCOMPARE(alone.callTexts(), QStringList{u"registerHotKey(9, 72, 3)"_s});
        alone.fakes().keyInputUnavailable = u"no X11 display"_s;
        QCOMPARE(alone.input().keyInputUnavailable(), u"no X11 display"_s);
        QVERIFY(!alone.input().registerHotKey(10, 'J', kCtrl));
        QVERIFY(!alone.input().sendKey(0, 'J', 0));
        QCOMPARE(alone.lastError(), u"no X11 display"_s);
    }

    // The keys the hot-key texts name have a keycode on a standard keyboard layout (the
    // server's), except F13 to F24: xkeyboard-config's evdev layouts give those keys
    // XF86Tools, XF86Launch5… instead, and no other key gives F13…F24.
    void virtualKeysOnTheKeyboard()
    {
        QList<quint32> keys{0x08, 0x09, 0x0D, 0x13, 0x14, 0x1B, 0x20, 0x2C, 0x2D, 0x2E, 0x5B, 0x5C, 0x5D,
                            0x6A, 0x6B, 0x6D, 0x6E, 0x6F, 0x90, 0x91};
        for (const auto &[first, last] : {std::pair{0x21u, 0x28u}, std::pair{0x30u, 0x39u}, std::pair{0x41u, 0x5Au},
                                          std::pair{0x60u, 0x69u}, std::pair{0x70u, 0x87u}, std::pair{0xA6u, 0xB7u},
                                          std::pair{0xBAu, 0xC0u}, std::pair{0xDBu, 0xDEu}})
            for (quint32 vk = first; vk <= last; ++vk)
                keys << vk;
        QStringList missing;
        for (const quint32 vk : std::as_const(keys)) {
            const QList<quint32> syms = platform::VirtualKeyMap::keysyms(vk);
            QVERIFY2(!syms.isEmpty(), qPrintable(u"no keysym for 0x%1"_s.arg(vk, 0, 16)));
            QCOMPARE(platform::VirtualKeyMap::keysym(vk), syms.first());
            if (std::none_of(syms.cbegin(), syms.cend(), [&](quint32 sym) { return XKeysymToKeycode(m_dpy, sym) != 0; }))
                missing << QString::fromLatin1(XKeysymToString(syms.first()));
        }
        QStringList lacking;
        for (int f = 13; f <= 24; ++f)
            lacking << u"F%1"_s.arg(f);
        QCOMPARE(missing, lacking);
    }

    void nudgeMouse()
    {
        const Window w = makeWindow("under the pointer", true);
        XWarpPointer(m_dpy, None, root(), 0, 0, 0, 0, 50, 60);
        XSelectInput(m_dpy, w, PointerMotionMask | ButtonPressMask);
        dropEvents();
        platform::LinuxPlatform real;
        QVERIFY2(real.display().nudgeMouse(), qPrintable(real.lastError()));
        auto motion = nextEvent(MotionNotify, w);
        QVERIFY(motion);
        QCOMPARE(QPoint(motion->xmotion.x_root, motion->xmotion.y_root), QPoint(55, 65));
        motion = nextEvent(MotionNotify, w);
        QVERIFY(motion);
        QCOMPARE(QPoint(motion->xmotion.x_root, motion->xmotion.y_root), QPoint(50, 60));
        XEvent click;
        XSync(m_dpy, False);
        QVERIFY(!XCheckTypedWindowEvent(m_dpy, w, ButtonPress, &click));   // a click would paste the selection
        QVERIFY(real.display().idleSeconds().value_or(99) < 60);
    }

    // The idle seconds of the X server grow while nobody touches it and start again at
    // the next input.
    void idleSecondsGrowAndReset()
    {
        platform::LinuxPlatform real;
        QCOMPARE(real.display().idleSource(), u"the X server's screen saver extension"_s);
        xdotool({u"mousemove"_s, u"20"_s, u"20"_s});
        QTRY_VERIFY_WITH_TIMEOUT(real.display().idleSeconds().value_or(0) >= 2, 10000);
        xdotool({u"mousemove"_s, u"40"_s, u"40"_s});
        QVERIFY(real.display().idleSeconds().value_or(99) < 2);
    }

    // Xvfb has the MIT screen saver but no DPMS.
    void screenSaverAndMonitor()
    {
        platform::LinuxPlatform real;
        auto &display = real.display();
        QVERIFY2(display.startScreenSaver(), qPrintable(real.lastError()));
        QTRY_COMPARE_WITH_TIMEOUT(screenSaverState(), ScreenSaverOn, 5000);
        QVERIFY(display.wakeDisplay());
        QTRY_COMPARE_WITH_TIMEOUT(screenSaverState(), ScreenSaverOff, 5000);
        QVERIFY(!display.monitorOff());
        QCOMPARE(real.lastError(), u"DPMS not available"_s);
        real.audio().beep();   // the X bell: no crash, no answer
    }

    void captureScreen()
    {
        makeWindow("white", true);
        test::TempFolder dir;
        platform::LinuxPlatform real;
        const QString path = dir.file(u"Cap_12_12_2026_8_0_0_0.bmp"_s);
        QVERIFY2(real.display().captureScreen(path), qPrintable(real.lastError()));
        QCOMPARE(test::readAll(path).left(2), QByteArray("BM"));
        const QImage picture(path, "BMP");
        QCOMPARE(picture.size(), QSize(kScreenWidth, kScreenHeight));
        QCOMPARE(picture.pixel(10, 10), qRgb(255, 255, 255));   // the window
        QCOMPARE(picture.pixel(300, 190), qRgb(0, 0, 0));       // the black root
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{path.section(u'/', -1)});   // no temporary left

        QVERIFY(!real.display().captureScreen(dir.file(u"missing/folder/cap.bmp"_s)));
        QVERIFY(!real.lastError().isEmpty());
    }

    // Both clipboards lose their owner, so they hold nothing; the owner hears of it.
    void emptyClipboard()
    {
        const Window owner = makeWindow("clipboard owner", false);
        const Atom clipboard = XInternAtom(m_dpy, "CLIPBOARD", False);
        for (const Atom selection : {clipboard, Atom(XA_PRIMARY)})
            XSetSelectionOwner(m_dpy, selection, owner, CurrentTime);
        XSync(m_dpy, False);
        QCOMPARE(XGetSelectionOwner(m_dpy, clipboard), owner);

        platform::LinuxPlatform real;
        QVERIFY2(real.shell().emptyClipboard(), qPrintable(real.lastError()));
        for (const Atom selection : {clipboard, Atom(XA_PRIMARY)})
            QCOMPARE(XGetSelectionOwner(m_dpy, selection), Window(None));
        XSync(m_dpy, False);
        int cleared = 0;
        XEvent event;
        while (XCheckTypedWindowEvent(m_dpy, owner, SelectionClear, &event))
            ++cleared;
        QCOMPARE(cleared, 2);
    }

    // A server that goes away ends no program: the calls fail and the next one looks for
    // the server anew.
    void serverGoesAway()
    {
        QProcess second;
        test::endWithTest(second);
        second.start(QStandardPaths::findExecutable(u"Xvfb"_s), {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s});
        QVERIFY(second.waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&] { return second.canReadLine(); }, 15000));
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ':' + second.readLine().trimmed());
        platform::LinuxPlatform real;
        QVERIFY2(real.display().nudgeMouse(), qPrintable(real.lastError()));
        second.kill();
        QVERIFY(second.waitForFinished(5000));
        QVERIFY(!real.display().nudgeMouse());
        QVERIFY(!real.display().nudgeMouse());
        QCOMPARE(real.lastError(), u"no X11 display"_s);
        qputenv("DISPLAY", display);
        QVERIFY2(real.display().nudgeMouse(), qPrintable(real.lastError()));   // a server again
    }

    // Without a display every X11 call fails with the reason.
    void noDisplay()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        platform::LinuxPlatform real;
        QVERIFY(!real.display().nudgeMouse());
        QCOMPARE(real.lastError(), u"no X11 display"_s);
        QVERIFY(!real.input().blockInput(true));
        QVERIFY(real.windows().topLevelWindows(false).isEmpty());
        QVERIFY(!real.windows().closeWindow(1));
        qputenv("DISPLAY", display);
    }
};

QTEST_GUILESS_MAIN(TestX11)
#include "tst_x11.moc"
