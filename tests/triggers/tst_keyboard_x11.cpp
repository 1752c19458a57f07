// A keyboard task on the real Linux platform, under an X server and a window manager
// (Debian's openbox) that this test starts: the key reaches a probe window found by part
// of its title, with its modifiers, and the window that was active before is active again.
// In a Wayland session no key is sent and the task fails with the reason.

#include "TestSupport.h"
#include "XvfbServer.h"
#include "platform/PeerProcess.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/ConfigFolder.h"
#include "triggers/KeyboardTasks.h"
#include "util/Log.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <memory>
#include <optional>

using namespace nct;
using namespace Qt::StringLiterals;

class TestKeyboardX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<test::XvfbServer> m_xvfb;
    QProcess m_openbox;
    test::TempFolder m_home;
    Display *m_dpy = nullptr;

    Window root() const { return DefaultRootWindow(m_dpy); }
    Atom atom(const char *name) const { return XInternAtom(m_dpy, name, False); }

    // A top-level window of this test, with a title and taking the keyboard focus.
    Window makeWindow(const QByteArray &title)
    {
        const Window w = XCreateSimpleWindow(m_dpy, root(), 10, 10, 200, 100, 0, 0, WhitePixel(m_dpy, 0));
        XChangeProperty(m_dpy, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.constData()), int(title.size()));
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(m_dpy, w, &hints);
        XSelectInput(m_dpy, w, KeyPressMask | KeyReleaseMask);
        XMapRaised(m_dpy, w);
        XSync(m_dpy, False);
        return w;
    }

    std::optional<Window> windowProperty(Window w, const char *property)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::optional<Window> value;
        if (XGetWindowProperty(m_dpy, w, atom(property), 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && data && count == 1)
            value = *reinterpret_cast<unsigned long *>(data);
        if (data)
            XFree(data);
        return value;
    }
    std::optional<Window> activeWindow() { return windowProperty(root(), "_NET_ACTIVE_WINDOW"); }

    // Asks the window manager to activate `w`, as a pager would.
    void activate(Window w)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;
        XSendEvent(m_dpy, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(m_dpy, False);
    }

    // The key presses `w` received within a few seconds: (keycode, state).
    QList<std::pair<unsigned, unsigned>> presses(Window w, int waitMs)
    {
        QList<std::pair<unsigned, unsigned>> seen;
        (void)QTest::qWaitFor([&] {
            XSync(m_dpy, False);
            XEvent e;
            while (XCheckTypedWindowEvent(m_dpy, w, KeyPress, &e))
                seen.append({e.xkey.keycode, e.xkey.state});
            return false;
        }, waitMs);
        return seen;
    }

    void writeTask(const QString &config, const QByteArray &application, const QByteArray &key)
    {
        QVERIFY(test::writeAll(config + u"/Keyboard.ini"_s,
                               "[Probe]\r\nApplication=" + application + "\r\nKey=" + key + "\r\n"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/nocturo-test-bus");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        // Both peers are needed: without them the test fails, it never skips.
        const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
        if (openbox.isEmpty())
            QFAIL("openbox is not installed");
        m_xvfb = std::make_unique<test::XvfbServer>();
        if (m_xvfb->display().isEmpty())
            QFAIL(qPrintable(m_xvfb->missing()));
        qputenv("DISPLAY", m_xvfb->display().toLatin1());
        m_dpy = XOpenDisplay(m_xvfb->display().toLatin1().constData());
        QVERIFY(m_dpy);

        // openbox keeps its settings and cache in a home of the test's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.file(u"config"_s));
        env.insert(u"XDG_CACHE_HOME"_s, m_home.file(u"cache"_s));
        m_openbox.setProcessEnvironment(env);
        test::endWithTest(m_openbox);
        m_openbox.start(openbox, {u"--sm-disable"_s});
        QVERIFY(m_openbox.waitForStarted(5000));
        // The manager is ready once it names its check window on the root window.
        QTRY_VERIFY_WITH_TIMEOUT(windowProperty(root(), "_NET_SUPPORTING_WM_CHECK").has_value(), 15000);
    }

    void cleanupTestCase()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
        if (m_openbox.state() != QProcess::NotRunning) {
            m_openbox.terminate();
            if (!m_openbox.waitForFinished(5000))
                m_openbox.kill();
        }
        m_xvfb.reset();
    }

    void keyArrivesAndFocusReturns()
    {
        const Window earlier = makeWindow("Earlier window");
        const Window probe = makeWindow("Nocturo Key Probe");
        // The manager takes the windows in its own time: ask until it has done it.
        QVERIFY(QTest::qWaitFor([&] {
            activate(earlier);
            return activeWindow() == earlier;
        }, 5000));
        presses(probe, 0);

        test::TempFolder config;
        writeTask(config.path(), "key probe", "Ctrl+Alt+K");
        platform::LinuxPlatform real;
        const Log log(config.file(u"nct.log"_s), {});
        Folders folders;
        folders.config = config.path();
        KeyboardTasks tasks(folders, real, log);
        QVERIFY2(tasks.performKeyboardTask(u"Probe"_s), test::readAll(config.file(u"nct.log"_s)).constData());

        const unsigned keyK = XKeysymToKeycode(m_dpy, XK_k);
        const auto seen = presses(probe, 1000);
        QList<unsigned> states;
        for (const auto &[keycode, state] : seen)
            if (keycode == keyK)
                states << (state & (ControlMask | Mod1Mask | ShiftMask | Mod4Mask));
        QCOMPARE(states, QList<unsigned>{ControlMask | Mod1Mask});
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), std::optional<Window>(earlier), 5000);
        QVERIFY(!QFile::exists(config.file(u"nct.log"_s)));
    }

    void waylandSessionSendsNothing()
    {
        const Window probe = makeWindow("Second Key Probe");
        presses(probe, 0);
        test::TempFolder config;
        writeTask(config.path(), "Second Key Probe", "Ctrl+Alt+K");
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        auto restore = qScopeGuard([] { qunsetenv("WAYLAND_DISPLAY"); });
        platform::LinuxPlatform real;
        const Log log(config.file(u"nct.log"_s), {});
        Folders folders;
        folders.config = config.path();
        KeyboardTasks tasks(folders, real, log);

        QVERIFY(!tasks.performKeyboardTask(u"Probe"_s));

        const QStringList lines = test::readLines(config.file(u"nct.log"_s)).filter(u" - Probe "_s);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(u"Wayland"_s) && lines[0].endsWith(u" - handled"_s), qPrintable(lines[0]));
        QVERIFY(presses(probe, 300).isEmpty());
    }
};

QTEST_MAIN(TestKeyboardX11)
#include "tst_keyboard_x11.moc"
