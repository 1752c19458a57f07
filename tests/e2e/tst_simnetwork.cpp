// The simulated network gate with the real program: NOCTURO_SIM_NETWORK=1 lets a
// headless, simulated nocturo send for real only inside a namespace that this test makes
// (two namespaces joined by a veth pair, 10.200.0.1/24 and 10.200.0.2/24, no default
// route). In the computer's own namespace the same program says it ignores the variable
// and only records its sends. A "Wake On LAN" task in the task list file, due a few
// seconds after the start, is the datagram.

#include "NamespacePair.h"
#include "TestSupport.h"
#include "core/TaskRecord.h"
#include "util/FixedFormat.h"

#include <QDateTime>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString kSenderAddress = u"10.200.0.1"_s;
const QString kReceiverAddress = u"10.200.0.2"_s;
constexpr quint16 kWakeOnLanPort = 2050;   // the program's default
const QByteArray kMac = QByteArray::fromHex("001122334455");

QString binary(const QString &name)
{
    return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/"_s + name;
}

// What a wake-on-LAN datagram for kMac holds.
QByteArray wakeOnLanBytes()
{
    QByteArray d = kMac + QByteArray(1, '\0') + QByteArray(1, char(116)) + QByteArray(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        d += kMac;
    return d + QByteArray(6, '\0');
}

// A headless, simulated nocturo with NOCTURO_SIM_NETWORK=1 in a folder of its own,
// optionally started through a prefix (ip netns exec …); ended by a signal.
class Instance {
public:
    Instance()
    {
        m_env.remove(u"DISPLAY"_s);
        m_env.remove(u"WAYLAND_DISPLAY"_s);
        m_env.insert(u"NOCTURO_SIM_NETWORK"_s, u"1"_s);
        m_env.insert(u"NOCTURO_RUNTIME_DIR"_s, m_config.file(u"run"_s));
        m_env.insert(u"NOCTURO_MACHINE_DIR"_s, m_config.file(u"machine"_s));
        m_process.setProcessEnvironment(m_env);
    }

    // A wake-on-LAN task for kMac at `address`, due a few seconds from now.
    bool addWakeOnLan(const QString &address)
    {
        const QDateTime due = QDateTime::currentDateTime().addSecs(5);
        nct::TaskRecord task;
        task.name = u"Wake On LAN"_s;
        task.parameter = QString::fromLatin1(kMac.toHex()) + u"*"_s + address;
        task.dayCode = nct::toDateValue(due.date());
        task.time = nct::toDateTimeValue(due);
        return nct::test::writeAll(m_config.file(u"Nocturo.cfg"_s), nct::packTaskRecords({task}));
    }

    void start(const QStringList &prefix = {})
    {
        const QStringList command = prefix + QStringList{binary(u"nocturo"_s), u"--headless"_s, u"--simulate"_s,
                                                         u"--config"_s, m_config.path()};
        m_process.start(command.first(), command.mid(1));
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    ~Instance()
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
    QStringList logLines() const { return nct::test::readLines(m_config.file(u"nct.log"_s)); }
    // The log line ending in `text`, or -1.
    qsizetype logLine(const QString &text) const
    {
        const QStringList lines = logLines();
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].endsWith(u" - "_s + text))
                return i;
        return -1;
    }

private:
    nct::test::TempFolder m_config;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QProcess m_process;
};
} // namespace

class TestSimNetwork : public QObject {
    Q_OBJECT

