/*
 * Checks the Wake-on-LAN packet that wakeOnLanDatagram builds from a MAC text, and how
 * sendWakeOnLan sends it through the simulated platform's network. The local helper builds the
 * expected bytes. Each send test creates its own SimPlatform and then reads that platform's call
 * texts and datagram records. One test also binds a real UDP socket on loopback, to see that both
 * copies arrive.
 */
#include "actions/WakeOnLan.h"

#include "platform/sim/SimPlatform.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Layout the code expects: the 6 MAC bytes, a zero byte, a byte of 116, six 0xFF bytes, the MAC 16
// times, then six zero bytes. That adds up to 6+1+1+6+96+6 = 116, the same value the length byte
// holds.
QByteArray expectedDatagram(const QByteArray &mac)
{
    QByteArray d = mac + QByteArray(1, '\0') + QByteArray(1, char(116)) + QByteArray(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        d += mac;
    return d + QByteArray(6, '\0');
}
} // namespace

class TestWakeOnLan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The simulation must never put a datagram on a real network here.
    void initTestCase() { qunsetenv("NOCTURO_SIM_NETWORK"); }
    void datagram_data();
    void datagram();
    void sendsTwiceOverLoopback();
    void shortMacSendsNothing();
    void emptyAddressIsBroadcast();
    void stopsAtFirstFailure();
};

void TestWakeOnLan::datagram_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QByteArray>("macBytes");
    QTest::newRow("upper") << u"0011AABBCCFF"_s << QByteArray::fromHex("0011AABBCCFF");
    QTest::newRow("lower") << u"0a1b2c3d4e5f"_s << QByteArray::fromHex("0A1B2C3D4E5F");
    // Reading stops after 12 characters, so "99" is dropped. Each character that is not hex reads
    // as a 0 nibble, so 'X' gives F0 and 'Z' gives 00. For "00:11:AA:BB:CC:DD", the first 12
    // characters are "00:11:AA:BB:", and with each ':' as 0 that gives 000110AA0BB0.
    QTest::newRow("only 12 characters read") << u"0011AABBCCFF99"_s << QByteArray::fromHex("0011AABBCCFF");
    QTest::newRow("last not hex") << u"0011AABBCCFX"_s << QByteArray::fromHex("0011AABBCCF0");
    QTest::newRow("first not hex") << u"Z011AABBCCFF"_s << QByteArray::fromHex("0011AABBCCFF");
    QTest::newRow("separators count as 0") << u"00:11:AA:BB:CC:DD"_s << QByteArray::fromHex("000110AA0BB0");
}

void TestWakeOnLan::datagram()
{
    QFETCH(QString, mac);
    QFETCH(QByteArray, macBytes);
    const auto d = wakeOnLanDatagram(mac);
    QVERIFY(d);
    QCOMPARE(d->size(), 116);
    QCOMPARE(*d, expectedDatagram(macBytes));
}

void TestWakeOnLan::sendsTwiceOverLoopback()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    platform::SimPlatform sim;
    QElapsedTimer timer;
    timer.start();
    // The address is padded with spaces to show it is trimmed before use. The elapsed check needs
    // at least 10 ms between the start and the return, which covers both sends.
    QVERIFY(sendWakeOnLan(sim.network(), u"0011AABBCCFX"_s, u"  127.0.0.1 "_s, receiver.localPort()));
    QVERIFY(timer.elapsed() >= 10);

    const QByteArray expected = expectedDatagram(QByteArray::fromHex("0011AABBCCF0"));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(receiver.hasPendingDatagrams() || receiver.waitForReadyRead(2000));
        const QNetworkDatagram received = receiver.receiveDatagram();
        QCOMPARE(received.data(), expected);
        // Byte 5 is the last MAC byte, F0 here. Its low nibble has to be 0 because the 'X' was
        // read as 0.
        QCOMPARE(static_cast<quint8>(received.data().at(5)) & 0x0F, 0);
    }
    // Exactly two copies must arrive; a third within 100 ms fails the test.
    QVERIFY(!receiver.hasPendingDatagrams() && !receiver.waitForReadyRead(100));

    QCOMPARE(sim.datagrams().size(), 2);
    for (const auto &d : sim.datagrams()) {
        QCOMPARE(d.host, u"127.0.0.1"_s);
        QVERIFY(d.sent);
    }
}

void TestWakeOnLan::shortMacSendsNothing()
{
    // An 11-character MAC yields no datagram, and so does an empty one. The send then fails before
    // the platform is called at all.
    QVERIFY(!wakeOnLanDatagram(u"0011AABBCCF"_s));
    QVERIFY(!wakeOnLanDatagram(QString()));
    platform::SimPlatform sim;
    QVERIFY(!sendWakeOnLan(sim.network(), u"0011AABBCCF"_s, u"127.0.0.1"_s, 9));
    QVERIFY(sim.calls().isEmpty());
    QVERIFY(sim.datagrams().isEmpty());
}

void TestWakeOnLan::emptyAddressIsBroadcast()
{
    platform::SimPlatform sim;
    // An address made only of spaces goes out as 255.255.255.255. The sim's record keeps an empty
    // host and sent == false for it, unlike the loopback case above.
    QVERIFY(sendWakeOnLan(sim.network(), u"0011AABBCCFF"_s, u"   "_s, 9));
    QCOMPARE(sim.callTexts(), (QStringList{u"sendDatagram(255.255.255.255, 9, 116)"_s,
                                           u"sendDatagram(255.255.255.255, 9, 116)"_s}));
    QCOMPARE(sim.datagrams().size(), 2);
    for (const auto &d : sim.datagrams()) {
        QVERIFY(d.host.isEmpty());
        QVERIFY(!d.sent);
    }
}

void TestWakeOnLan::stopsAtFirstFailure()
{
    platform::SimPlatform sim;
    sim.setResult(u"sendDatagram"_s, false);
    // When the first send fails, sendWakeOnLan returns false and makes no second call.
    QVERIFY(!sendWakeOnLan(sim.network(), u"0011AABBCCFF"_s, u"127.0.0.1"_s, 9));
    QCOMPARE(sim.calls().size(), 1);
    QVERIFY(sim.datagrams().isEmpty() || !sim.datagrams().first().sent);
}

QTEST_GUILESS_MAIN(TestWakeOnLan)
#include "tst_wakeonlan.moc"
