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

#include "NamespacePair.h"

#include <QCoreApplication>
#include <QProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

#include <csignal>
#include <unistd.h>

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

// The peer in namespace A: `count` connection tests, then `count` tasks, each sent once
// and timed until the first copy of its answer; prints the percentiles in milliseconds.
const char kRoundTripPeer[] = R"(
import random, socket, sys, time
def short(t):
    b = t.encode("latin-1"); return bytes([len(b)]) + b + bytes(255 - len(b))
def message(tag, task=None):
    m = bytearray(2104); m[0:256] = short(tag); m[1052:1056] = (50).to_bytes(4, "little"); m[1328] = 1
    if task:
        m[256:512] = short("English.lng"); m[512:768] = short(task)
        m[1024:1028] = (2).to_bytes(4, "little"); m[1056:1060] = (1).to_bytes(4, "little")
    m[1585:1841] = short(str(random.randrange(2**31 - 1))); m[1841:2097] = short(str(random.randrange(2**31 - 1)))
    return bytes(m)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[1], int(sys.argv[3])))
dest = (sys.argv[2], int(sys.argv[3]))
count = int(sys.argv[4])
def timed(tag, answer, task=None):
    times = []
    for i in range(count):
        s.settimeout(0.03)
        try:
            while True: s.recvfrom(4096)
        except socket.timeout:
            pass
        s.settimeout(5)
        start = time.perf_counter()
        s.sendto(message(tag, task), dest)
        while True:
            data, _ = s.recvfrom(4096)
            if data[1:7] == answer.encode():
                break
        times.append((time.perf_counter() - start) * 1000)
    times.sort()
    print("%s -> %s: p50 %.2f ms, p99 %.2f ms over %d" % (tag, answer, times[len(times) // 2], times[int(len(times) * 0.99)], count), flush=True)
timed("sdnreq", "sdnack")
timed("sdncmd", "sdninf", "Beep")
)";

// Two network namespaces (needs root and iproute2): a simulated nocturo in B whose server
// is A, and the timing peer in A.
int roundTrip()
{
    const QString ip = test::ipCommand();
    if (::getuid() != 0 || ip.isEmpty()) {
        std::fputs("bench_remote --round-trip: needs root and ip (iproute2)\n", stderr);
        return 1;
    }
    const QString a = QStringLiteral("10.200.0.1"), b = QStringLiteral("10.200.0.2");
    test::NamespacePair pair(ip, a, b);
    if (const QString error = pair.create(); !error.isEmpty()) {
        std::fprintf(stderr, "bench_remote: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    QFile servers(config + QStringLiteral("/Servers.ini"));
    if (!servers.open(QIODevice::WriteOnly)
        || servers.write("[10.200.0.1]\r\nIP=10.200.0.1\r\nName=\r\nMAC=\r\nActive=1\r\n") < 0)
        return 1;
    servers.close();
    QFile script(dir.filePath(QStringLiteral("peer.py")));
    if (!script.open(QIODevice::WriteOnly) || script.write(kRoundTripPeer) < 0)
        return 1;
    script.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("NOCTURO_SIM_NETWORK"), QStringLiteral("1"));
    env.insert(QStringLiteral("NOCTURO_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    program.setProcessEnvironment(env);
    const QStringList command = pair.inside(pair.b, {QCoreApplication::applicationDirPath() + QStringLiteral("/nocturo"),
                                                     QStringLiteral("--headless"), QStringLiteral("--simulate"),
                                                     QStringLiteral("--own-address"), b, QStringLiteral("--config"), config});
    program.start(command.first(), command.mid(1));
    QElapsedTimer wait;
    wait.start();
    while (!QFile::exists(dir.filePath(QStringLiteral("run/TfrmNocturo"))) && wait.elapsed() < 20000)
        QThread::msleep(50);

    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedChannels);
    const QStringList peerCommand = pair.inside(pair.a, {QStringLiteral("/usr/bin/python3"), script.fileName(), a, b,
                                                         QStringLiteral("14476"), QStringLiteral("300")});
    peer.start(peerCommand.first(), peerCommand.mid(1));
    peer.waitForFinished(600000);
    ::kill(pid_t(program.processId()), SIGTERM);
    program.waitForFinished(20000);
    return peer.exitCode();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--round-trip")))
        return roundTrip();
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
