// The gate that lets a simulated instance send datagrams for real: judged on made-up
// /proc trees and interface lists (the namespace links, the route tables), and on this
// process's own interfaces. Two real namespaces are tested in tests/e2e/tst_simnetwork.

#include "TestSupport.h"
#include "platform/sim/SimNetworkGate.h"
#include "platform/sim/SimPlatform.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(nct::platform::NetworkInterface)

using namespace nct;
using namespace nct::platform;
using namespace Qt::StringLiterals;

namespace {
const QByteArray kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A test namespace: only the veth's own subnet.
const QByteArray kSubnetRoute = kRouteHeader + "va\t0000C80A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
// A computer on a network: the default route through eth0.
const QByteArray kDefaultRoute = kRouteHeader
    + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
      "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
// The kernel's own "unreachable" ::/0 on lo, which every fresh namespace has, and ::1.
const QByteArray kIpv6Reject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n"
    "00000000000000000000000000000001 80 00000000000000000000000000000000 00 00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n";
const QByteArray kIpv6Default = kIpv6Reject
    + "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
const QByteArray kAbsent;   // a null array: the file does not exist

const QList<NetworkInterface> kTestInterfaces{{u"lo"_s, NetworkInterface::Loopback, {}},
                                              {u"va"_s, NetworkInterface::Veth, u"veth"_s}};
} // namespace

class TestSimNetworkGate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void judge_data()
    {
        QTest::addColumn<QString>("hostNamespace");   // PID 1's link; empty: unreadable
        QTest::addColumn<QByteArray>("routes");
        QTest::addColumn<QByteArray>("ipv6Routes");
        QTest::addColumn<QList<NetworkInterface>>("interfaces");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("reason");

        const QList<NetworkInterface> withEth0 = kTestInterfaces + QList<NetworkInterface>{{u"eth0"_s, NetworkInterface::Other, u"virtio_net"_s}};
        QTest::newRow("PID 1 seen, the same namespace")
            << u"net:[100]"_s << kSubnetRoute << kIpv6Reject << kTestInterfaces << false << u"this is the host's network namespace"_s;
        QTest::newRow("PID 1 seen, another namespace")
            << u"net:[1]"_s << kDefaultRoute << kIpv6Default << withEth0 << true << u"it differs from the host's"_s;
        QTest::newRow("PID 1 unseen, a test namespace")
            << QString() << kSubnetRoute << kIpv6Reject << kTestInterfaces << true << u"no default route, only loopback and veth interfaces"_s;
        QTest::newRow("PID 1 unseen, IPv6 off")
            << QString() << kSubnetRoute << kAbsent << kTestInterfaces << true << u"no default route"_s;
        QTest::newRow("PID 1 unseen, IPv4 default route")
            << QString() << kDefaultRoute << kIpv6Reject << kTestInterfaces << false << u"has a default route through eth0"_s;
        QTest::newRow("PID 1 unseen, IPv6 default route")
            << QString() << kSubnetRoute << kIpv6Default << kTestInterfaces << false << u"has a default route through eth0"_s;
        QTest::newRow("PID 1 unseen, an interface that is no veth")
            << QString() << kSubnetRoute << kIpv6Reject
            << (kTestInterfaces + QList<NetworkInterface>{{u"mv0"_s, NetworkInterface::Other, u"macvlan"_s}}) << false
            << u"interface mv0 (macvlan) is neither loopback nor veth"_s;
        QTest::newRow("PID 1 unseen, no route table")
            << QString() << kAbsent << kIpv6Reject << kTestInterfaces << false << u"the routes cannot be read"_s;
    }
    void judge()
    {
        QFETCH(QString, hostNamespace);
        QFETCH(QByteArray, routes);
        QFETCH(QByteArray, ipv6Routes);
        QFETCH(QList<NetworkInterface>, interfaces);
        QFETCH(bool, open);
        QFETCH(QString, reason);

        test::TempFolder proc;
        QDir root(proc.path());
        QVERIFY(root.mkpath(u"self/ns"_s) && root.mkpath(u"1/ns"_s) && root.mkpath(u"net"_s));
        QVERIFY(QFile::link(u"net:[100]"_s, proc.file(u"self/ns/net"_s)));
        if (!hostNamespace.isEmpty())
            QVERIFY(QFile::link(hostNamespace, proc.file(u"1/ns/net"_s)));
        if (!routes.isNull())
            QVERIFY(test::writeAll(proc.file(u"net/route"_s), routes));
        if (!ipv6Routes.isNull())
            QVERIFY(test::writeAll(proc.file(u"net/ipv6_route"_s), ipv6Routes));

        const SimNetworkGate gate = judgeNetworkNamespace({proc.path(), [&] { return interfaces; }});
        QCOMPARE(gate.open, open);
        QVERIFY2(gate.reason.contains(reason), qPrintable(gate.reason));
    }

    // The kernel's answer for this process: its loopback interface is one.
    void interfacesOfThisNamespace()
    {
        const QList<NetworkInterface> all = namespaceInterfaces();
        const auto lo = std::find_if(all.cbegin(), all.cend(), [](const auto &i) { return i.name == u"lo"_s; });
        QVERIFY(lo != all.cend());
        QCOMPARE(lo->kind, NetworkInterface::Loopback);
    }

    // Without the variable nothing is judged and nothing is said; a shut gate keeps a
    // send to another computer in the record and says why at start.
    void simulatedPlatform()
    {
        qunsetenv("NOCTURO_SIM_NETWORK");
        QVERIFY(SimPlatform().startNotes().isEmpty());

        qputenv("NOCTURO_SIM_NETWORK", "1");
        if (judgeNetworkNamespace().open)
            QSKIP("this process runs in a private test namespace: the gate is open here");
        SimPlatform sim;
        const QStringList notes = sim.startNotes();
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().startsWith(u"Simulated network: NOCTURO_SIM_NETWORK ignored: "_s), qPrintable(notes.first()));
        QVERIFY(sim.network().sendDatagram("x", u"10.200.0.2"_s, 9));
        QCOMPARE(sim.datagrams().size(), 1);
        QVERIFY(!sim.datagrams().first().sent);
        qunsetenv("NOCTURO_SIM_NETWORK");
    }
};

QTEST_GUILESS_MAIN(TestSimNetworkGate)
#include "tst_simnetworkgate.moc"
