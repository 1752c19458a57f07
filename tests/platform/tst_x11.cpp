// The X11 side of the real Linux platform against an Xvfb server that this test starts:
// windows (with and without a window manager, the test playing the manager's part),
// keys, the pointer, input grabs, the screen saver and the screen capture.

#include "PeerProcess.h"
#include "TestSupport.h"
#include "platform/linux/LinuxPlatform.h"

#include <QDir>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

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
}

class TestX11 : public QObject {
    Q_OBJECT

    QProcess m_xvfb;
    QString m_skip;
    Display *m_dpy = nullptr;
    QList<Window> m_windows;

    Window root() const { return DefaultRootWindow(m_dpy); }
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
        QVERIFY(!real.input().registerHotKey(1, 'H', 3));   // not available yet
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
        QVERIFY(real.display().idleSeconds() < 60);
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