    static constexpr auto kOpenNote = "Simulated network: real sends inside this test namespace";
    static constexpr auto kIgnoredNote = "Simulated network: NOCTURO_SIM_NETWORK ignored: ";

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(binary(u"nocturo"_s)), "build the nocturo and nctcmd targets first"); }

    // In the test's namespace the gate opens (said once at start, after the log is open)
    // and the datagram reaches the other namespace from our address there.
    void sendsForRealInsideATestNamespace()
    {
        if (::getuid() != 0)
            QSKIP("needs root to create network namespaces");
        const QString ip = nct::test::ipCommand();
        if (ip.isEmpty())
            NCT_PEER_MISSING(u"ip (iproute2) is not installed"_s);
        if (!QFile::exists(u"/usr/bin/python3"_s))
            NCT_PEER_MISSING(u"/usr/bin/python3 is not installed"_s);
        nct::test::NamespacePair pair(ip, kSenderAddress, kReceiverAddress);
        const QString error = pair.create();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // One datagram, printed as hex with its sender; bounded by a timeout.
        QProcess receiver;
        receiver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList command = pair.inside(pair.b, {u"/usr/bin/python3"_s, u"-c"_s, uR"(
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("%1", %2))
print("ready", flush=True)
s.settimeout(30)
data, sender = s.recvfrom(2048)
print(data.hex(), sender[0], flush=True)
)"_s.arg(kReceiverAddress).arg(kWakeOnLanPort)});
        receiver.start(command.first(), command.mid(1));
        QVERIFY(QTest::qWaitFor([&] { return receiver.canReadLine() || receiver.state() == QProcess::NotRunning; }, 15000));
        QCOMPARE(receiver.readLine().trimmed(), QByteArray("ready"));

        Instance sender;
        QVERIFY(sender.addWakeOnLan(kReceiverAddress));
        sender.start(pair.inside(pair.a, {}));
        QVERIFY(sender.waitUntilListening());
        const qsizetype note = sender.logLine(QLatin1String(kOpenNote) + u" (no default route, only loopback and veth interfaces)"_s);
        QVERIFY2(note >= 0, qPrintable(sender.logLines().join(u'\n')));
        QVERIFY(note < sender.logLine(u"Start"_s));

        QVERIFY(receiver.waitForFinished(30000));
        const QList<QByteArray> got = receiver.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(got.size(), 2);
        QCOMPARE(QByteArray::fromHex(got[0]), wakeOnLanBytes());
        QCOMPARE(QString::fromLatin1(got[1]), kSenderAddress);
        QTRY_VERIFY(sender.logLine(u"Simulated network: sent for real to %1:%2"_s.arg(kReceiverAddress).arg(kWakeOnLanPort)) >= 0);
    }

    // In the computer's own namespace the variable is ignored, with its reason in the log,
    // and a send to another address is only recorded. The address is one of this
    // computer's own (not loopback), so that even a wrong send would never leave it.
    void ignoredInTheComputersOwnNamespace()
    {
        const QList<QHostAddress> all = QNetworkInterface::allAddresses();
        const auto own = std::find_if(all.cbegin(), all.cend(), [](const QHostAddress &a) {
            return a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback();
        });
        if (own == all.cend())
            QSKIP("this computer has no address but loopback");
        QUdpSocket receiver;
        QVERIFY2(receiver.bind(*own, kWakeOnLanPort), qPrintable(receiver.errorString()));

        Instance program;
        QVERIFY(program.addWakeOnLan(own->toString()));
        program.start();
        QVERIFY(program.waitUntilListening());
        const QStringList lines = program.logLines();
        const auto ignored = std::find_if(lines.cbegin(), lines.cend(), [](const QString &l) {
            return l.contains(QLatin1String(" - ") + QLatin1String(kIgnoredNote));
        });
        QVERIFY2(ignored != lines.cend(), qPrintable(lines.join(u'\n')));
        QVERIFY(ignored - lines.cbegin() < program.logLine(u"Start"_s));
        QVERIFY(lines.filter(QLatin1String(kOpenNote)).isEmpty());

        const QString recorded = u"Simulated: sendDatagram(%1, %2, 116)"_s.arg(own->toString()).arg(kWakeOnLanPort);
        QTRY_COMPARE_WITH_TIMEOUT(program.logLines().filter(recorded).size(), 2, 20000);
        QVERIFY(program.logLines().filter(u"sent for real"_s).isEmpty());
        QTest::qWait(200);
        QVERIFY(!receiver.hasPendingDatagrams());
    }
};

QTEST_GUILESS_MAIN(TestSimNetwork)
#include "tst_simnetwork.moc"
