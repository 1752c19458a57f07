/*
 * Checks TNCTMessageQueue, a filter that remembers (id1, id2) pairs so repeated copies of a
 * message can be recognised. Add stores a pair with the time from the clock given at construction,
 * and Find reports whether the pair is still held. The tests cover expiry after kHoldMs, the
 * kMaxEntries limit, which ids are accepted, and the cutting of ids to kMaxIdLength. QueueFixture
 * hands the queue a lambda that reads a field, so a test moves time by changing that field.
 */
#include "remote/MessageQueue.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// A filter on a clock the test moves by hand.
struct QueueFixture {
    qint64 now = 1'000'000;
    // The lambda captures this, so a QueueFixture must not be copied or moved; the copy's clock
    // would still read the original's now.
    TNCTMessageQueue queue{[this] { return now; }};
};

} // namespace

class TestMessageQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void repeatedCopiesAreFoundAfterTheFirst()
    {
        QueueFixture f;
        int handled = 0;
        // the three copies a sender sends of one message, then a new message
        const QList<std::pair<QString, QString>> arrivals{
            {u"1804289383"_s, u"846930886"_s}, {u"1804289383"_s, u"846930886"_s},
            {u"1804289383"_s, u"846930886"_s}, {u"1804289383"_s, u"846930887"_s}};
        for (const auto &[id1, id2] : arrivals) {
            // The sender's pattern: skip a pair Find already knows, otherwise Add it. The three
            // identical arrivals are handled once and the fourth, with a new id2, once more.
            if (f.queue.Find(id1, id2))
                continue;
            f.queue.Add(id1, id2);
            ++handled;
        }
        QCOMPARE(handled, 2);
        QCOMPARE(f.queue.count(), 2);
        // the ids are compared as strings, in their order
        QVERIFY(!f.queue.Find(u"846930886"_s, u"1804289383"_s));
        QVERIFY(!f.queue.Find(u"01804289383"_s, u"846930886"_s));
    }

    void onlyDecimalIdsAreHeld_data()
    {
        QTest::addColumn<QString>("id1");
        QTest::addColumn<QString>("id2");
        QTest::addColumn<bool>("held");
        QTest::newRow("digits") << u"0"_s << u"2147483646"_s << true;
        // A single leading minus is allowed, even on zero.
        QTest::newRow("leading minus") << u"-5"_s << u"-0"_s << true;
        // There is no numeric range check; only the characters matter.
        QTest::newRow("beyond 32 bits") << u"99999999999999999999"_s << u"1"_s << true;
        QTest::newRow("empty") << QString() << u"1"_s << false;
        QTest::newRow("minus alone") << u"-"_s << u"1"_s << false;
        QTest::newRow("plus sign") << u"+1"_s << u"1"_s << false;
        QTest::newRow("blank") << u"1"_s << u" 1"_s << false;
        QTest::newRow("hex") << u"1"_s << u"0x1F"_s << false;
        QTest::newRow("two minus") << u"--1"_s << u"1"_s << false;
        // Only ASCII 0–9 count as digits, not other Unicode digits.
        QTest::newRow("Arabic-Indic digits") << u"\u0661"_s << u"1"_s << false;
        QTest::newRow("the separator of the key") << u"1/2"_s << u"3"_s << false;
    }

    void onlyDecimalIdsAreHeld()
    {
        QFETCH(QString, id1);
        QFETCH(QString, id2);
        QFETCH(bool, held);
        QueueFixture f;
        f.queue.Add(id1, id2);
        // A rejected pair is not stored at all: count stays 0 and Find fails.
        QCOMPARE(f.queue.count(), held ? 1 : 0);
        QCOMPARE(f.queue.Find(id1, id2), held);
    }

    void idPairsDoNotRunTogether()
    {
        QueueFixture f;
        // If the ids were simply concatenated, "12"+"3" and "1"+"23" would both give "123"; the
        // miss shows the pair is kept apart.
        f.queue.Add(u"12"_s, u"3"_s);
        QVERIFY(!f.queue.Find(u"1"_s, u"23"_s));
        QVERIFY(f.queue.Find(u"12"_s, u"3"_s));
    }

    void entriesGoAfterTheHoldTime()
    {
        QueueFixture f;
        f.queue.Add(u"1"_s, u"1"_s);
        f.now += 1;
        f.queue.Add(u"2"_s, u"2"_s);
        f.now += TNCTMessageQueue::kHoldMs - 1;
        // the first is now exactly 17 280 000 ms old, the second one ms younger
        QVERIFY(!f.queue.Find(u"1"_s, u"1"_s));
        QVERIFY(f.queue.Find(u"2"_s, u"2"_s));
        QCOMPARE(f.queue.count(), 1);
        f.now += 1;
        // After another millisecond the second entry reaches kHoldMs too, and Purge removes it.
        f.queue.Purge();
        QCOMPARE(f.queue.count(), 0);
    }

    void idsTakenInAgainStayHeldFromTheNewerTime()
    {
        QueueFixture f;
        f.queue.Add(u"7"_s, u"7"_s);
        f.now += TNCTMessageQueue::kHoldMs / 2;
        f.queue.Add(u"7"_s, u"7"_s);
        f.now += TNCTMessageQueue::kHoldMs / 2;
        // the older entry is gone, the newer one still holds the pair
        QVERIFY(f.queue.Find(u"7"_s, u"7"_s));
        QCOMPARE(f.queue.count(), 1);
        f.now += TNCTMessageQueue::kHoldMs / 2;
        // Now the newer entry is also kHoldMs old, so the pair is released.
        QVERIFY(!f.queue.Find(u"7"_s, u"7"_s));
    }

    void fullFilterDropsTheOldest()
    {
        QueueFixture f;
        for (int i = 0; i < TNCTMessageQueue::kMaxEntries; ++i)
            f.queue.Add(QString::number(i), u"1"_s);
        QCOMPARE(f.queue.count(), TNCTMessageQueue::kMaxEntries);
        QVERIFY(f.queue.Find(u"0"_s, u"1"_s));
        // "new" is not decimal, so it is rejected before the capacity rule could drop anything.
        f.queue.Add(u"new"_s, u"1"_s);   // not held: nothing dropped either
        QCOMPARE(f.queue.count(), TNCTMessageQueue::kMaxEntries);
        f.queue.Add(u"65536"_s, u"1"_s);
        QCOMPARE(f.queue.count(), TNCTMessageQueue::kMaxEntries);
        // The accepted extra id displaced "0", the oldest; "1", the next oldest, remains.
        QVERIFY(!f.queue.Find(u"0"_s, u"1"_s));
        QVERIFY(f.queue.Find(u"1"_s, u"1"_s));
        QVERIFY(f.queue.Find(u"65536"_s, u"1"_s));
    }

    void overlongIdsAreCutToTheirField()
    {
        QueueFixture f;
        // A string of exactly kMaxIdLength nines.
        const QString digits(TNCTMessageQueue::kMaxIdLength, u'9');
        f.queue.Add(digits + u"1"_s, u"5"_s);
        QVERIFY(f.queue.Find(digits, u"5"_s));
        // Both overlong ids cut to the same stored field, so an id that differs only past the
        // limit still matches.
        QVERIFY(f.queue.Find(digits + u"2"_s, u"5"_s));
        // what the field cuts off does not count, even when it is no digit
        f.queue.Add(u"5"_s, digits + u"x"_s);
        QVERIFY(f.queue.Find(u"5"_s, digits));
    }

    void clearEmpties()
    {
        QueueFixture f;
        f.queue.Add(u"1"_s, u"2"_s);
        f.queue.Clear();
        QCOMPARE(f.queue.count(), 0);
        QVERIFY(!f.queue.Find(u"1"_s, u"2"_s));
    }

    void defaultClockIsMonotonic()
    {
        // Built without a clock, the queue uses its default one; this only checks that Add and
        // Find work with it.
        TNCTMessageQueue queue;
        queue.Add(u"1"_s, u"2"_s);
        QVERIFY(queue.Find(u"1"_s, u"2"_s));
    }
};

QTEST_GUILESS_MAIN(TestMessageQueue)
#include "tst_messagequeue.moc"
