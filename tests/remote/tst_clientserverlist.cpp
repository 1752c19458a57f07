/*
 * Checks the behaviour expected of TClientServerList, a list of computers keyed by address. The
 * tests cover Add replacing in place, lookups where the first and the last duplicate differ,
 * indices outside the list, numeric sorting and joining, reading and writing INI files, and
 * control-character stripping. A randomized run compares every lookup with a scanning model. The
 * helpers listOf and entriesOf turn "ip:name" texts into a list and back, so each check can
 * compare whole lists, order included.
 */
#include "remote/ClientServerList.h"
#include "util/IpText.h"

#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// The third field is the MAC, left empty here. Active defaults to true, so items made with this
// helper save as Active=1.
TClientServerItem item(const QString &ip, const QString &name = {}, bool active = true)
{
    return TClientServerItem{ip, name, {}, active};
}

// A list built from "ip:name" texts.
TClientServerList listOf(const QStringList &entries)
{
    TClientServerList list;
    for (const QString &entry : entries) {
        // An entry without a colon gets an empty name from value(1), which the join rows rely on.
        // An address that itself holds a colon would be cut at it.
        const QStringList parts = entry.split(u':');
        // Goes through Add, so two entries with the same address collapse into one;
        // listWithDuplicates needs Replace for that reason.
        list.Add(item(parts.value(0), parts.value(1)));
    }
    return list;
}

QStringList entriesOf(const TClientServerList &list)
{
    QStringList out;
    // Yields "ip:name" texts in list order, so a comparison also catches items that have moved.
    for (qsizetype i = 0; i < list.Count(); ++i)
        out.append(list.Items(i)->IP + u':' + list.Items(i)->Name);
    return out;
}

// The list a.1, b.2, a.3 with two entries of the same address, which only Replace can make.
TClientServerList listWithDuplicates()
{
    TClientServerList list = listOf({u"10.0.0.1:first"_s, u"10.0.0.2:other"_s, u"10.0.0.3:last"_s});
    list.Replace(2, item(u"10.0.0.1"_s, u"last"_s));
    return list;
}

} // namespace

