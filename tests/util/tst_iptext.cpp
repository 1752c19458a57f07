#include "util/IpText.h"

#include <QStringList>
#include <QTest>

#include <algorithm>

using namespace nct;
using namespace Qt::StringLiterals;

class TestIpText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validity_data();
    void validity();
    void normalForm_data();
    void normalForm();
    void parts_data();
    void parts();
    void sortsByNumericParts();
    void networkParts();
    void lastPart_data();
    void lastPart();
};

void TestIpText::validity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << u"192.168.1.20"_s << true;
    QTest::newRow("leading zeros") << u"010.001.002.003"_s << true;
    QTest::newRow("upper bounds") << u"255.255.255.255"_s << true;
    QTest::newRow("some zero parts") << u"0.0.0.1"_s << true;
    QTest::newRow("blanks around") << u"  10.0.0.1 "_s << true;
    // All-zero is refused however it is written, while any single part may be 0.
    QTest::newRow("all zero") << u"0.0.0.0"_s << false;
    QTest::newRow("all zero, leading zeros") << u"000.00.0.000"_s << false;
    QTest::newRow("part above 255") << u"10.0.256.1"_s << false;
    QTest::newRow("first part above 255") << u"300.1.1.1"_s << false;
    QTest::newRow("two dots") << u"10.0.1"_s << false;
    QTest::newRow("four dots") << u"10.0.0.1.5"_s << false;
    QTest::newRow("empty part") << u"10..0.1"_s << false;
    QTest::newRow("trailing dot") << u"10.0.0."_s << false;
    QTest::newRow("negative part") << u"10.-1.0.1"_s << false;
    QTest::newRow("plus sign") << u"10.+1.0.1"_s << false;
    QTest::newRow("inner blank") << u"10. 1.0.1"_s << false;
    QTest::newRow("letters") << u"10.a.0.1"_s << false;
    QTest::newRow("hex part") << u"10.0x1.0.1"_s << false;
    // A part too large for an int is refused like any part above 255.
    QTest::newRow("overflowing part") << u"10.99999999999.0.1"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("host name") << u"localhost"_s << false;
}

void TestIpText::validity()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isValidIpText(text), valid);
}

void TestIpText::normalForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal");
    QTest::newRow("leading zeros") << u"010.001.002.003"_s << u"10.1.2.3"_s;
    QTest::newRow("zero parts") << u"000.0.00.7"_s << u"0.0.0.7"_s;
    QTest::newRow("already normal") << u"192.168.1.20"_s << u"192.168.1.20"_s;
    // A part that cannot be read as a non-negative number becomes '000' instead of failing the
    // whole text. Readable parts are normalized even above 255 or when there are fewer than four
    // parts.
    QTest::newRow("unconvertible part") << u"10.x.2.3"_s << u"10.000.2.3"_s;
    QTest::newRow("empty part") << u"10..2.3"_s << u"10.000.2.3"_s;
    QTest::newRow("negative part") << u"10.-1.2.3"_s << u"10.000.2.3"_s;
    QTest::newRow("part above 255 still converts") << u"10.0300.2.3"_s << u"10.300.2.3"_s;
    QTest::newRow("network part only") << u"010.001.002"_s << u"10.1.2"_s;
    QTest::newRow("blanks around") << u" 01.2.3.4 "_s << u"1.2.3.4"_s;
    QTest::newRow("empty stays empty") << QString() << QString();
}

void TestIpText::normalForm()
{
    QFETCH(QString, text);
    QFETCH(QString, normal);
    QCOMPARE(normalIpText(text), normal);
}

void TestIpText::parts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("parts");
    // In every row the result has four entries, with −1 for each missing or unreadable part.
    QTest::newRow("plain") << u"192.168.001.20"_s << QList<int>{192, 168, 1, 20};
    QTest::newRow("bad part") << u"192.x.1.20"_s << QList<int>{192, -1, 1, 20};
    QTest::newRow("missing parts") << u"10.2"_s << QList<int>{10, 2, -1, -1};
    // With five parts the first three come through and the fourth is −1.
    QTest::newRow("extra part spoils the last") << u"1.2.3.4.5"_s << QList<int>{1, 2, 3, -1};
    QTest::newRow("empty") << QString() << QList<int>{-1, -1, -1, -1};
}

void TestIpText::parts()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, parts);
    const auto p = ipTextParts(text);
    QCOMPARE(QList<int>(p.begin(), p.end()), parts);
}

void TestIpText::sortsByNumericParts()
{
    QStringList list{u"10.0.0.10"_s, u"9.255.255.255"_s, u"10.0.0.9"_s,
                     u"10.0.0.010"_s, u"bad"_s, u"10.0.1.1"_s};
    std::stable_sort(list.begin(), list.end(), ipTextLessThan);
    const QStringList expected{u"bad"_s, u"9.255.255.255"_s, u"10.0.0.9"_s,
                               u"10.0.0.10"_s, u"10.0.0.010"_s, u"10.0.1.1"_s};
    QCOMPARE(list, expected);
    QCOMPARE(compareIpTexts(u"10.0.0.10"_s, u"10.0.0.010"_s), 0);
    QVERIFY(compareIpTexts(u"10.0.0.10"_s, u"10.0.0.9"_s) > 0);
}

void TestIpText::networkParts()
{
    // The network part is everything before the last dot. A trailing dot gives the same result,
    // and text without a dot gives an empty string.
    QCOMPARE(ipNetworkPart(u"192.168.1.20"_s), u"192.168.1"_s);
    QCOMPARE(ipNetworkPart(u"192.168.1."_s), u"192.168.1"_s);
    QCOMPARE(ipNetworkPart(u"nodots"_s), QString());

    QVERIFY(sameIpNetwork(u"192.168.1.20"_s, u"192.168.1.7"_s));
    // Leading zeros do not split one network in two.
    QVERIFY(sameIpNetwork(u"192.168.001.20"_s, u"192.168.1.7"_s));
    QVERIFY(!sameIpNetwork(u"192.168.1.20"_s, u"192.168.2.20"_s));
    // Names without dots are not treated as one network.
    QVERIFY(!sameIpNetwork(u"host1"_s, u"host2"_s));
}

void TestIpText::lastPart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("last");
    QTest::newRow("plain") << u"192.168.1.20"_s << 20;
    QTest::newRow("leading zeros") << u"192.168.1.007"_s << 7;
    QTest::newRow("zero") << u"192.168.1.0"_s << 0;
    // Anything but a non-negative number after the last dot gives −1, the same as for empty text.
    QTest::newRow("not a number") << u"192.168.1.x"_s << -1;
    QTest::newRow("empty after dot") << u"192.168.1."_s << -1;
    QTest::newRow("negative") << u"192.168.1.-5"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestIpText::lastPart()
{
    QFETCH(QString, text);
    QFETCH(int, last);
    QCOMPARE(ipLastPart(text), last);
}

QTEST_GUILESS_MAIN(TestIpText)
#include "tst_iptext.moc"
