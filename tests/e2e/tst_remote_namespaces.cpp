// Two computers for real: two `nocturo --headless --simulate` with NOCTURO_SIM_NETWORK=1
// in two network namespaces joined by a veth pair (A 10.200.0.1, B 10.200.0.2, and a
// stranger's 10.200.0.3 on A's side), talking the remote protocol on UDP. A small
// Python peer stands for the other side where the test must see the datagrams: it
// receives B's start notice, sends a private message and a connection test, and as a
// stranger sends requests, junk and a flood. What is checked is what a peer receives and
// what B's log and task list file show.

#include "EngineFixture.h"
#include "NamespacePair.h"
#include "TestSupport.h"
#include "remote/ComputerListView.h"
#include "remote/RemoteControl.h"
#include "remote/TfrmClients.h"
#include "core/TaskRecord.h"
#include "remote/RemoteMessage.h"
#include "util/FixedFormat.h"

#include <QDateTime>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
const QString kA = u"10.200.0.1"_s;
const QString kB = u"10.200.0.2"_s;
const QString kStranger = u"10.200.0.3"_s;
constexpr int kPort = 14476;

QString binary(const QString &name)
{
    return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/"_s + name;
}

// The peer: one UDP socket bound to an address at the program's port, driven by lines on
// its standard input; every answer is one line on its standard output.
const char kPeerScript[] = R"(
import os, random, socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[1], int(sys.argv[3])))
dest = (sys.argv[2], int(sys.argv[3]))
print("ready", flush=True)
def short(text):
    b = text.encode("latin-1")
    return bytes([len(b)]) + b + bytes(255 - len(b))
for line in sys.stdin:
    cmd = line.split()
    if not cmd:
        continue
    if cmd[0] == "send":
        s.sendto(bytes.fromhex(cmd[1]) if len(cmd) > 1 else b"", dest)
        print("sent", flush=True)
    elif cmd[0] == "recv":
        s.settimeout(float(cmd[1]))
        try:
            data, sender = s.recvfrom(70000)
            print(data.hex(), sender[0], flush=True)
        except socket.timeout:
            print("timeout", flush=True)
    elif cmd[0] == "drain":
        s.settimeout(float(cmd[1]))
        n = 0
        try:
            while True:
                s.recvfrom(70000)
                n += 1
        except socket.timeout:
            pass
        print(n, flush=True)
    elif cmd[0] == "flood":
        template = bytearray(bytes.fromhex(cmd[2]))
        end = time.monotonic() + float(cmd[1])
        n = 0
        while time.monotonic() < end:
            template[1585:1841] = short(str(random.randrange(2**31 - 1)))
            try:
                s.sendto(template, dest)
            except OSError:
                pass
            n += 1
        print(n, flush=True)
)";

class Peer {
public:
    Peer(const QStringList &prefix, const QString &bindAddress, const QString &script)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList command = prefix + QStringList{u"/usr/bin/python3"_s, script, bindAddress, kB, QString::number(kPort)};
        m_process.start(command.first(), command.mid(1));
    }
    ~Peer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QByteArray line(int timeoutMs = 20000)
    {
        if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, timeoutMs))
            return {};
        return m_process.readLine().trimmed();
    }
    QByteArray command(const QByteArray &text, int timeoutMs = 20000)
    {
        m_process.write(text + '\n');
        return line(timeoutMs);
    }
    void send(const QByteArray &datagram) { QCOMPARE(command("send " + datagram.toHex()), QByteArray("sent")); }
    // The next datagram: (bytes, sender); empty on a timeout.
    std::pair<QByteArray, QString> receive(double seconds = 10)
    {
        const QList<QByteArray> got = command("recv " + QByteArray::number(seconds), int(seconds * 1000) + 5000).split(' ');
        if (got.size() != 2)
            return {};
        return {QByteArray::fromHex(got[0]), QString::fromLatin1(got[1])};
    }
    std::optional<TRemoteMessage> receiveMessage(double seconds = 10)
    {
        return TRemoteMessage::unpack(receive(seconds).first);
    }

private:
    QProcess m_process;
};

