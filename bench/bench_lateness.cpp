// Lateness of a task's action after its due time: 200 "Beep" tasks, 20 to 220 ms ahead,
// set five at a time on an engine with the simulated platform and the real clock. The
// moment the simulated beep is recorded is compared with the moment the task was due.
// Prints the median, the 99th percentile and the worst case in milliseconds; the goal is
// a 99th percentile of at most 5 ms. Never fails for speed.

#include "app/Application.h"
#include "core/Engine.h"
#include "core/TaskSetter.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace nct;

namespace {
constexpr int kTasks = 200;
constexpr int kPerRound = 5;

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
    // No beep before each task: the task's own beep marks the moment it is performed.
    RegStore(config + QStringLiteral("/HKCU.reg"), QStringLiteral("HKEY_CURRENT_USER"))
        .writeString(kSettingsKey, QStringLiteral("Beep"), QStringLiteral("0"));

    platform::SimPlatform sim;
    const platform::SystemClock clock;
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(), {QStringLiteral("bench"), QStringLiteral("--config"), config},
                         true, {}});
    Engine &engine = program.engine();
    if (program.start() != Engine::StartResult::Running) {
        std::fputs("bench_lateness: the engine did not start (language files beside the program?)\n", stderr);
        return 1;
    }

    QElapsedTimer since;
    since.start();
    std::vector<qint64> fired;
    sim.setReporter([&](const QString &line) {
        if (line == QLatin1String("Simulated: beep()"))
            fired.push_back(since.nsecsElapsed());
    });

    QRandomGenerator random(20261212);
    std::vector<qint64> due;
    for (int round = 0; round < kTasks / kPerRound; ++round) {
        const size_t expected = fired.size() + kPerRound;
        for (int i = 0; i < kPerRound; ++i) {
            const quint32 interval = 20 + random.bounded(201);
            due.push_back(since.nsecsElapsed() + qint64(interval) * 1'000'000);
            engine.setter().SetTask(QStringLiteral("Beep"), QString(), interval);
        }
        const QDeadlineTimer deadline(5000);
        while (fired.size() < expected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    engine.stop();
    if (fired.size() != due.size()) {
        std::fprintf(stderr, "bench_lateness: %zu of %zu tasks ran\n", fired.size(), due.size());
        return 1;
    }

    // Tasks run in due order, so the n-th beep belongs to the n-th due time.
    std::sort(due.begin(), due.end());
    std::vector<qint64> lateness;
    for (size_t i = 0; i < due.size(); ++i)
        lateness.push_back(std::max<qint64>(0, fired[i] - due[i]));
    std::sort(lateness.begin(), lateness.end());
    std::printf("lateness of %d tasks after their due time: p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal: p99 <= 5 ms)\n",
                kTasks, percentile(lateness, 0.50), percentile(lateness, 0.99), double(lateness.back()) / 1e6);
    return 0;
}
