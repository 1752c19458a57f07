// One hot-key press on an engine with the simulated platform: "HotKey.ini" holds 200
// sections and the pressed one is the last, so every press reads the whole file and
// reads back every section name. The time from the platform's press to the task in the
// list, 200 presses; prints the median, the 99th percentile and the worst case (goal: a
// press within 1 ms). Never fails for speed.

#include "app/Application.h"
#include "core/Engine.h"
#include "core/TaskList.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "triggers/HotKeyText.h"
#include "triggers/HotKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace nct;

namespace {
constexpr int kSections = 200;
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
    QTemporaryDir dir;
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);

    // 200 bindings of Ctrl+Alt+<key> and Ctrl+Shift+<key>; the last one is pressed.
    QByteArray ini;
    quint32 pressed = 0;
    const QList<quint32> keys = hotkey::namedKeys();
    for (int i = 0; i < kSections; ++i) {
        const quint32 code = keys[i % keys.size()] | hotkey::kCtrl | (i < keys.size() ? hotkey::kAlt : hotkey::kShift);
        ini += '[' + hotkey::toText(code).toUtf8() + "]\r\nTask=Message\r\nParameter=binding " + QByteArray::number(i)
               + "\r\n";
        pressed = code;
    }
    QFile file(config + QStringLiteral("/HotKey.ini"));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
        return 1;
    file.close();

    platform::SimPlatform sim;
    const platform::SystemClock clock;
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(), {QStringLiteral("bench"), QStringLiteral("--config"), config},
                         true, {}});
    Engine &engine = program.engine();
    if (program.start() != Engine::StartResult::Running) {
        std::fputs("bench_hotkeys: the engine did not start (language files beside the program?)\n", stderr);
        return 1;
    }
    if (!program.hotKeys().isRegistered(pressed)) {
        std::fputs("bench_hotkeys: the pressed combination was not registered\n", stderr);
        return 1;
    }

    std::vector<qint64> took;
    QElapsedTimer timer;
    for (int i = 0; i < kPresses; ++i) {
        const int before = engine.tasks().count();
        timer.start();
        sim.simulateHotKey(int(pressed));
        const qint64 ns = timer.nsecsElapsed();
        if (engine.tasks().count() != before + 1) {
            std::fputs("bench_hotkeys: a press set no task\n", stderr);
            return 1;
        }
        took.push_back(ns);
        engine.removeTaskAt(engine.tasks().count() - 1);
    }
    engine.stop();
    std::sort(took.begin(), took.end());
    std::printf("hot-key press to the task in the list, %d sections: p50 %.3f ms, p99 %.3f ms, max %.3f ms "
                "(goal: <= 1 ms)\n",
                kSections, percentile(took, 0.50), percentile(took, 0.99), double(took.back()) / 1e6);
    return 0;
}
