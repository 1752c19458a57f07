// From a key press to the hot key: an X server of the benchmark's own (Xvfb), the real
// Linux platform with Ctrl+Alt+H registered, and a second X client that holds Ctrl and
// Alt down and presses H 200 times through XTEST. Each press is timed from the moment
// it is sent until `hotKeyPressed` arrives. Prints the median, the 99th percentile and
// the worst case in milliseconds; the goal is a 99th percentile of at most 5 ms. Never
// fails for speed.

#include "platform/linux/LinuxPlatform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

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
        Display *keyboard = XOpenDisplay(display.constData());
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
            const int expected = arrived + 1;
            const qint64 sent = clock.nsecsElapsed();
            XTestFakeKeyEvent(keyboard, h, True, CurrentTime);
            XFlush(keyboard);
            const QDeadlineTimer deadline(2000);
            while (arrived < expected && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (arrived < expected)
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
            std::fprintf(stderr, "bench_x11hotkeys: %zu of %d presses arrived\n", latency.size(), kPresses);
            result = 1;
        } else {
            std::sort(latency.begin(), latency.end());
            std::printf("XTEST press to hotKeyPressed, %d presses: p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal: p99 <= 5 ms)\n",
                        kPresses, percentile(latency, 0.50), percentile(latency, 0.99), double(latency.back()) / 1e6);
        }
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return result;
}
