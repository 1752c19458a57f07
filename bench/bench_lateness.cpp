// Lateness of a task's action after its due time: 200 "Beep" tasks, 20 to 220 ms ahead,
// set five at a time on an engine with the simulated platform and the real clock. The
// moment the simulated beep is recorded is compared with the moment the task was due.
// Prints the median, the 99th percentile and the worst case in milliseconds; never fails
// for speed.
//
//   bench_lateness                  an empty list; goal: p99 <= 5 ms
//   bench_lateness --stored 10000   10 000 tasks read from "Nocturo.cfg" at start, and a
//                                   client setting and removing tasks over the local
//                                   socket all the while; goal: p99 <= 1 ms

#include "RequestStream.h"
#include "app/Application.h"
#include "core/Engine.h"
#include "core/TaskRecord.h"
#include "core/TaskSetter.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/FixedFormat.h"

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

// `count` tasks due 30 to 39 days ahead, none of them before the run ends.
QByteArray farTasks(int count)
{
    QList<TaskRecord> records;
    const double today = toDateValue(QDate::currentDate());
    for (int i = 0; i < count; ++i)
        records.append({QStringLiteral("Message"), QStringLiteral("Stored %1").arg(i), today + 30 + i % 10,
                        (i % 86400) / 86400.0, 0, true});
    return packTaskRecords(records);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype storedAt = arguments.indexOf(QStringLiteral("--stored"));
    const int stored = storedAt > 0 && storedAt + 1 < arguments.size() ? arguments[storedAt + 1].toInt() : 0;
    QTemporaryDir dir;
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    // No beep before each task: the task's own beep marks the moment it is performed.
    RegStore(config + QStringLiteral("/HKCU.reg"), QStringLiteral("HKEY_CURRENT_USER"))
        .writeString(kSettingsKey, QStringLiteral("Beep"), QStringLiteral("0"));
    if (stored > 0) {
        QFile file(config + QStringLiteral("/Nocturo.cfg"));
        if (!file.open(QIODevice::WriteOnly) || file.write(farTasks(stored)) < 0) {
            std::fputs("bench_lateness: cannot write the stored tasks\n", stderr);
            return 1;
        }
    }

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

    if (engine.tasks().count() != stored) {
        std::fprintf(stderr, "bench_lateness: %d of %d stored tasks read\n", engine.tasks().count(), stored);
        return 1;
    }
    // With a stored list, requests arrive all the while: a set or a remove every ~2 ms.
    bench::RequestStream requests(dir.filePath(QStringLiteral("run/TfrmNocturo")), 0, 4000);
    if (stored > 0)
        requests.start();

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
    requests.stop();
    while (!requests.wait(10))   // its last request is answered by this thread's loop
        QCoreApplication::processEvents();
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
    if (stored > 0)
        std::printf("with %d stored tasks and %d requests over the socket meanwhile: ", stored, requests.requests.load());
    std::printf("lateness of %d tasks after their due time: p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal: p99 <= %d ms)\n",
                kTasks, percentile(lateness, 0.50), percentile(lateness, 0.99), double(lateness.back()) / 1e6,
                stored > 0 ? 1 : 5);
    return 0;
}
