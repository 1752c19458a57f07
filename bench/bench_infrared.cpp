// From a line of the infrared server to the task in the list: a line server of the
// benchmark on 127.0.0.1:8765 (the port of WinLIRC and of lircd --listen) sends one press
// at a time; the engine runs in this process on the simulated platform with "WinLirc" on
// and a "Remote.ini" that binds the button to Beep. Goal: at most 2 ms.

#include "app/Application.h"
#include "core/Engine.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "triggers/InfraredClient.h"
#include "triggers/InfraredRemote.h"
#include "util/IniFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace nct;

namespace {

constexpr int kPresses = 200;

bool waitFor(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void report(const char *what, std::vector<qint64> ns)
{
    if (ns.empty())
        return;
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double q) { return ns[std::min(ns.size() - 1, size_t(q * double(ns.size())))] / 1e6; };
    std::printf("%-34s n=%zu  median %.3f ms  p90 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ns.size(), at(0.5),
                at(0.9), at(0.99), ns.back() / 1e6);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    RegStore(config + QStringLiteral("/HKCU.reg"), QStringLiteral("HKEY_CURRENT_USER"))
        .writeString(kSettingsKey, QStringLiteral("WinLirc"), QStringLiteral("1"));
    IniFile remote(config + QStringLiteral("/Remote.ini"));
    for (int i = 0; i < 50; ++i) {   // a remote's worth of bindings, the pressed one last
        const QString code = QStringLiteral("00000000000000%1").arg(i, 2, 16, QLatin1Char('0'));
        remote.writeString(code, QStringLiteral("Task"), i == 49 ? QStringLiteral("Beep") : QStringLiteral("Message"));
        remote.writeString(code, QStringLiteral("Parameter"), QStringLiteral("button %1").arg(i));
    }
    remote.save();

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, InfraredClient::kPort)) {
        std::fprintf(stderr, "bench_infrared: 127.0.0.1:%d is taken: %s\n", int(InfraredClient::kPort),
                     qPrintable(server.errorString()));
        return 1;
    }

    platform::SimPlatform sim;
    const platform::SystemClock clock;
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(),
                         {QStringLiteral("bench"), QStringLiteral("--config"), config}, true, {}});
    if (program.start() != Engine::StartResult::Running)
        return 1;
    if (!waitFor([&] { return server.hasPendingConnections(); }, 5000)) {
        std::fprintf(stderr, "bench_infrared: the program did not connect\n");
        return 1;
    }
    QTcpSocket *line = server.nextPendingConnection();

    QElapsedTimer timer;
    timer.start();
    qint64 insertedAt = -1;
    QObject::connect(&program.engine().tasks(), &QAbstractItemModel::rowsInserted, &app,
                     [&] { insertedAt = timer.nsecsElapsed(); });

    const QByteArray press = "0000000000000031 00 KEY_OK myremote\n";
    std::vector<qint64> lineToList;
    for (int i = 0; i < kPresses; ++i) {
        insertedAt = -1;
        const qint64 sentAt = timer.nsecsElapsed();
        line->write(press);
        line->flush();
        if (!waitFor([&] { return insertedAt >= 0; }, 5000)) {
            std::fprintf(stderr, "bench_infrared: press %d set no task\n", i);
            return 1;
        }
        lineToList.push_back(insertedAt - sentAt);
        // The Beep runs 2 ms later and leaves the list.
        waitFor([&] { return program.engine().tasks().isEmpty(); }, 5000);
    }

    // The handling alone, without the socket: the binding read and the task set.
    std::vector<qint64> pressOnly;
    const WinLircPress parsed = *winLircPressOf(press.chopped(1));
    for (int i = 0; i < kPresses; ++i) {
        const qint64 start = timer.nsecsElapsed();
        program.infrared().press(parsed);
        pressOnly.push_back(timer.nsecsElapsed() - start);
        waitFor([&] { return program.engine().tasks().isEmpty(); }, 5000);
    }

    std::printf("Remote.ini with 50 bindings, task Beep 2 ms ahead (goal: line to list <= 2 ms)\n");
    report("line written -> task in the list", lineToList);
    report("press handled (no socket)", pressOnly);
    program.engine().stop();
    return 0;
}