class TestClientServerList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addReplacesInPlaceOrAppends_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        const QStringList three{u"10.0.0.1:A"_s, u"10.0.0.2:B"_s, u"10.0.0.3:C"_s};
        QTest::newRow("new address appended") << three << u"10.0.0.4:D"_s
                                              << QStringList{u"10.0.0.1:A"_s, u"10.0.0.2:B"_s, u"10.0.0.3:C"_s, u"10.0.0.4:D"_s};
        QTest::newRow("known address replaced at its place") << three << u"10.0.0.2:X"_s
                                                             << QStringList{u"10.0.0.1:A"_s, u"10.0.0.2:X"_s, u"10.0.0.3:C"_s};
        // The match ignores case, and the replacing item's own spelling "HOST-A" is the one kept.
        QTest::newRow("address compared without case") << QStringList{u"host-a:A"_s, u"host-b:B"_s} << u"HOST-A:X"_s
                                                       << QStringList{u"HOST-A:X"_s, u"host-b:B"_s};
        QTest::newRow("empty list") << QStringList{} << u"10.0.0.1:A"_s << QStringList{u"10.0.0.1:A"_s};
    }

    void addReplacesInPlaceOrAppends()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        TClientServerList list = listOf(before);
        const QStringList parts = added.split(u':');
        // Every data row's added text has a colon, so parts[1] is in range.
        list.Add(item(parts[0], parts[1]));
        QCOMPARE(entriesOf(list), after);
    }

    void duplicatesFollowFirstAndLastRules()
    {
        TClientServerList list = listWithDuplicates();
        // With duplicates at 0 and 2, IndexOf reports the first and FindByIP reports the last
        // ("last").
        QCOMPARE(list.IndexOf(u"10.0.0.1"_s), 0);
        QCOMPARE(list.FindByIP(u"10.0.0.1"_s)->Name, u"last"_s);
        // Add replaces the last one too
        list.Add(item(u"10.0.0.1"_s, u"added"_s));
        // Add finds the same last duplicate as FindByIP and overwrites it at index 2, leaving
        // index 0 alone.
        QCOMPARE(entriesOf(list), QStringList({u"10.0.0.1:first"_s, u"10.0.0.2:other"_s, u"10.0.0.1:added"_s}));
        // Delete takes the last one; the first is then found by both lookups
        list.Delete(u"10.0.0.1"_s);
        QCOMPARE(entriesOf(list), QStringList({u"10.0.0.1:first"_s, u"10.0.0.2:other"_s}));
        QCOMPARE(list.FindByIP(u"10.0.0.1"_s)->Name, u"first"_s);
        list.Delete(u"10.0.0.1"_s);
        QCOMPARE(list.FindByIP(u"10.0.0.1"_s), nullptr);
        QCOMPARE(list.IndexOf(u"10.0.0.1"_s), -1);
        list.Delete(u"10.0.0.9"_s);   // unknown: nothing
        QCOMPARE(entriesOf(list), QStringList({u"10.0.0.2:other"_s}));
    }

    void indicesOutsideTheListChangeNothing_data()
    {
        QTest::addColumn<qsizetype>("index");
        // Count itself (3) is already outside, just like 7 and -1.
        QTest::newRow("count") << qsizetype(3);
        QTest::newRow("beyond count") << qsizetype(7);
        QTest::newRow("negative") << qsizetype(-1);
    }

    void indicesOutsideTheListChangeNothing()
    {
        QFETCH(qsizetype, index);
        TClientServerList list = listOf({u"10.0.0.1:A"_s, u"10.0.0.2:B"_s, u"10.0.0.3:C"_s});
        const QStringList before = entriesOf(list);
        // Items returns nullptr outside 0..Count-1, and DeleteAt and Replace ignore such indices
        // without growing the list.
        QCOMPARE(list.Items(index), nullptr);
        list.DeleteAt(index);
        list.Replace(index, item(u"10.0.0.9"_s));
        QCOMPARE(entriesOf(list), before);
        // Replace at a bad index must not add the item either, even though its address is unknown.
        QCOMPARE(list.FindByIP(u"10.0.0.9"_s), nullptr);
    }

    void sortsByTheNumbersOfTheAddress()
    {
        TClientServerList list = listOf({u"192.168.0.10:a"_s, u"192.168.0.9:b"_s, u"10.0.0.200:c"_s,
                                         u"172.16.0.1:x"_s, u"192.168.1.1:d"_s, u"9.255.255.255:e"_s});
        list.Replace(3, item(u"192.168.0.9"_s, u"second"_s));   // equal addresses keep their order
        list.SortByIP();
        QCOMPARE(entriesOf(list), QStringList({u"9.255.255.255:e"_s, u"10.0.0.200:c"_s, u"192.168.0.9:b"_s,
                                               u"192.168.0.9:second"_s, u"192.168.0.10:a"_s, u"192.168.1.1:d"_s}));
        // lookups follow the new positions
        QCOMPARE(list.IndexOf(u"192.168.0.9"_s), 2);
        QCOMPARE(list.FindByIP(u"192.168.0.9"_s)->Name, u"second"_s);
        QCOMPARE(list.IndexOf(u"192.168.1.1"_s), 5);
    }

    void joinsAddressesInListOrder_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("joined");
        // With no entries the result is a null QString, not merely an empty one.
        QTest::newRow("empty") << QStringList{} << u";"_s << QString();
        QTest::newRow("one") << QStringList{u"10.0.0.1"_s} << u";"_s << u"10.0.0.1"_s;
        QTest::newRow("three") << QStringList{u"10.0.0.3"_s, u"10.0.0.1"_s, u"10.0.0.2"_s} << u";"_s
                               << u"10.0.0.3;10.0.0.1;10.0.0.2"_s;
        QTest::newRow("longer separator") << QStringList{u"10.0.0.1"_s, u"10.0.0.2"_s} << u", "_s << u"10.0.0.1, 10.0.0.2"_s;
    }

    void joinsAddressesInListOrder()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, separator);
        QFETCH(QString, joined);
        QCOMPARE(listOf(entries).JoinIPs(separator), joined);
    }

    void stripsControlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("plain") << u"OFFICE PC"_s << u"OFFICE PC"_s;
        // C0 controls (NUL, TAB, ESC) and DEL 0x7F are all removed.
        QTest::newRow("C0 controls and DEL") << u"A\u0000B\tC\u001bD\u007fE"_s << u"ABCDE"_s;
        // The C1 range 0x80–0x9F is removed too, both ends included.
        QTest::newRow("C1 controls") << u"\u0080X\u009bY\u009f"_s << u"XY"_s;
        // The characters just outside the removed ranges stay: space, tilde, no-break space and a
        // Latin letter.
        QTest::newRow("neighbours kept") << u"\u0020\u007e\u00a0\u00e9"_s << u"\u0020\u007e\u00a0\u00e9"_s;
    }

    void stripsControlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(stripControlCharacters(text), stripped);
    }

    void readsIniFile_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("active");
        // One row uses CRLF and the others LF; both must parse the same.
        QTest::newRow("all keys") << QByteArray("[10.0.0.1]\r\nIP=10.0.0.1\r\nName=PC\r\nMAC=00AABBCCDDEE\r\nActive=1\r\n")
                                  << u"10.0.0.1"_s << u"PC"_s << u"00AABBCCDDEE"_s << true;
        QTest::newRow("Active absent") << QByteArray("[10.0.0.1]\nName=PC\n") << u"10.0.0.1"_s << u"PC"_s << QString() << false;
        QTest::newRow("Active 0") << QByteArray("[10.0.0.1]\nActive=0\n") << u"10.0.0.1"_s << QString() << QString() << false;
        // Any non-zero number counts as active. Text that is not a number reads as false, just as
        // a missing key does.
        QTest::newRow("Active 5") << QByteArray("[10.0.0.1]\nActive=5\n") << u"10.0.0.1"_s << QString() << QString() << true;
        QTest::newRow("Active no number") << QByteArray("[10.0.0.1]\nActive=yes\n") << u"10.0.0.1"_s << QString() << QString() << false;
        // The address comes from the section header, and the IP key in the body is never used.
        QTest::newRow("section name is the IP, key IP ignored") << QByteArray("[10.0.0.7]\nIP=10.0.0.8\n")
                                                                << u"10.0.0.7"_s << QString() << QString() << false;
        // A 16-character address is cut to 15, a 27-character name to 25, and a 17-character MAC
        // to its first 12.
        QTest::newRow("cut to 15, 25 and 12")
            << QByteArray("[192.168.100.2001]\nName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0\nMAC=00-AA-BB-CC-DD-EE\n")
            << u"192.168.100.200"_s << u"ABCDEFGHIJKLMNOPQRSTUVWXY"_s << u"00-AA-BB-CC-"_s << false;
        QTest::newRow("control characters in name and MAC")
            << QByteArray("[10.0.0.1]\nName=EVIL\x1b[31m\x07PC\xc2\x9b\nMAC=00\x01" "AA\nActive=1\n")
            << u"10.0.0.1"_s << u"EVIL[31mPC"_s << u"00AA"_s << true;
    }

    void readsIniFile()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, ip);
        QFETCH(QString, name);
        QFETCH(QString, mac);
        QFETCH(bool, active);
        test::TempFolder dir;
        QVERIFY(test::writeAll(dir.file(u"Clients.ini"_s), section));
        TClientServerList list;
        QVERIFY(list.LoadFromFile(dir.file(u"Clients.ini"_s)));
        QCOMPARE(list.Count(), 1);
        // Compares whole items, so the cut, stripped and defaulted fields are all checked
        // together.
        QCOMPARE(*list.Items(0), (TClientServerItem{ip, name, mac, active}));
    }

    void missingFileGivesEmptyList()
    {
        test::TempFolder dir;
        TClientServerList list;
        QString error;
        // A missing file is not an error: the load succeeds, the list is empty and no message is
        // written.
        QVERIFY(list.LoadFromFile(dir.file(u"Servers.ini"_s), &error));
        QCOMPARE(list.Count(), 0);
        QVERIFY(error.isEmpty());
    }

    void saveWritesFreshFileThatReadsBack()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"Servers.ini"_s);
        QVERIFY(test::writeAll(path, "[10.9.9.9]\r\nName=GONE\r\nActive=1\r\n"));
        TClientServerList list;
        list.Add(TClientServerItem{u"192.168.0.10"_s, u"OFFICE"_s, u"00AABBCCDDEE"_s, true});
        list.Add(TClientServerItem{u"192.168.0.9"_s, QString(), QString(), false});
        QString error;
        QVERIFY2(list.SaveToFile(path, &error), qPrintable(error));
        // Each section writes all four keys, even the empty ones, with a blank line between
        // sections. Sections keep insertion order (.10 before .9) and are not sorted.
        QCOMPARE(test::readLines(path),
                 QStringList({u"[192.168.0.10]"_s, u"IP=192.168.0.10"_s, u"Name=OFFICE"_s, u"MAC=00AABBCCDDEE"_s, u"Active=1"_s,
                              QString(), u"[192.168.0.9]"_s, u"IP=192.168.0.9"_s, u"Name="_s, u"MAC="_s, u"Active=0"_s}));
        TClientServerList back;
        QVERIFY(back.LoadFromFile(path));
        QCOMPARE(back.Count(), 2);
        // Reading back restores MAC and Active as well, not just the address and name.
        QCOMPARE(*back.Items(0), *list.Items(0));
        QCOMPARE(*back.Items(1), *list.Items(1));
    }

    void failedSaveSaysWhyAndKeepsOldFile()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"Clients.ini"_s);
        QVERIFY(test::writeAll(path, "[10.0.0.1]\r\nActive=1\r\n"));
        TClientServerList list = listOf({u"10.0.0.2:NEW"_s});
        test::BlockedWrites blocked(test::BlockedWrites::FileSizeLimit, dir.path());
        // The write block must be in effect; otherwise the save could succeed and the failure path
        // would go untested.
        QVERIFY(blocked.active());
        QString error;
        QVERIFY(!list.SaveToFile(path, &error));
        QVERIFY(!error.isEmpty());
        // The failed save leaves the old file byte for byte unchanged.
        QCOMPARE(test::readAll(path), QByteArray("[10.0.0.1]\r\nActive=1\r\n"));
    }

    // Random operations on a list of thousands of entries against a plain model that scans:
    // the hashed lookups must give the same answers after every kind of change.
    void lookupsMatchPlainScansOnLargeLists()
    {
        // Mirrors the expected rules with linear, case-insensitive scans: first() for IndexOf,
        // last() for FindByIP, Add and Delete.
        struct Model {
            QList<TClientServerItem> items;
            qsizetype first(const QString &ip) const
            {
                for (qsizetype i = 0; i < items.size(); ++i)
                    if (items[i].IP.compare(ip, Qt::CaseInsensitive) == 0)
                        return i;
                return -1;
            }
            qsizetype last(const QString &ip) const
            {
                for (qsizetype i = items.size() - 1; i >= 0; --i)
                    if (items[i].IP.compare(ip, Qt::CaseInsensitive) == 0)
                        return i;
                return -1;
            }
        } model;
        // A fixed seed makes a failing sequence repeat exactly.
        QRandomGenerator random(20261213);
        const auto someIp = [&random] {
            // 40 × 256 = 10240 possible addresses over 20000 steps, so the same address comes up
            // often.
            return u"10.0.%1.%2"_s.arg(random.bounded(40)).arg(random.bounded(256));
        };
        TClientServerList list;
        for (int step = 0; step < 20000; ++step) {
            const QString ip = someIp();
            // The step number as the name makes each entry distinct, and Active alternates between
            // steps.
            const TClientServerItem entry{ip, QString::number(step), {}, step % 2 == 0};
            // Of the nine outcomes, four are Add, one each is Replace, Delete, DeleteAt and a rare
            // sort, and one is a probe.
            switch (random.bounded(9)) {
            case 0: case 1: case 2: case 3:
                list.Add(entry);
                if (const qsizetype at = model.last(ip); at >= 0)
                    model.items[at] = entry;
                else
                    model.items.append(entry);
                break;
            case 4: {
                // QRandomGenerator::bounded needs a bound above zero, hence qMax. On an empty
                // model it picks 0, which is out of range, so the list must ignore it and the
                // model skips it.
                const qsizetype at = random.bounded(qMax(model.items.size(), qsizetype(1)));
                list.Replace(at, entry);
                if (at < model.items.size())
                    model.items[at] = entry;
                break;
            }
            case 5:
                list.Delete(ip);
                if (const qsizetype at = model.last(ip); at >= 0)
                    model.items.removeAt(at);
                break;
            case 6: {
                const qsizetype at = random.bounded(qMax(model.items.size(), qsizetype(1)));
                list.DeleteAt(at);
                if (at < model.items.size())
                    model.items.removeAt(at);
                break;
            }
            case 7:
                // Sorting happens only when case 7 falls on a step whose remainder by 500 is 7, so
                // the lists are sorted only now and then.
                if (step % 500 == 7) {
                    list.SortByIP();
                    // stable_sort with compareIpTexts copies the list's stable numeric order, so
                    // equal addresses keep their relative order.
                    std::stable_sort(model.items.begin(), model.items.end(), [](const auto &a, const auto &b) {
                        return compareIpTexts(a.IP, b.IP) < 0;
                    });
                }
                break;
            default: {
                const QString probe = random.bounded(2) ? ip : ip.toUpper();
                QCOMPARE(list.IndexOf(probe), model.first(probe));
                const qsizetype last = model.last(probe);
                const TClientServerItem *found = list.FindByIP(probe);
                // Compares pointers, so FindByIP must return the very item stored at the last
                // matching index.
                QCOMPARE(found, last < 0 ? nullptr : list.Items(last));
                break;
            }
            }
        }
        // A final item-by-item check catches any drift that the probes did not sample.
        QCOMPARE(list.Count(), model.items.size());
        for (qsizetype i = 0; i < model.items.size(); ++i)
            QCOMPARE(*list.Items(i), model.items[i]);
    }

    void loadsTenThousandEntries()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"Clients.ini"_s);
        TClientServerList list;
        for (int i = 0; i < 10000; ++i)
            list.Add(TClientServerItem{u"10.%1.%2.%3"_s.arg(i / 65536).arg(i / 256 % 256).arg(i % 256), u"PC%1"_s.arg(i), {}, true});
        QVERIFY(list.SaveToFile(path));
        TClientServerList back;
        QVERIFY(back.LoadFromFile(path));
        QCOMPARE(back.Count(), 10000);
        QCOMPARE(back.IndexOf(u"10.0.39.15"_s), 39 * 256 + 15);
        QCOMPARE(back.FindByIP(u"10.0.0.0"_s)->Name, u"PC0"_s);
        // Equal joins show that save and load keep the list order.
        QCOMPARE(back.JoinIPs(u";"_s), list.JoinIPs(u";"_s));
    }
};

QTEST_GUILESS_MAIN(TestClientServerList)
#include "tst_clientserverlist.moc"
