// The application manager's list: filled from 100 top-level windows on an X server of
// the benchmark's own (Xvfb, the real Linux platform; goal: median at most 20 ms), and
// from 2 000 processes on the /proc path of a Wayland session (goal: at most 50 ms),
// over a /proc tree written into a temporary folder (1 000 of them naming a display),
// then the rows built from them. Only reads: nothing is closed or signalled. Prints
// median and worst of each; never fails for speed.

#include "managers/ApplicationManager.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxWindowsAndProcesses.h"
#include "platform/sim/SimPlatform.h"
#include "util/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/prctl.h>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace nct;

namespace {
constexpr int kRounds = 50;

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Median and worst wall time of kRounds runs of `work`, and the median CPU time of this
// thread (which leaves out the waits for a busy machine, and the X server's own work).
void measure(const char *what, const std::function<void()> &work)
{
    std::vector<double> ms, cpu;
    QElapsedTimer clock;
    for (int i = 0; i < kRounds; ++i) {
        const double cpuStart = threadCpuMs();
        clock.start();
        work();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-54s median %7.2f ms  worst %7.2f ms  (cpu %6.2f ms)\n", what, ms[ms.size() / 2], ms.back(),
                cpu[cpu.size() / 2]);
}

// PIDs of running processes, to be named by the windows: reading them is all that happens.
QList<qint64> somePids(int count)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid > 1)
            pids << pid;
    }
    while (!pids.isEmpty() && pids.size() < count)
        pids << pids.first();
    return pids.mid(0, count);
}

int windowsBenchmark()
{
    const QString xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfbPath.isEmpty()) {
        std::fputs("bench_appman: Xvfb is not installed\n", stderr);
        return 1;
    }
    QProcess xvfb;
    xvfb.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    xvfb.start(xvfbPath, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000) || !xvfb.waitForReadyRead(15000)) {
        std::fputs("bench_appman: Xvfb did not start\n", stderr);
        return 1;
    }
    const QByteArray display = ':' + xvfb.readLine().trimmed();
    qputenv("DISPLAY", display);
    qunsetenv("WAYLAND_DISPLAY");

    Display *d = XOpenDisplay(display.constData());
    if (!d)
        return 1;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const Atom machine = XInternAtom(d, "WM_CLIENT_MACHINE", False);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QList<qint64> pids = somePids(100);
    for (const qint64 pid : pids) {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
        XStoreName(d, w, "bench window");
        const unsigned long value = static_cast<unsigned long>(pid);
        XChangeProperty(d, w, pidAtom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(&value), 1);
        XChangeProperty(d, w, machine, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char *>(host),
                        static_cast<int>(std::strlen(host)));
        XMapWindow(d, w);
    }
    XSync(d, False);

    platform::LinuxPlatform real;
    const Log log;
    ApplicationManager manager(real, log, {});
    manager.refresh();
    std::printf("%lld windows of %lld processes: %lld rows\n", static_cast<long long>(real.windows().topLevelWindows(false).size()),
                static_cast<long long>(QSet<qint64>(pids.cbegin(), pids.cend()).size()),
                static_cast<long long>(manager.rows().size()));
    measure("application list from 100 windows (goal <= 20 ms)", [&] { manager.refresh(); });
    measure("  of which the window list alone", [&] { real.windows().topLevelWindows(false); });
    XCloseDisplay(d);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return 0;
}

// A /proc tree of `count` processes of this user; every other one names a display.
bool writeProcTree(const QString &root, int count)
{
    QByteArray environment;
    for (int i = 0; i < 30; ++i)
        environment += "VARIABLE_" + QByteArray::number(i) + "=some value of a usual length" + '\0';
    for (int i = 0; i < count; ++i) {
        const QString dir = root + QLatin1Char('/') + QString::number(1000 + i);
        if (!QDir().mkpath(dir))
            return false;
        const QByteArray name = "prog" + QByteArray::number(i % 400);
        QFile stat(dir + QStringLiteral("/stat")), comm(dir + QStringLiteral("/comm")), env(dir + QStringLiteral("/environ"));
        if (!stat.open(QIODevice::WriteOnly) || !comm.open(QIODevice::WriteOnly) || !env.open(QIODevice::WriteOnly))
            return false;
        stat.write(QByteArray::number(1000 + i) + " (" + name + ") S 1 1 1 0 -1 4194560 10 0 0 0 1 2 0 0 20 0 1 0 "
                   + QByteArray::number(5000 + i) + " 1000 100 18446744073709551615\n");
        comm.write(name + '\n');
        env.write(environment + (i % 2 == 0 ? QByteArray("DISPLAY=:0") + '\0' : QByteArray()));
        QFile::link(QStringLiteral("/usr/bin/") + QString::fromLatin1(name), dir + QStringLiteral("/exe"));
    }
    return true;
}

int processesBenchmark()
{
    QTemporaryDir proc;
    if (!proc.isValid() || !writeProcTree(proc.path(), 2000)) {
        std::fputs("bench_appman: cannot write the /proc tree\n", stderr);
        return 1;
    }
    using Reader = platform::LinuxWindowsAndProcesses;
    QList<platform::ProcessInfo> found;
    measure("/proc path: 2 000 processes read (goal <= 50 ms)",
            [&] { found = Reader::readDisplayProcesses(proc.path(), ::getuid()); });

    // The rows from what the reader found, as the manager builds them.
    platform::SimPlatform sim;
    sim.fakes().windowList = false;
    sim.fakes().processes = found;
    for (const platform::ProcessInfo &p : std::as_const(found))
        sim.fakes().displayPids << p.pid;
    const Log log;
    ApplicationManager manager(sim, log, {});
    measure("/proc path: rows of the 1 000 naming a display", [&] { manager.refresh(); });
    std::printf("%lld processes name a display: %lld rows\n", static_cast<long long>(found.size()),
                static_cast<long long>(manager.rows().size()));

    platform::LinuxPlatform real;
    measure("this computer's own /proc, for comparison",
            [&] { found = Reader::readDisplayProcesses(QStringLiteral("/proc"), ::getuid()); });
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readLine().constData());
    const int processes = processesBenchmark();
    const int windows = windowsBenchmark();
    return processes || windows;
}
