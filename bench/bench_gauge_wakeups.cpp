// Wake-ups per second of the program with its main window hidden (in the tray), with the
// gauges on ("ShowCPU" and "ShowBattery" 1) and off (both 0). The engine and the window
// run in this process on the simulated platform; over each period we count the timer
// events delivered and the main thread's voluntary context switches (each one a sleep
// that ended). The figures with the gauges on and off should be equal: a hidden CPU gauge
// does not measure, and the battery monitor polls either way (its AC line reports do not
// depend on the gauge until the Options are applied).

#include "app/Application.h"
#include "main/TfrmNocturo.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace nct;

namespace {

class TimerCounter final : public QObject {
public:
    int timers = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++timers;
        return false;
    }
};

qint64 voluntarySwitches()
{
    rusage usage{};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? qint64(usage.ru_nvcsw) : -1;
}

// Runs the event loop, sleeping between events as the program does.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    double timers = 0;
    double switches = 0;
};

Figures measure(bool gauges, int seconds)
{
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    const QString config = root.filePath(QStringLiteral("config"));
    QDir().mkpath(program);
    QDir().mkpath(config);
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("run"))));
    RegStore store(config + QStringLiteral("/HKCU.reg"), QStringLiteral("HKEY_CURRENT_USER"));
    store.writeString(kSettingsKey, QStringLiteral("ShowCPU"), gauges ? QStringLiteral("1") : QStringLiteral("0"));
    store.writeString(kSettingsKey, QStringLiteral("ShowBattery"), gauges ? QStringLiteral("1") : QStringLiteral("0"));
    store.writeString(kSettingsKey, QStringLiteral("Remote"), QStringLiteral("0"));

    platform::SimPlatform sim;
    sim.fakes().powerStatus = {1, 1, 90, -1, -1};
    platform::SystemClock clock;
    Application app(sim, clock,
                    Engine::Options{program, {program + QStringLiteral("/nocturo"), QStringLiteral("--config"), config},
                                    false, {}});
    app.start();
    TfrmNocturo window(app, TfrmNocturo::Options{false});
    // Shown once, then into the tray as a person leaves it.
    window.show();
    QCoreApplication::processEvents();
    window.hide();
    runFor(1000);

    TimerCounter counter;
    qApp->installEventFilter(&counter);
    const qint64 before = voluntarySwitches();
    QElapsedTimer t;
    t.start();
    runFor(seconds * 1000);
    const double elapsed = double(t.elapsed()) / 1000.0;
    const qint64 after = voluntarySwitches();
    qApp->removeEventFilter(&counter);
    app.engine().stop();
    return {counter.timers / elapsed, double(after - before) / elapsed};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    std::printf("window hidden, %d s each, best of 3 runs taken in turn\n", seconds);
    Figures on{1e9, 1e9}, off{1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        const Figures a = measure(true, seconds), b = measure(false, seconds);
        on = {std::min(on.timers, a.timers), std::min(on.switches, a.switches)};
        off = {std::min(off.timers, b.timers), std::min(off.switches, b.switches)};
    }
    std::printf("gauges on:  %6.2f timer events/s  %6.2f wake-ups/s (main thread)\n", on.timers, on.switches);
    std::printf("gauges off: %6.2f timer events/s  %6.2f wake-ups/s (main thread)\n", off.timers, off.switches);
    return 0;
}
