/*
 * Checks day-of-month validity on chosen dates and on every day of a 400-year cycle against QDate,
 * the mapping between seven weekday checks and a bit mask from Monday at bit 0 to Sunday at bit 6,
 * and whether one mask's days all lie within another's. Bits above the seventh are expected to be
 * ignored by both the mask reader and the containment test.
 */
#include "util/Days.h"

#include <QDate>
#include <QTest>

using namespace nct;

class TestDays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dayExists_data();
    void dayExists();
    void dayExistsAgreesWithCalendar();
    void weekDayMask_data();
    void weekDayMask();
    void weekDaysContainment_data();
    void weekDaysContainment();
};

// The February rows follow the Gregorian rule: years divisible by 4 are leap, except centuries,
// unless divisible by 400, hence 1900 false and 2000 true.
void TestDays::dayExists_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("exists");
    QTest::newRow("28 Feb, common year") << 28 << 2 << 2023 << true;
    QTest::newRow("29 Feb, common year") << 29 << 2 << 2023 << false;
    QTest::newRow("29 Feb, leap year") << 29 << 2 << 2024 << true;
    QTest::newRow("29 Feb, century") << 29 << 2 << 1900 << false;
    QTest::newRow("29 Feb, 400-year") << 29 << 2 << 2000 << true;
    QTest::newRow("30 Feb, leap year") << 30 << 2 << 2024 << false;
    QTest::newRow("30 Apr") << 30 << 4 << 2023 << true;
    QTest::newRow("31 Apr") << 31 << 4 << 2023 << false;
    QTest::newRow("31 Jun") << 31 << 6 << 2023 << false;
    QTest::newRow("31 Sep") << 31 << 9 << 2023 << false;
    QTest::newRow("31 Nov") << 31 << 11 << 2023 << false;
    QTest::newRow("31 Jul") << 31 << 7 << 2023 << true;
    QTest::newRow("31 Aug") << 31 << 8 << 2023 << true;
    QTest::newRow("31 Dec") << 31 << 12 << 2023 << true;
    // Days below 1 or above 31 and months outside 1 to 12 must give false.
    QTest::newRow("day 0") << 0 << 1 << 2023 << false;
    QTest::newRow("negative day") << -1 << 1 << 2023 << false;
    QTest::newRow("day 32") << 32 << 1 << 2023 << false;
    QTest::newRow("month 0") << 1 << 0 << 2023 << false;
    QTest::newRow("month 13") << 1 << 13 << 2023 << false;
}

void TestDays::dayExists()
{
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(bool, exists);
    QCOMPARE(DayExists(day, month, year), exists);
}

// Every day of a 400-year cycle, against Qt's own calendar.
void TestDays::dayExistsAgreesWithCalendar()
{
    // Years 2000 to 2399 cover one full cycle: the leap 2000 and the non-leap 2100, 2200 and 2300;
    // day 31 is tried in every month so invalid dates are checked as well, and the first mismatch
    // fails with its year-month-day.
    for (int year = 2000; year < 2400; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day)
                if (DayExists(day, month, year) != QDate::isValid(year, month, day))
                    QFAIL(qPrintable(QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day)));
}

void TestDays::weekDayMask_data()
{
    QTest::addColumn<QList<bool>>("checks");
    QTest::addColumn<int>("mask");
    QTest::newRow("none") << QList<bool>{false, false, false, false, false, false, false} << 0;
    QTest::newRow("monday is bit 0") << QList<bool>{true, false, false, false, false, false, false} << 0x01;
    QTest::newRow("sunday is bit 6") << QList<bool>{false, false, false, false, false, false, true} << 0x40;
    // Monday to Friday are bits 0 to 4, which gives 0x1F.
    QTest::newRow("working days") << QList<bool>{true, true, true, true, true, false, false} << 0x1F;
    QTest::newRow("all") << QList<bool>{true, true, true, true, true, true, true} << 0x7F;
}

void TestDays::weekDayMask()
{
    QFETCH(QList<bool>, checks);
    QFETCH(int, mask);
    // The array starts all false and every row supplies exactly seven checks to copy into it.
    WeekDayChecks array{};
    std::copy(checks.begin(), checks.end(), array.begin());
    QCOMPARE(int(weekDaysToMask(array)), mask);
    // Mask to checks must give back the same array, so the mapping works both ways.
    QVERIFY(weekDaysFromMask(quint32(mask)) == array);
    // Bits beyond the seven days do not reach the check list.
    QVERIFY(weekDaysFromMask(quint32(mask) | 0xFF80u) == array);
}

// True when every day in inner is also in outer; an empty inner is always contained.
void TestDays::weekDaysContainment_data()
{
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("outer");
    QTest::addColumn<bool>("contained");
    QTest::newRow("empty in empty") << 0 << 0 << true;
    QTest::newRow("empty in any") << 0 << 0x15 << true;
    QTest::newRow("equal") << 0x15 << 0x15 << true;
    QTest::newRow("subset") << 0x05 << 0x15 << true;
    // 0x07 has Tuesday at bit 1, which 0x15 (bits 0, 2, 4) lacks.
    QTest::newRow("one day missing") << 0x07 << 0x15 << false;
    // 0x41 holds Sunday at bit 6, outside 0x3F, which covers only bits 0 to 5.
    QTest::newRow("sunday missing") << 0x41 << 0x3F << false;
    // 0x181 sets bits 0, 7 and 8; only bit 0 counts, and 0x01 holds it.
    QTest::newRow("high bits ignored") << 0x181 << 0x01 << true;
}

void TestDays::weekDaysContainment()
{
    QFETCH(int, inner);
    QFETCH(int, outer);
    QFETCH(bool, contained);
    QCOMPARE(weekDaysContained(quint32(inner), quint32(outer)), contained);
}

QTEST_GUILESS_MAIN(TestDays)
#include "tst_days.moc"
