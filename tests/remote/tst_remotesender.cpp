// What leaves this computer: the sender's rounds as real loopback datagrams (receivers
// on 127.0.0.2 … 127.0.0.4), the order and spacing of rounds, empty and refused
// addresses, the old format's pause between the members of a group, and the notice
// before sleep that must be out before the announcement returns.

#include "EngineFixture.h"
#include "actions/TaskActions.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteMessage.h"
#include "remote/RemoteSender.h"
#include "util/Log.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// A receiver on one loopback address; each datagram with the time it was read.
struct Receiver {
    QUdpSocket socket;
    QList<QByteArray> data;
    QList<qint64> at;
    bool bind(const QString &address, quint16 port) { return socket.bind(QHostAddress(address), port); }
    void take(const QElapsedTimer &clock)
    {
        while (socket.hasPendingDatagrams()) {
            data << socket.receiveDatagram().data();
            at << clock.elapsed();
        }
    }
};

quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(u"127.0.0.2"_s), 0);
    return probe.localPort();
}

} // namespace

class TestRemoteSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundsGoToEveryAddressInOrder()
    {
        platform::SimPlatform sim;
        const Log log;
        RemoteSender sender(sim, log);
        const quint16 port = freePort();
        Receiver r[3];
        const QStringList hosts{u"127.0.0.2"_s, u"127.0.0.3"_s, u"127.0.0.4"_s};
        for (int i = 0; i < 3; ++i)
            QVERIFY(r[i].bind(hosts[i], port));
        QElapsedTimer clock;
        clock.start();
        const QByteArray message = MakeRemoteMessage(u"sdncmd"_s).pack();
        QVERIFY(sender.send(message, hosts.join(u';'), port, 3, RemoteSender::Kind::Request));
        QVERIFY(sender.waitUntilSent(5000));
        QTRY_COMPARE(sim.datagrams().size(), 9);
        // Round by round, each in the list's order; every copy the same bytes.
        QStringList order;
        for (const auto &d : sim.datagrams()) {
            order << d.host;
            QCOMPARE(d.data, message);
            QVERIFY(d.sent);
        }
        QCOMPARE(order, hosts + hosts + hosts);
        for (Receiver &x : r) {
            QTRY_VERIFY((x.take(clock), x.data.size() == 3));
        }
        QCOMPARE(sender.datagramsOut(), quint64(9));
    }

    void roundsAreSpacedButJobsGoSideBySide()
    {
        platform::SimPlatform sim;
        const Log log;
        RemoteSender sender(sim, log);
        const quint16 port = freePort();
        Receiver a, b;
        QVERIFY(a.bind(u"127.0.0.2"_s, port));
        QVERIFY(b.bind(u"127.0.0.3"_s, port));
        QElapsedTimer clock;
        clock.start();
        // A long job to one computer does not hold back a reply to another.
        QVERIFY(sender.send("long", u"127.0.0.2"_s, port, 40, RemoteSender::Kind::Request));
        QVERIFY(sender.send("reply", u"127.0.0.3"_s, port, 1, RemoteSender::Kind::Reply));
        QVERIFY(sender.waitUntilSent(5000));
        // Each round waits 5 ms after the one before.
        QVERIFY2(clock.elapsed() >= 40 * RemoteSender::kRoundPauseMs, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY((a.take(clock), a.data.size() == 40));
        QTRY_VERIFY((b.take(clock), b.data.size() == 1));
        QTRY_COMPARE(sim.datagrams().size(), 41);
        int replyAt = -1;
        for (int i = 0; i < sim.datagrams().size(); ++i)
            if (sim.datagrams()[i].data == "reply")
                replyAt = i;
        QVERIFY2(replyAt >= 0 && replyAt < 5, qPrintable(QString::number(replyAt)));
    }

    void nothingForPortZeroAndEmptiesAreSkipped()
    {
        platform::SimPlatform sim;
        const Log log;
        RemoteSender sender(sim, log);
        QVERIFY(!sender.send("x", u"127.0.0.2"_s, 0, 3, RemoteSender::Kind::Request));
        QVERIFY(!sender.send("x", u"127.0.0.2"_s, 14476, 0, RemoteSender::Kind::Request));
        const quint16 port = freePort();
        Receiver a, b;
        QVERIFY(a.bind(u"127.0.0.2"_s, port));
        QVERIFY(b.bind(u"127.0.0.3"_s, port));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(sender.send("x", u"127.0.0.2;;127.0.0.3;"_s, port, 1, RemoteSender::Kind::Request));
        QVERIFY(sender.waitUntilSent(5000));
        QTRY_VERIFY((a.take(clock), b.take(clock), a.data.size() == 1 && b.data.size() == 1));
        QTRY_COMPARE(sim.datagrams().size(), 4);   // the empties fail and are recorded as failed
        QCOMPARE(std::count_if(sim.datagrams().cbegin(), sim.datagrams().cend(), [](const auto &d) { return d.sent; }), 2);
    }

    // The old format pauses 100 ms before each send, so the members of a group hear
    // a private message one after the other.
    void oldFormatPausesBetweenMembers()
    {
        test::EngineFixture f;
        const quint16 port = freePort();
        f.setSetting(u"RemotePort"_s, port);
        f.setSetting(u"REProtocol"_s, u"0"_s);
        test::writeAll(f.configFile(u"Clients.ini"_s), "[127.0.0.2]\r\nIP=127.0.0.2\r\nActive=1\r\n"
                                                        "[127.0.0.3]\r\nIP=127.0.0.3\r\nActive=1\r\n");
        test::writeAll(f.configFile(u"Groups.xml"_s), "<Groups><Lab><IP-127.0.0.2/><IP-127.0.0.3/></Lab></Groups>");
        // The receivers hold the port before the program listens on it (it then logs
        // that it cannot, which does not matter here).
        Receiver a, b;
        QVERIFY(a.bind(u"127.0.0.2"_s, port));
        QVERIFY(b.bind(u"127.0.0.3"_s, port));
        f.start();
        QElapsedTimer clock;
        clock.start();
        f.app->taskActions().perform(u"Send Message"_s, u"Lab hello"_s);
        const qint64 took = clock.elapsed();
        a.take(clock);
        b.take(clock);
        QCOMPARE(a.data, QList<QByteArray>{"sdnmeshello"});
        QCOMPARE(b.data, QList<QByteArray>{"sdnmeshello"});
        QVERIFY2(took >= 200, qPrintable(QString::number(took)));
    }

    // Going to sleep: both rounds of "sdnpwd" are out when the notice returns.
    void sleepNoticeIsOutBeforeReturning()
    {
        test::EngineFixture f;
        const quint16 port = freePort();
        f.setSetting(u"RemotePort"_s, port);
        test::writeAll(f.configFile(u"Servers.ini"_s), "[127.0.0.2]\r\nIP=127.0.0.2\r\nActive=1\r\n");
        Receiver a;
        QVERIFY(a.bind(u"127.0.0.2"_s, port));
        f.start();
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY((a.take(clock), a.data.size() == 3));   // the start's "sdnpwa"
        f.app->remote().sendPowerNotice(false);
        a.take(clock);   // on loopback a datagram is in the receiver's queue when the send returns
        QCOMPARE(a.data.size(), 5);
        QCOMPARE(TRemoteMessage::unpack(a.data.last())->tag, u"sdnpwd"_s);
    }
};

QTEST_GUILESS_MAIN(TestRemoteSender)
#include "tst_remotesender.moc"
