// Figures for the remote listener's handling: datagrams handled per second from
// strangers (unique messages, each held by the duplicate filter; and one message
// repeated), and the resident memory above idle once the filter is full. The engine runs
// on the simulated platform, so replies are only recorded. Prints figures; never fails.
//
// The round trip between two computers (sdnreq -> sdnack, sdncmd -> sdninf) needs two
// network namespaces: run `bench_remote --round-trip` as root.

#include "app/Application.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteMessage.h"
#include "remote/RemoteServer.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace nct;

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// `count` datagrams handed to the listener's handling; datagrams per second.
// `count` requests, each with ids of its own, handed to the handling from `from` (or, with
// `from` empty, each from another stranger); datagrams per second. Made one at a time,
// so that the figure of memory is the program's, not the benchmark's.
double handleRequests(RemoteServer &server, int count, int firstId, const QString &from, bool repeated = false)
{
    QByteArray d = MakeRemoteMessage(remote_tag::Request).pack();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        if (!repeated) {
            const QByteArray id = QByteArray::number(firstId + i);
            d[TRemoteMessage::kFirstIdOffset] = char(id.size());
            std::copy(id.begin(), id.end(), d.begin() + TRemoteMessage::kFirstIdOffset + 1);
        }
        server.handleDatagram(d, from.isEmpty() ? QStringLiteral("10.1.%1.%2").arg((i / 250) % 160).arg(i % 250) : from);
    }
    return double(count) / (double(t.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    // Strangers are refused without a question; a port of its own.
    RegStore store(config + QStringLiteral("/HKCU.reg"), QStringLiteral("HKEY_CURRENT_USER"));
    store.writeString(kSettingsKey, QStringLiteral("PromptRemote"), QStringLiteral("0"));
    store.writeInteger(kSettingsKey, QStringLiteral("RemotePort"), 47999);

    platform::SimPlatform sim;
    sim.fakes().localIp = QStringLiteral("10.0.0.1");
    const platform::SystemClock clock;
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(), {QStringLiteral("bench"), QStringLiteral("--config"), config},
                         true, {}});
    if (program.start() != Engine::StartResult::Running) {
        std::fputs("bench_remote: the engine did not start (language files beside the program?)\n", stderr);
        return 1;
    }
    RemoteServer &server = program.remote().server();
    QCoreApplication::processEvents();
    const long idle = residentKiB();

    // Many strangers, so that no sender's share ends the work early: the filter's cost.
    const double uniqueRate = handleRequests(server, 200000, 0, QString());
    program.remote().sender().waitUntilSent(60000);
    QCoreApplication::processEvents();
    sim.clearDatagrams();
    sim.clearCalls();
    const long full = residentKiB();

    const double strangerRate = handleRequests(server, 400000, 1000000, QStringLiteral("10.2.0.1"));
    const double repeatedRate = handleRequests(server, 200000, 0, QStringLiteral("10.2.0.2"), true);
    program.remote().sender().waitUntilSent(60000);
    QCoreApplication::processEvents();
    sim.clearDatagrams();
    sim.clearCalls();
    const long after = residentKiB();

    std::printf("unique requests from 40 000 strangers: %.0f datagrams/s\n", uniqueRate);
    std::printf("unique requests from one stranger:     %.0f datagrams/s\n", strangerRate);
    std::printf("one request repeated:                  %.0f datagrams/s\n", repeatedRate);
    std::printf("resident memory above idle: %.1f MiB with the filter full, %.1f MiB after 600 000 more\n",
                double(full - idle) / 1024.0, double(after - idle) / 1024.0);
    program.engine().stop();
    return 0;
}
