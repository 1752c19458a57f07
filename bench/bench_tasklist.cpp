// Figures for the task list at scale: the monitor tick's pass; saving "Nocturo.cfg" as the
// caller sees it (packing and handing over) and whole (written and synced); clearing the
// list and reading the file into it, each on its own; keeping the list in order after an
// add. Prints medians; never fails.

#include "app/Application.h"
#include "core/Engine.h"
#include "core/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "util/FixedFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace nct;

namespace {

// The median time of `work`; `prepare` runs before each, outside the timing.
double medianMicroseconds(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A file of `count` tasks of every kind of schedule, all due in the future.
QByteArray taskFile(int count, const QDateTime &now)
{
    QList<TaskRecord> records;
    const double today = toDateValue(now.date());
    for (int i = 0; i < count; ++i) {
        TaskRecord r;
        r.name = i % 3 ? QStringLiteral("Message") : QStringLiteral("Beep");
        r.parameter = QStringLiteral("Task %1").arg(i);
        r.time = (i % 86400) / 86400.0;
        switch (i % 6) {
        case 0: r.dayCode = today + 1 + i % 40; break;           // once
        case 1: r.dayCode = 10; break;                            // hourly
        case 2: r.dayCode = 0; r.mask = 31; break;                // working days
        case 3: r.dayCode = 1 + i % 7; break;                     // weekly
        case 4: r.dayCode = -50; r.mask = 1 << (i % 28); break;   // days of the month
        case 5: r.dayCode = today + 20; r.mask = 1; break;        // yearly
        }
        records.append(r);
    }
    return packTaskRecords(records);
}

void run(int count)
{
    QTemporaryDir dir;
    platform::SimPlatform sim;
    const platform::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    {
        QFile f(dir.filePath(QStringLiteral("Nocturo.cfg")));
        f.open(QIODevice::WriteOnly);
        f.write(taskFile(count, clock.now()));
    }
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(),
                         {QStringLiteral("bench"), QStringLiteral("--config"), dir.path()}, true, {}});
    Engine &engine = program.engine();
    program.start();
    engine.scheduler().stop();
    TaskList &list = engine.tasks();

    const double tick = medianMicroseconds(200, [&] { engine.scheduler().monitorTick(); });
    engine.scheduler().stop();
    // Saving on the caller's side (packing the records and handing them to the writer),
    // then the whole write: packing, writing, syncing and renaming.
    const double save = medianMicroseconds(
        20, [&] { engine.taskFile().SaveTaskList(list, clock.now().date()); }, [&] { engine.taskFile().flush(); });
    engine.taskFile().flush();
    const double saveFlushed = medianMicroseconds(20, [&] {
        engine.taskFile().SaveTaskList(list, clock.now().date());
        engine.taskFile().flush();
    });
    const double clear = medianMicroseconds(10, [&] { list.clear(); }, [&] {
        if (list.isEmpty())
            engine.taskFile().LoadTaskList(list, engine.taskNames(), clock.now());
    });
    const double load = medianMicroseconds(
        10, [&] { engine.taskFile().LoadTaskList(list, engine.taskNames(), clock.now()); }, [&] { list.clear(); });
    const double addSorted = medianMicroseconds(50, [&] {
        Task t;
        t.name = QStringLiteral("Beep");
        t.dateText = QStringLiteral("12/20/2026");
        t.timeText = QStringLiteral("10:00:00");
        list.add(t, {true, 500'000'000u, true});
        list.sort();
    });
    std::printf("%6d tasks: monitor tick %9.1f us | save (caller) %9.1f us | save + flush %9.1f us | clear %9.1f us"
                " | load %9.1f us | add + sort %9.1f us\n",
                count, tick, save, saveFlushed, clear, load, addSorted);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (const int n : {1000, 10000})
        run(n);
    return 0;
}
