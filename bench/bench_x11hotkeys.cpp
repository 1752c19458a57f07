// From a key press to the hot key: an X server of the benchmark's own (Xvfb), the real
// Linux platform with Ctrl+Alt+H registered, and a second X client that holds Ctrl and
// Alt down and presses H 200 times through XTEST. Each press is timed from the moment
// it is sent until `hotKeyPressed` arrives. Prints the median, the 99th percentile and
// the worst case in milliseconds; the goal is a 99th percentile of at most 5 ms. Never
// fails for speed. Then the same through the whole program in one process: the
// simulated platform with its real X11 hot keys (as `--simulate` runs) under an engine
// whose "HotKey.ini" binds Ctrl+Alt+H to Beep, timed until the task is in the list.

#include "app/Application.h"
#include "app/PlatformFactory.h"
#include "core/Engine.h"
#include "core/TaskList.h"
#include "platform/Clock.h"
#include "platform/linux/LinuxPlatform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <vector>

using namespace nct;

namespace {
constexpr int kPresses = 200;

double percentile(const std::vector<qint64> &sortedNs, double p)
{
    const size_t index = std::min(sortedNs.size() - 1, static_cast<size_t>(p * double(sortedNs.size() - 1) + 0.5));
    return double(sortedNs[index]) / 1e6;
}
// Holds Ctrl and Alt and presses H through XTEST; each press is timed until `count()`
// has grown by one. Returns 0 when every press arrived.
template<typename Count>
int pressAndTime(const QByteArray &display, Count count, const char *what)
{
    Display *keyboard = XOpenDisplay(display.constData());
    if (!keyboard)
        return 1;
    const KeyCode ctrl = XKeysymToKeycode(keyboard, XK_Control_L);
    const KeyCode alt = XKeysymToKeycode(keyboard, XK_Alt_L);
    const KeyCode h = XKeysymToKeycode(keyboard, XK_h);
    XTestFakeKeyEvent(keyboard, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(keyboard, alt, True, CurrentTime);
    XSync(keyboard, False);

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> latency;
    for (int i = 0; i < kPresses; ++i) {
        const int expected = count() + 1;
        const qint64 sent = clock.nsecsElapsed();
        XTestFakeKeyEvent(keyboard, h, True, CurrentTime);
        XFlush(keyboard);
        const QDeadlineTimer deadline(2000);
        while (count() < expected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (count() < expected)
            break;
        latency.push_back(clock.nsecsElapsed() - sent);
        // The release reaches the platform before the next press: no wait needed.
        XTestFakeKeyEvent(keyboard, h, False, CurrentTime);
        XFlush(keyboard);
    }
    XTestFakeKeyEvent(keyboard, alt, False, CurrentTime);
    XTestFakeKeyEvent(keyboard, ctrl, False, CurrentTime);
    XCloseDisplay(keyboard);

    if (latency.size() != size_t(kPresses)) {
        std::fprintf(stderr, "bench_x11hotkeys: %zu of %d presses arrived (%s)\n", latency.size(), kPresses, what);
        return 1;
    }
    std::sort(latency.begin(), latency.end());
    std::printf("%s, %d presses: p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal: p99 <= 5 ms)\n", what, kPresses,
                percentile(latency, 0.50), percentile(latency, 0.99), double(latency.back()) / 1e6);
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfbPath.isEmpty()) {
        std::fputs("bench_x11hotkeys: Xvfb is not installed\n", stderr);
        return 1;
    }
    QProcess xvfb;
    xvfb.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    xvfb.start(xvfbPath, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QDeadlineTimer started(15000);
    while (!xvfb.canReadLine() && !started.hasExpired())
        xvfb.waitForReadyRead(100);
    if (!xvfb.canReadLine()) {
        std::fputs("bench_x11hotkeys: Xvfb did not start\n", stderr);
        return 1;
    }
    const QByteArray display = ':' + xvfb.readLine().trimmed();
    qputenv("DISPLAY", display);
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");

    int result = 0;
    {
        platform::LinuxPlatform real;
        int arrived = 0;
        QObject::connect(&real, &platform::Platform::hotKeyPressed, [&](int) { ++arrived; });
        if (!real.input().registerHotKey(0xC000 | 'H', 'H', 2 | 1)) {
            std::fprintf(stderr, "bench_x11hotkeys: registration failed: %s\n", qPrintable(real.lastError()));
            return 1;
        }
        result |= pressAndTime(display, [&] { return arrived; }, "XTEST press to hotKeyPressed");
    }
    {
        QTemporaryDir dir;
        qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
        const QString config = dir.filePath(QStringLiteral("config"));
        QDir().mkpath(config);
        QFile ini(config + QStringLiteral("/HotKey.ini"));
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[Ctrl+Alt+H]\r\nTask=Beep\r\n") < 0)
            return 1;
        ini.close();
        const std::unique_ptr<platform::Platform> platform = createPlatform(true);
        const platform::SystemClock clock;
        Application program(*platform, clock,
                            {QCoreApplication::applicationDirPath(),
                             {QStringLiteral("bench"), QStringLiteral("--config"), config}, true, {}});
        if (program.start() != Engine::StartResult::Running) {
            std::fputs("bench_x11hotkeys: the engine did not start (language files beside the program?)\n", stderr);
            return 1;
        }
        Engine &engine = program.engine();
        int set = 0;
        QObject::connect(&engine.tasks(), &QAbstractItemModel::rowsInserted, [&] { ++set; });
        result |= pressAndTime(display, [&] { return set; }, "XTEST press to the task in the list (engine)");
        engine.stop();
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return result;
}