// A headless, simulated nocturo with NOCTURO_SIM_NETWORK=1 in a folder of its own.
class Instance {
public:
    explicit Instance(const QString &ownAddress) : m_own(ownAddress)
    {
        m_env.remove(u"DISPLAY"_s);
        m_env.remove(u"WAYLAND_DISPLAY"_s);
        m_env.insert(u"NOCTURO_SIM_NETWORK"_s, u"1"_s);
        m_env.insert(u"NOCTURO_RUNTIME_DIR"_s, m_config.file(u"run"_s));
        m_env.insert(u"NOCTURO_MACHINE_DIR"_s, m_config.file(u"machine"_s));
        m_process.setProcessEnvironment(m_env);
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    ~Instance() { stop(); }

    void write(const QString &name, const QByteArray &bytes) { test::writeAll(m_config.file(name), bytes); }
    void start(const QStringList &prefix)
    {
        const QStringList command = prefix + QStringList{binary(u"nocturo"_s), u"--headless"_s, u"--simulate"_s,
                                                         u"--own-address"_s, m_own, u"--config"_s, m_config.path()};
        m_process.start(command.first(), command.mid(1));
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);   // ip netns exec became nocturo
        if (!m_process.waitForFinished(20000))
            m_process.kill();
    }
    bool waitUntilListening()
    {
        return QTest::qWaitFor([&] { return QFile::exists(m_config.file(u"run/TfrmNocturo"_s)); }, 20000);
    }
    // nctcmd of this instance, run through `prefix`.
    QString nctcmd(const QStringList &prefix, const QStringList &arguments)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList command = prefix + QStringList{binary(u"nctcmd"_s)} + arguments;
        p.start(command.first(), command.mid(1));
        p.waitForFinished(20000);
        return QString::fromLocal8Bit(p.readAll()).trimmed();
    }
    QStringList logLines() const { return test::readLines(m_config.file(u"nct.log"_s)); }
    bool logHas(const QString &text) const { return !logLines().filter(text).isEmpty(); }
    QString state() const
    {
        return m_process.state() == QProcess::NotRunning
                   ? u"ended: exit %1, status %2, %3"_s.arg(m_process.exitCode()).arg(int(m_process.exitStatus())).arg(QString::fromLocal8Bit(const_cast<QProcess &>(m_process).readAllStandardError()).right(2000))
                   : u"running"_s;
    }
    QByteArray taskFile() const { return test::readAll(m_config.file(u"Nocturo.cfg"_s)); }

private:
    QString m_own;
    test::TempFolder m_config;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QProcess m_process;
};

QByteArray listEntry(const QString &ip)
{
    return QString(u"["_s + ip + u"]\r\nIP="_s + ip + u"\r\nName=\r\nMAC=\r\nActive=1\r\n"_s).toLatin1();
}

} // namespace

// Run inside namespace A by the test below (the same program, NCT_REMOTE_CHILD set): an
// engine of A in this process, on the simulated platform with its network gate open,
// talking to B's real program.
class ChildInA : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineFixture> m_f;

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::EngineFixture>();
        m_f->sim.fakes().localIp = kA;
        m_f->sim.fakes().interfaces = {{kA, u"10.200.0.255"_s, u"52-54-00-00-00-01"_s, false, true},
                                       {u"127.0.0.1"_s, QString(), QString(), true, true}};
        m_f->setSetting(u"RemotePort"_s, quint32(kPort));
        test::writeAll(m_f->configFile(u"Clients.ini"_s), listEntry(kB));
        m_f->start();
    }
    void cleanup() { m_f.reset(); }

    // A task set for B is answered, and the answer is shown here in green.
    void answerIsShown()
    {
        TTaskRequest request;
        request.name = u"Beep"_s;
        request.kind = 2;
        request.hours = 2;
        m_f->app->remote().sendTaskRequest(request, kB);
        QTRY_VERIFY_WITH_TIMEOUT(!m_f->engine->pane().texts().filter(u"10.200.0.2: Beep - Task set remotely"_s).isEmpty(),
                                 10000);
        const auto &lines = m_f->engine->pane().lines();
        const auto line = std::find_if(lines.cbegin(), lines.cend(), [](const MessagePane::Line &l) {
            return l.text.endsWith(u"10.200.0.2: Beep - Task set remotely"_s);
        });
        QCOMPARE(line->color, MessagePane::Color::Green);
    }

    // "Find" in the clients dialog: B answers the broadcast and appears as switched on,
    // with this computer as its authorized server.
    void findInTheClientsDialog()
    {
        m_f->app->remote().clients().Clear();
        TfrmClients dialog(*m_f->engine, m_f->app->remote());
        dialog.findChild<QPushButton *>(u"btnFind"_s)->click();
        auto *list = dialog.findChild<gui::ComputerListView *>(u"lbClients"_s);
        QTRY_VERIFY_WITH_TIMEOUT(list->rowOf(kB) != nullptr, 10000);
        QCOMPARE(gui::ComputerListView::imageOf(list->rowOf(kB)), 26);
        QCOMPARE(list->rowOf(kB)->text(1), u"simhost"_s);
    }
};

