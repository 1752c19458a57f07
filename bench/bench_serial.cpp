// From a line-ended "sdncmd" on a pty to the task in the list: the benchmark is the device
// on the pty's master side; the engine runs in this process on the simulated platform with
// "Bluetooth" on and "ComPort" naming the pty. Goal: p99 at most 10 ms.

#include "app/Application.h"
#include "core/Engine.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "triggers/SerialLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace nct;

namespace {

constexpr int kMessages = 500;

// Processes events in steps of at most 1 ms until `done` holds or `ms` pass; `done` is asked once
// more so a condition met just at the deadline still counts.
bool waitFor(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

// Takes the times by value, so sorting leaves the caller's vector as it was.
void report(const char *what, std::vector<qint64> ns)
{
    if (ns.empty())
        return;
    std::sort(ns.begin(), ns.end());
    // Index q × n, clamped to the last element: with 500 times the median is element 250, p90 450
    // and p99 495.
    const auto at = [&](double q) { return ns[std::min(ns.size() - 1, size_t(q * double(ns.size())))] / 1e6; };
    std::printf("%-34s n=%zu  median %.3f ms  p90 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ns.size(), at(0.5),
                at(0.9), at(0.99), ns.back() / 1e6);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The master is non-blocking, so the read of the answer returns at once when nothing is
    // waiting.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "bench_serial: no pty\n");
        return 1;
    }
    // The slave's path is what the engine opens, through the "ComPort" setting.
    const QString slave = QString::fromLocal8Bit(::ptsname(master));

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    // The settings are written before the program starts, so the link opens with them.
    RegStore store(config + QStringLiteral("/HKCU.reg"), QStringLiteral("HKEY_CURRENT_USER"));
    store.writeString(kSettingsKey, QStringLiteral("Bluetooth"), QStringLiteral("1"));
    store.writeString(kSettingsKey, QStringLiteral("ComPort"), slave);

    platform::SimPlatform sim;
    const platform::SystemClock clock;
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(),
                         {QStringLiteral("bench"), QStringLiteral("--config"), config}, true, {}});
    if (program.start() != Engine::StartResult::Running || !program.serialLink().port().isOpen()) {
        std::fprintf(stderr, "bench_serial: the link did not open %s\n", qPrintable(slave));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    // -1 marks that no row has been inserted yet for the current message.
    qint64 insertedAt = -1;
    QObject::connect(&program.engine().tasks(), &QAbstractItemModel::rowsInserted, &app,
                     [&] { insertedAt = timer.nsecsElapsed(); });
    const QByteArray message = "sdncmdBeep%%%%%%600000%%%English.lng%%%\r\n";
    char drain[4096];
    std::vector<qint64> lineToList;
    for (int i = 0; i < kMessages; ++i) {
        // Reset before each write so an earlier insertion is not taken for this one.
        insertedAt = -1;
        const qint64 sentAt = timer.nsecsElapsed();
        if (::write(master, message.constData(), size_t(message.size())) != message.size()) {
            std::fprintf(stderr, "bench_serial: write failed\n");
            return 1;
        }
        // A message that adds no row within 5 seconds ends the benchmark with an error.
        if (!waitFor([&] { return insertedAt >= 0; }, 5000)) {
            std::fprintf(stderr, "bench_serial: message %d set no task\n", i);
            return 1;
        }
        // Nanoseconds from the write on the master to the row's insertion.
        lineToList.push_back(insertedAt - sentAt);
        // The "sdninf" answer is read as the device would; the task leaves the list.
        waitFor([&] { return ::read(master, drain, sizeof drain) > 0; }, 1000);
        // Emptying the list lets each message insert a new row, so rowsInserted fires every round.
        while (!program.engine().tasks().isEmpty())
            program.engine().removeTaskAt(0);
        program.engine().saveTaskList();
    }

    std::printf("line-ended sdncmd, Beep 10 minutes ahead (goal: p99 <= 10 ms)\n");
    report("line written -> task in the list", lineToList);
    // The engine is stopped while the master is still open.
    program.engine().stop();
    ::close(master);
    return 0;
}
