// The idle check of the monitor tick with all 27 idle settings active and none due, on
// an engine with the simulated platform (whose idle query costs nothing): the time of one
// check, 100 000 checks in rounds of 1 000; prints the median and the 99th percentile of
// a round's mean and the worst round (goal: ≤ 50 µs a check besides the idle query).
// Never fails for speed.

#include "app/Application.h"
#include "core/Engine.h"
#include "core/Services.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "triggers/IdleTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace nct;

namespace {
constexpr int kRounds = 100;
constexpr int kChecksPerRound = 1000;
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);

    platform::SimPlatform sim;
    const platform::SystemClock clock;
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(), {QStringLiteral("bench"), QStringLiteral("--config"), config},
                         true, {}});
    if (program.start() != Engine::StartResult::Running || !program.engine().services().idle) {
        std::fputs("bench_idlecheck: the engine did not start (language files beside the program?)\n", stderr);
        return 1;
    }
    IdleTable &table = *program.engine().services().idle;
    for (int i = 0; i < IdleTable::kEntryCount; ++i) {
        TIdleTaskEntry &e = table.entry(i);
        e.period = 1000 + i;   // far beyond the idle seconds below
        e.active = true;
    }
    // An exempt window title: looked at only when an entry is due, so never here.
    table.exemptApplications() = {QStringLiteral("Some Player")};

    std::vector<double> meanNs;
    QElapsedTimer timer;
    quint32 idle = 0;
    for (int round = 0; round < kRounds; ++round) {
        timer.start();
        for (int i = 0; i < kChecksPerRound; ++i) {
            sim.fakes().idleSeconds = idle;
            idle = (idle + 1) % 600;   // grows, and now and then new input
            table.check();
        }
        meanNs.push_back(double(timer.nsecsElapsed()) / kChecksPerRound);
    }
    std::sort(meanNs.begin(), meanNs.end());
    const auto at = [&](double p) { return meanNs[std::min(meanNs.size() - 1, size_t(p * double(meanNs.size() - 1) + 0.5))]; };
    std::printf("idle check, 27 active entries, none due: median %.2f us, p99 %.2f us, worst round %.2f us "
                "(goal <= 50 us)\n",
                at(0.5) / 1000, at(0.99) / 1000, meanNs.back() / 1000);
    return 0;
}