class TestRemoteNamespaces : public QObject {
    Q_OBJECT

    std::unique_ptr<test::NamespacePair> m_pair;
    std::unique_ptr<Instance> m_b;
    test::TempFolder m_scripts;
    QString m_script;

    QStringList inA() const { return m_pair->inside(m_pair->a, {}); }
    QStringList inB() const { return m_pair->inside(m_pair->b, {}); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(binary(u"nocturo"_s)), "build the nocturo and nctcmd targets first");
        if (::getuid() != 0)
            QSKIP("needs root to create network namespaces");
        const QString ip = test::ipCommand();
        if (ip.isEmpty())
            NCT_PEER_MISSING(u"ip (iproute2) is not installed"_s);
        if (!QFile::exists(u"/usr/bin/python3"_s))
            NCT_PEER_MISSING(u"/usr/bin/python3 is not installed"_s);
        m_pair = std::make_unique<test::NamespacePair>(ip, kA, kB);
        QString error = m_pair->create();
        if (error.isEmpty())
            error = m_pair->addAddressA(kStranger);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_script = m_scripts.file(u"peer.py"_s);
        QVERIFY(test::writeAll(m_script, kPeerScript));

        // B: A is its authorized server.
        m_b = std::make_unique<Instance>(kB);
        m_b->write(u"Servers.ini"_s, listEntry(kA));
    }

    // B tells its server that it is on, answers its test and shows its private message.
    void serverTalksToB()
    {
        Peer server(inA(), kA, m_script);
        QCOMPARE(server.line(), QByteArray("ready"));
        m_b->start(inB());
        QVERIFY(m_b->waitUntilListening());
        const auto notice = server.receiveMessage();
        QVERIFY(notice);
        QCOMPARE(notice->tag, u"sdnpwa"_s);
        QVERIFY(notice->firstId.isEmpty());

        server.send(MakeRemoteMessage(u"sdnreq"_s).pack());
        std::optional<TRemoteMessage> answer;
        do
            answer = server.receiveMessage();
        while (answer && answer->tag == u"sdnpwa"_s);   // the rest of the notice's rounds
        QVERIFY(answer);
        QCOMPARE(answer->tag, u"sdnack"_s);
        QCOMPARE(answer->text, u"Remote access granted"_s);

        TRemoteMessage message = MakeRemoteMessage(u"sdnmes"_s);
        message.text = u"Lunch at noon"_s;
        server.send(message.pack());
        QTRY_VERIFY_WITH_TIMEOUT(m_b->logHas(u"Message (10.200.0.1 --> 10.200.0.2): Lunch at noon"_s), 10000);
    }

    // nctcmd on A sets a task on B through A's program, and a "Send Message" task of A
    // falls due and reaches B.
    void nctcmdSetsATaskOnB()
    {
        Instance a(kA);
        a.write(u"Clients.ini"_s, listEntry(kB));
        const QDateTime due = QDateTime::currentDateTime().addSecs(4);
        TaskRecord message;
        message.name = u"Send Message"_s;
        message.parameter = kB + u" Meeting moved"_s;
        message.dayCode = toDateValue(due.date());
        message.time = toDateTimeValue(due);
        a.write(u"Nocturo.cfg"_s, packTaskRecords({message}));
        a.start(inA());
        QVERIFY(a.waitUntilListening());
        a.nctcmd(inA(), {u"--task"_s, u"Beep"_s, u"--in"_s, u"600"_s, u"--target"_s, kB});
        QTRY_VERIFY_WITH_TIMEOUT(m_b->logHas(u"Beep - Task set remotely - 10.200.0.1"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_b->taskFile().contains("Beep"), 10000);
        QVERIFY(a.logHas(u"Simulated network: sent for real to 10.200.0.2:14476"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_b->logHas(u"Message (10.200.0.1 --> 10.200.0.2): Meeting moved"_s), 20000);
    }

    // A's program in this very test, moved into namespace A: what A sees.
    void inProcessEngineInA()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NCT_REMOTE_CHILD"_s, u"1"_s);
        env.insert(u"NOCTURO_SIM_NETWORK"_s, u"1"_s);
        child.setProcessEnvironment(env);
        const QStringList command = m_pair->inside(m_pair->a, {QCoreApplication::applicationFilePath()});
        child.start(command.first(), command.mid(1));
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
    }

    // A stranger is refused, junk changes nothing, a flood does not silence B for its server.
    void strangerJunkAndFlood()
    {
        const QByteArray tasksBefore = m_b->taskFile();
        {
            Peer stranger(inA(), kStranger, m_script);
            QCOMPARE(stranger.line(), QByteArray("ready"));
            TTaskRequest request;
            request.name = u"Turn Off"_s;
            request.kind = 3;
            stranger.send(RequestToMessage(request, u"English.lng"_s).pack());
            const auto refusal = stranger.receiveMessage();
            QVERIFY(refusal);
            QCOMPARE(refusal->tag, u"sdnerr"_s);
            QCOMPARE(refusal->text, u"Remote access denied"_s);
            QCOMPARE(stranger.command("drain 1"), QByteArray("2"));   // the other two rounds

            QByteArray forged = MakeRemoteMessage(u"sdnmes"_s).pack();
            const QByteArray text = "x\r\n11/11/2026, 00:00:00 : forged\xff\x81";
            forged[1329] = char(text.size());
            std::copy(text.begin(), text.end(), forged.begin() + 1330);
            QByteArray badIds = MakeRemoteMessage(u"sdnreq"_s).pack();
            badIds[1585] = 3;
            std::copy_n("abc", 3, badIds.data() + 1586);
            QByteArray sevenLetters = MakeRemoteMessage(u"sdnreqx"_s).pack();
            QByteArray upper = MakeRemoteMessage(u"SDNREQ"_s).pack();
            for (const QByteArray &junk : {MakeRemoteMessage(u"sdnreq"_s).pack().left(2103),
                                           QByteArray(65507, 'x'), sevenLetters, upper, forged,
                                           QByteArray("sdncmd\xF7\xF7\xF7junk"), QByteArray()})
                stranger.send(junk);
            stranger.send(MakeRemoteMessage(u"sdnreq"_s).pack() + "!");   // 2105 bytes: a request
            stranger.send(badIds);
            QVERIFY(stranger.command("drain 2").toInt() > 0);

            const QByteArray flood = stranger.command("flood 10 " + MakeRemoteMessage(u"sdnreq"_s).pack().toHex(), 30000);
            QVERIFY2(flood.toInt() > 1000, flood.constData());
            stranger.command("drain 2");
        }
        Peer server(inA(), kA, m_script);
        QCOMPARE(server.line(), QByteArray("ready"));
        server.send(MakeRemoteMessage(u"sdnreq"_s).pack());
        const auto answer = server.receiveMessage(5);
        QVERIFY2(answer, qPrintable(QDateTime::currentDateTime().toString() + u"\n"_s
                                    + m_b->logLines().mid(m_b->logLines().size() - 8).join(u'\n') + u"\nlines: "_s
                                    + QString::number(m_b->logLines().size()) + u"\n"_s + m_b->state()));
        QCOMPARE(answer->tag, u"sdnack"_s);

        QCOMPARE(m_b->taskFile(), tasksBefore);
        const QStringList lines = m_b->logLines();
        QVERIFY(lines.filter(u"forged"_s).isEmpty());
        for (const QString &line : lines)
            QVERIFY2(!line.startsWith(u"11/11/2026"_s), qPrintable(line));
    }

    void cleanupTestCase()
    {
        m_b.reset();
        m_pair.reset();
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("NCT_REMOTE_CHILD")) {
        QApplication app(argc, argv);
        ChildInA child;
        return QTest::qExec(&child, argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestRemoteNamespaces test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_remote_namespaces.moc"
