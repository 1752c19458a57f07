/*
 * Table-driven checks of ComputeDueInterval, which returns the milliseconds from a local now to
 * the next occurrence of a schedule, and of daysToMs, which turns a day count into milliseconds. A
 * schedule is an hours/minutes/seconds offset, a bit mask, a time whose fractional part is the
 * time of day, and a day code. The day code selects hourly, week-day mask, working days, weekend,
 * one week day, once, yearly, one month day or a month-day mask. Expected values are built with
 * the local helpers at, tv, dv and between rather than written as raw numbers. In the rows, 0
 * stands for due now, already past or not computable, and kDueNever for a time out of reach.
 */
#include "core/DueTime.h"
#include "util/FixedFormat.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <limits>

using namespace nct;

namespace {
// Milliseconds per day, hour, minute and second, used to write expected intervals.
constexpr qint64 kDay = 86'400'000;
constexpr qint64 kHour = 3'600'000;
constexpr qint64 kMinute = 60'000;
constexpr qint64 kSecond = 1'000;
// Fed as time or day code to check that non-finite input gives 0.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Builds a local date-time; seconds and milliseconds default to 0.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// A time of day as a date-time value.
double tv(int h, int m, int s = 0)
{
    // For example, tv(10, 0) = 36000 / 86400 ≈ 0.41667 of a day.
    return (h * 3600 + m * 60 + s) / 86400.0;
}

// A date as a date-time value, counted from 30 December 1899 by Qt's calendar.
double dv(int y, int mo, int d)
{
    // Whole days only, e.g. dv(1899, 12, 31) = 1; the rows pass it as the day code for once and
    // yearly schedules.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, mo, d)));
}

// Wall-clock milliseconds from one local date and time to another.
quint32 between(const QDateTime &from, const QDateTime &to)
{
    // Counts calendar days times kDay plus the time-of-day difference, so every day counts as 24
    // hours; e.g. Monday 10:00 to the next Monday 9:00 gives 7 × 86,400,000 − 3,600,000 =
    // 601,200,000.
    const qint64 ms = from.date().daysTo(to.date()) * kDay + from.time().msecsTo(to.time());
    // Only forward intervals that fit in 32 bits are meant to be built here; the cast below would
    // otherwise wrap.
    Q_ASSERT(ms >= 0 && ms <= 0xFFFFFFFFLL);
    return static_cast<quint32>(ms);
}

quint32 ms(qint64 value)
{
    // Narrows to quint32 so the streamed value matches the quint32 column type, which Qt Test
    // checks when a row is added.
    return static_cast<quint32>(value);
}
} // namespace

class TestDueTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dueInterval_data();
    void dueInterval();
    void daysToMs_data();
    void daysToMs();
};

void TestDueTime::dueInterval_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("mask");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("dayCode");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<quint32>("expected");

    // 2024-04-29 is a Monday; 05-01 a Wednesday; 05-03 Friday; 05-04 Saturday; 05-05 Sunday.
    const QDateTime mon = at(2024, 4, 29, 10, 0);
    // The weekday dates cover each schedule kind from both sides of the due day.
    const QDateTime wed = at(2024, 5, 1, 10, 0);
    const QDateTime fri = at(2024, 5, 3, 10, 0);
    const QDateTime sat = at(2024, 5, 4, 10, 0);
    const QDateTime sun = at(2024, 5, 5, 10, 0);

    // Hourly (day code 10) at minutes:seconds past the hour.
    QTest::newRow("hourly :00:00 at 10:59:59")
        << 0 << 0 << 0 << 0 << 0.0 << 10.0 << at(2024, 4, 29, 10, 59, 59) << ms(1000);
    // Day code 10 is due at minutes:seconds past each hour; a due point equal to now rolls over to
    // the next hour instead of giving 0.
    QTest::newRow("hourly :00:00 at 11:00:00 is a full hour away")
        << 0 << 0 << 0 << 0 << 0.0 << 10.0 << at(2024, 4, 29, 11, 0, 0) << ms(3'600'000);
    // The 999 ms of now are dropped, so the answer stays 1000 rather than 1.
    QTest::newRow("hourly ignores the current milliseconds")
        << 0 << 0 << 0 << 0 << 0.0 << 10.0 << at(2024, 4, 29, 10, 59, 59, 999) << ms(1000);
    // From 10:10:00 to 10:30:15 is 20 min 15 s, which is 1,215,000 ms.
    QTest::newRow("hourly :30:15 at 10:10:00")
        << 0 << 30 << 15 << 0 << 0.0 << 10.0 << at(2024, 4, 29, 10, 10)
        << ms(20 * kMinute + 15 * kSecond);
    QTest::newRow("hourly :10:00 at 10:30:00, next hour")
        << 0 << 10 << 0 << 0 << 0.0 << 10.0 << at(2024, 4, 29, 10, 30) << ms(40 * kMinute);
    // Minutes of −120 give 0 rather than a wrapped interval.
    QTest::newRow("hourly with minutes far below the hour never wraps")
        << 0 << -120 << 0 << 0 << 0.0 << 10.0 << at(2024, 4, 29, 10, 30) << ms(0);

    // Week-day mask (day code 0): bit 0 = Monday.
    QTest::newRow("mask Monday, on Monday after the time")
        << 0 << 0 << 0 << 1 << tv(9, 0) << 0.0 << mon << between(mon, at(2024, 5, 6, 9, 0));
    // Bits 0 to 6 run from Monday to Sunday; mask 20 below is bits 2 and 4, Wednesday and Friday,
    // and 96 is bits 5 and 6, the weekend.
    QTest::newRow("mask Monday, on Monday before the time")
        << 0 << 0 << 0 << 1 << tv(11, 0) << 0.0 << mon << ms(kHour);
    // With a mask, a due time equal to now gives 0, unlike the weekly and monthly codes, which
    // move on by a full period.
    QTest::newRow("mask Monday, on Monday at the time itself")
        << 0 << 0 << 0 << 1 << tv(10, 0) << 0.0 << mon << ms(0);
    QTest::newRow("mask Wednesday+Friday, on Monday")
        << 0 << 0 << 0 << 20 << tv(9, 0) << 0.0 << mon << between(mon, at(2024, 5, 1, 9, 0));
    QTest::newRow("mask Wednesday+Friday, on Wednesday after the time")
        << 0 << 0 << 0 << 20 << tv(9, 0) << 0.0 << wed << between(wed, at(2024, 5, 3, 9, 0));
    // Sunday 22:00 to Monday 08:00 crosses into the next week: 10 hours.
    QTest::newRow("mask Monday, on Sunday late: wraps to next week")
        << 0 << 0 << 0 << 1 << tv(8, 0) << 0.0 << at(2024, 5, 5, 22, 0) << ms(10 * kHour);
    QTest::newRow("mask weekend, on Sunday after the time: next Saturday")
        << 0 << 0 << 0 << 96 << tv(9, 0) << 0.0 << sun << between(sun, at(2024, 5, 11, 9, 0));
    // An empty mask, or one with only bit 7 (128), has no day to land on and gives 0.
    QTest::newRow("mask 0") << 0 << 0 << 0 << 0 << tv(9, 0) << 0.0 << mon << ms(0);
    QTest::newRow("mask without week-day bits") << 0 << 0 << 0 << 128 << tv(9, 0) << 0.0 << mon << ms(0);
    // A negative time of −0.9 gives 0.
    QTest::newRow("negative time never wraps into a huge interval")
        << 0 << 0 << 0 << 1 << -0.9 << 0.0 << at(2024, 5, 5, 23, 0) << ms(0);

    // Working days (day code 8).
    QTest::newRow("working days, Friday evening: Monday")
        << 0 << 0 << 0 << 0 << tv(8, 0) << 8.0 << at(2024, 5, 3, 20, 0)
        << between(at(2024, 5, 3, 20, 0), at(2024, 5, 6, 8, 0));
    // Day code 8 skips Saturday and Sunday, so Friday 20:00 waits until Monday 08:00.
    QTest::newRow("working days, Friday before the time")
        << 0 << 0 << 0 << 0 << tv(11, 0) << 8.0 << fri << ms(kHour);
    QTest::newRow("working days, Wednesday after the time: Thursday")
        << 0 << 0 << 0 << 0 << tv(8, 0) << 8.0 << wed << ms(22 * kHour);
    QTest::newRow("working days, Saturday before the time: Monday")
        << 0 << 0 << 0 << 0 << tv(11, 0) << 8.0 << sat << between(sat, at(2024, 5, 6, 11, 0));
    QTest::newRow("working days, Sunday: Monday")
        << 0 << 0 << 0 << 0 << tv(8, 0) << 8.0 << sun << ms(22 * kHour);

    // Weekend (day code 9).
    QTest::newRow("weekend, Monday: Saturday")
        << 0 << 0 << 0 << 0 << tv(8, 0) << 9.0 << mon << between(mon, at(2024, 5, 4, 8, 0));
    // Day code 9 takes only Saturday and Sunday; Friday 20:00 to Saturday 08:00 is 12 hours.
    QTest::newRow("weekend, Friday evening: Saturday")
        << 0 << 0 << 0 << 0 << tv(8, 0) << 9.0 << at(2024, 5, 3, 20, 0) << ms(12 * kHour);
    QTest::newRow("weekend, Saturday before the time")
        << 0 << 0 << 0 << 0 << tv(11, 0) << 9.0 << sat << ms(kHour);
    QTest::newRow("weekend, Saturday after the time: Sunday")
        << 0 << 0 << 0 << 0 << tv(8, 0) << 9.0 << sat << ms(22 * kHour);
    QTest::newRow("weekend, Sunday before the time")
        << 0 << 0 << 0 << 0 << tv(11, 0) << 9.0 << sun << ms(kHour);
    // After Sunday's time, the next weekend day is the following Saturday.
    QTest::newRow("weekend, Sunday after the time: next Saturday")
        << 0 << 0 << 0 << 0 << tv(8, 0) << 9.0 << sun << between(sun, at(2024, 5, 11, 8, 0));

    // Weekly on one week day (day codes 1..7).
    QTest::newRow("weekly Monday, on Monday before the time")
        << 0 << 0 << 0 << 0 << tv(11, 0) << 1.0 << mon << ms(kHour);
    QTest::newRow("weekly Monday, on Monday after the time")
        << 0 << 0 << 0 << 0 << tv(9, 0) << 1.0 << mon << between(mon, at(2024, 5, 6, 9, 0));
    // Day codes 1 to 7 name Monday to Sunday; at exactly the due time the answer is a full week, 7
    // × kDay.
    QTest::newRow("weekly Monday, on Monday at the time: next week")
        << 0 << 0 << 0 << 0 << tv(10, 0) << 1.0 << mon << ms(7 * kDay);
    QTest::newRow("weekly Wednesday, on Monday")
        << 0 << 0 << 0 << 0 << tv(9, 0) << 3.0 << mon << between(mon, at(2024, 5, 1, 9, 0));
    // Monday 10:00 to Sunday 10:00 is 6 days; in a later row, Sunday 10:00 to Friday 10:00 is 5.
    QTest::newRow("weekly Sunday, on Monday")
        << 0 << 0 << 0 << 0 << tv(10, 0) << 7.0 << mon << ms(6 * kDay);
    QTest::newRow("weekly Monday, on Wednesday")
        << 0 << 0 << 0 << 0 << tv(12, 0) << 1.0 << wed << between(wed, at(2024, 5, 6, 12, 0));
    QTest::newRow("weekly Friday, on Sunday")
        << 0 << 0 << 0 << 0 << tv(10, 0) << 5.0 << sun << ms(5 * kDay);

    // Once at a date (day code above 10, mask 0).
    const double monDate = dv(2024, 4, 29);
    // A day code above 10 with mask 0 runs once, at that date plus the time of day; a moment in
    // the past, or now itself, gives 0.
    QTest::newRow("once one second in the past")
        << 0 << 0 << 0 << 0 << tv(9, 59, 59) << monDate << mon << ms(0);
    QTest::newRow("once exactly now") << 0 << 0 << 0 << 0 << tv(10, 0) << monDate << mon << ms(0);
    QTest::newRow("once one second ahead")
        << 0 << 0 << 0 << 0 << tv(10, 0, 1) << monDate << mon << ms(1000);
    // A date a year in the past also gives 0, not a wrap forward.
    QTest::newRow("once a year ago") << 0 << 0 << 0 << 0 << tv(11, 0) << dv(2023, 4, 29) << mon << ms(0);
    QTest::newRow("once ten days ahead")
        << 0 << 0 << 0 << 0 << tv(12, 30) << dv(2024, 5, 9) << mon
        << between(mon, at(2024, 5, 9, 12, 30));
    // Monday 29 April 10:00 to 18 June 03:00 is 50 days less 7 hours: 49 × 86,400,000 + 17 ×
    // 3,600,000 = 4,294,800,000 ms, still returned.
    QTest::newRow("once 49 days 17 hours ahead, still in reach")
        << 0 << 0 << 0 << 0 << tv(3, 0) << dv(2024, 6, 18) << mon
        << between(mon, at(2024, 6, 18, 3, 0));
    // Five more minutes make 4,295,100,000, beyond 32 bits, so the result is kDueNever.
    QTest::newRow("once 49 days 17:05 ahead, out of reach")
        << 0 << 0 << 0 << 0 << tv(3, 5) << dv(2024, 6, 18) << mon << kDueNever;
    // At 03:02:23 the interval is 4,294,943,000 ms and is returned; at 03:02:25 it would be
    // 4,294,945,000, which fits in 32 bits yet gives kDueNever, so the cutoff lies between these
    // two values.
    QTest::newRow("once just under 49.71 days ahead")
        << 0 << 0 << 0 << 0 << tv(3, 2, 23) << dv(2024, 6, 18) << mon << ms(4'294'943'000LL);
    QTest::newRow("once just over 49.71 days ahead, though 32 bits would hold it")
        << 0 << 0 << 0 << 0 << tv(3, 2, 25) << dv(2024, 6, 18) << mon << kDueNever;
    // Here the milliseconds of now count: 10:00:00.250 to 10:00:01 is 750 ms, unlike the hourly
    // rows.
    QTest::newRow("once counts the current milliseconds")
        << 0 << 0 << 0 << 0 << tv(10, 0, 1) << monDate << at(2024, 4, 29, 10, 0, 0, 250) << ms(750);
    QTest::newRow("once 50 days ahead") << 0 << 0 << 0 << 0 << tv(10, 0) << dv(2024, 6, 18) << mon << kDueNever;
    // The offset is added to the due time: 9:00 + 2:30:15 = 11:30:15, which is 1:30:15 after
    // 10:00.
    QTest::newRow("once with an offset of 2:30:15")
        << 2 << 30 << 15 << 0 << tv(9, 0) << monDate << mon << ms(kHour + 30 * kMinute + 15 * kSecond);
    QTest::newRow("once with a negative offset")
        << -1 << 0 << 0 << 0 << tv(12, 0) << monDate << mon << ms(kHour);
    // An offset of 20 hours carries 9:00 into 05:00 on the next day.
    QTest::newRow("once with an offset past midnight")
        << 20 << 0 << 0 << 0 << tv(9, 0) << monDate << mon << between(mon, at(2024, 4, 30, 5, 0));
    // Only the whole part of the day code and only the fractional part of the time are used.
    QTest::newRow("once ignores the fraction of the date")
        << 0 << 0 << 0 << 0 << tv(11, 0) << monDate + 0.75 << mon << ms(kHour);
    QTest::newRow("once uses only the time of day of the time")
        << 0 << 0 << 0 << 0 << dv(2020, 1, 1) + tv(11, 0) << monDate << mon << ms(kHour);

    // Yearly (day code above 10, mask not 0).
    QTest::newRow("yearly 29 Feb, next leap year far ahead")
        << 0 << 0 << 0 << 1 << tv(10, 0) << dv(2024, 2, 29) << at(2025, 3, 1, 10, 0) << kDueNever;
    // A day code above 10 with a non-zero mask repeats yearly on that month and day, ignoring the
    // stored year; from 10 to 29 February 2028 is 19 days, while from March 2025 it is out of
    // reach.
    QTest::newRow("yearly 29 Feb, seen on 2028-02-10")
        << 0 << 0 << 0 << 1 << tv(10, 0) << dv(2024, 2, 29) << at(2028, 2, 10, 10, 0) << ms(19 * kDay);
    QTest::newRow("yearly 29 Feb, on the day before the time")
        << 0 << 0 << 0 << 1 << tv(11, 0) << dv(2024, 2, 29) << at(2028, 2, 29, 10, 0) << ms(kHour);
    // 2100 is not a leap year, so from January 2100 or March 2096 the next 29 February falls in
    // 2104.
    QTest::newRow("yearly 29 Feb, none in 2100")
        << 0 << 0 << 0 << 1 << tv(10, 0) << dv(2024, 2, 29) << at(2100, 1, 20, 10, 0) << kDueNever;
    QTest::newRow("yearly 29 Feb from 2096 reaches 2104")
        << 0 << 0 << 0 << 1 << tv(10, 0) << dv(2024, 2, 29) << at(2096, 3, 1, 10, 0) << kDueNever;
    QTest::newRow("yearly date soon, stored year ignored")
        << 0 << 0 << 0 << 1 << tv(12, 0) << dv(1990, 5, 10) << mon << between(mon, at(2024, 5, 10, 12, 0));
    QTest::newRow("yearly date early next year")
        << 0 << 0 << 0 << 1 << tv(8, 0) << dv(2020, 1, 5) << at(2024, 12, 20, 10, 0)
        << between(at(2024, 12, 20, 10, 0), at(2025, 1, 5, 8, 0));
    // A yearly date equal to now moves to next year, which is out of reach; a once date in the
    // same position gives 0.
    QTest::newRow("yearly date exactly now: next year")
        << 0 << 0 << 0 << 1 << tv(10, 0) << monDate << mon << kDueNever;

    // Monthly on one day (day codes -1..-31).
    const QDateTime apr30 = at(2024, 4, 30, 10, 0);
    // Day codes −1 to −31 name a day of the month, and months lacking that day are skipped, so
    // from 30 April the 31st is 31 May.
    QTest::newRow("monthly 31, on 30 April after the time: 31 May")
        << 0 << 0 << 0 << 0 << tv(9, 0) << -31.0 << apr30 << between(apr30, at(2024, 5, 31, 9, 0));
    // From 31 January after the time, February has no 31st, and 31 March is past the cutoff.
    QTest::newRow("monthly 31, on 31 January after the time: 31 March is out of reach")
        << 0 << 0 << 0 << 0 << tv(9, 0) << -31.0 << at(2024, 1, 31, 10, 0) << kDueNever;
    QTest::newRow("monthly 31, on 31 January before the time")
        << 0 << 0 << 0 << 0 << tv(11, 0) << -31.0 << at(2024, 1, 31, 10, 0) << ms(kHour);
    QTest::newRow("monthly 31, on 31 December after the time: 31 January")
        << 0 << 0 << 0 << 0 << tv(9, 0) << -31.0 << at(2024, 12, 31, 10, 0)
        << between(at(2024, 12, 31, 10, 0), at(2025, 1, 31, 9, 0));
    // 30 March follows 29 February; in the 28-day February of 2023, day 29 likewise waits for
    // March.
    QTest::newRow("monthly 30, on 29 February: 30 March")
        << 0 << 0 << 0 << 0 << tv(9, 0) << -30.0 << at(2024, 2, 29, 10, 0)
        << between(at(2024, 2, 29, 10, 0), at(2024, 3, 30, 9, 0));
    QTest::newRow("monthly 29, common-year February: 29 March")
        << 0 << 0 << 0 << 0 << tv(9, 0) << -29.0 << at(2023, 2, 28, 10, 0)
        << between(at(2023, 2, 28, 10, 0), at(2023, 3, 29, 9, 0));
    QTest::newRow("monthly 15, on the 10th")
        << 0 << 0 << 0 << 0 << tv(9, 0) << -15.0 << at(2024, 4, 10, 10, 0)
        << between(at(2024, 4, 10, 10, 0), at(2024, 4, 15, 9, 0));
    QTest::newRow("monthly 15, on the 15th before the time")
        << 0 << 0 << 0 << 0 << tv(11, 0) << -15.0 << at(2024, 4, 15, 10, 0) << ms(kHour);
    // At the due time itself, the monthly code moves to the next month.
    QTest::newRow("monthly 15, on the 15th at the time: next month")
        << 0 << 0 << 0 << 0 << tv(10, 0) << -15.0 << at(2024, 4, 15, 10, 0)
        << between(at(2024, 4, 15, 10, 0), at(2024, 5, 15, 10, 0));
    QTest::newRow("monthly 15, on 20 December: January")
        << 0 << 0 << 0 << 0 << tv(9, 0) << -15.0 << at(2024, 12, 20, 10, 0)
        << between(at(2024, 12, 20, 10, 0), at(2025, 1, 15, 9, 0));
    // Day 40, and a code of −0.5, name no valid day and give 0.
    QTest::newRow("monthly day 40") << 0 << 0 << 0 << 0 << tv(9, 0) << -40.0 << mon << ms(0);
    QTest::newRow("monthly day 0") << 0 << 0 << 0 << 0 << tv(9, 0) << -0.5 << mon << ms(0);

    // Month-day mask (day code -50): bit 0 = day 1 ... bit 30 = day 31.
    const int day1and15 = (1 << 0) | (1 << 14);
    // Day code −50 reads the mask as days of the month; day1and15 is 1 | 16384 = 16385.
    const QDateTime apr10 = at(2024, 4, 10, 10, 0);
    QTest::newRow("month days 1+15, on the 10th")
        << 0 << 0 << 0 << day1and15 << tv(9, 0) << -50.0 << apr10 << between(apr10, at(2024, 4, 15, 9, 0));
    QTest::newRow("month days 1+15, on the 15th after the time: the 1st")
        << 0 << 0 << 0 << day1and15 << tv(9, 0) << -50.0 << at(2024, 4, 15, 10, 0)
        << between(at(2024, 4, 15, 10, 0), at(2024, 5, 1, 9, 0));
    QTest::newRow("month day 10, on the 10th before the time")
        << 0 << 0 << 0 << (1 << 9) << tv(11, 0) << -50.0 << apr10 << ms(kHour);
    QTest::newRow("month day 10, on the 10th at the time: next month")
        << 0 << 0 << 0 << (1 << 9) << tv(10, 0) << -50.0 << apr10 << between(apr10, at(2024, 5, 10, 10, 0));
    // With only day 31 set, 30 April leads to 31 May, but from 31 March after the time, 31 May is
    // past the cutoff.
    QTest::newRow("month day 31 only, in a 30-day month: 31 May")
        << 0 << 0 << 0 << (1 << 30) << tv(9, 0) << -50.0 << apr30 << between(apr30, at(2024, 5, 31, 9, 0));
    QTest::newRow("month day 31 only, in late March after the time: 31 May is out of reach")
        << 0 << 0 << 0 << (1 << 30) << tv(9, 0) << -50.0 << at(2024, 3, 31, 10, 0) << kDueNever;
    QTest::newRow("month day 31 only, on 31 December after the time: January")
        << 0 << 0 << 0 << (1 << 30) << tv(9, 0) << -50.0 << at(2024, 12, 31, 10, 0)
        << between(at(2024, 12, 31, 10, 0), at(2025, 1, 31, 9, 0));
    QTest::newRow("month day 29 only, common-year February: 29 March")
        << 0 << 0 << 0 << (1 << 28) << tv(9, 0) << -50.0 << at(2023, 2, 10, 10, 0)
        << between(at(2023, 2, 10, 10, 0), at(2023, 3, 29, 9, 0));
    QTest::newRow("month days mask 0") << 0 << 0 << 0 << 0 << tv(9, 0) << -50.0 << mon << ms(0);
    // Bit 31 maps to no day, so a mask with only that bit gives 0, as an empty mask does.
    QTest::newRow("month days mask with only bit 31")
        << 0 << 0 << 0 << std::numeric_limits<qint32>::min() << tv(9, 0) << -50.0 << mon << ms(0);

    // Inputs that cannot be computed.
    QTest::newRow("NaN time, week-day mask") << 0 << 0 << 0 << 127 << kNaN << 0.0 << mon << ms(0);
    // Each non-finite or out-of-range input, and an invalid now, gives 0 rather than kDueNever.
    QTest::newRow("NaN time, once") << 0 << 0 << 0 << 0 << kNaN << dv(2024, 5, 1) << mon << ms(0);
    QTest::newRow("infinite time, monthly") << 0 << 0 << 0 << 0 << kInf << -15.0 << mon << ms(0);
    QTest::newRow("NaN day code") << 0 << 0 << 0 << 127 << tv(9, 0) << kNaN << mon << ms(0);
    QTest::newRow("infinite day code") << 0 << 0 << 0 << 0 << tv(9, 0) << kInf << mon << ms(0);
    QTest::newRow("minus infinite day code") << 0 << 0 << 0 << 0 << tv(9, 0) << -kInf << mon << ms(0);
    QTest::newRow("day code past year 9999") << 0 << 0 << 0 << 1 << tv(9, 0) << 1e300 << mon << ms(0);
    QTest::newRow("day code before year 1") << 0 << 0 << 0 << 0 << tv(9, 0) << -1e9 << mon << ms(0);
    QTest::newRow("invalid now") << 0 << 0 << 0 << 127 << tv(9, 0) << 0.0 << QDateTime() << ms(0);
}

void TestDueTime::dueInterval()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, mask);
    QFETCH(double, time);
    QFETCH(double, dayCode);
    QFETCH(QDateTime, now);
    QFETCH(quint32, expected);
    // The offset values are narrowed to qint16; every row's value fits.
    QCOMPARE(ComputeDueInterval(qint16(hours), qint16(minutes), qint16(seconds), mask, time,
                                dayCode, now),
             expected);
}

void TestDueTime::daysToMs_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<quint32>("expected");
    // One millisecond expressed in days, so k × msDay asks for k milliseconds.
    const double msDay = 1.0 / 86'400'000.0;
    QTest::newRow("one day") << 1.0 << ms(kDay);
    // Halves round to the nearest even count: 0.5 → 0, 1.5 → 2 and 2.5 → 2, while 2.6 → 3.
    QTest::newRow("half a millisecond rounds to even 0") << 0.5 * msDay << ms(0);
    QTest::newRow("1.5 ms rounds to even 2") << 1.5 * msDay << ms(2);
    QTest::newRow("2.5 ms rounds to even 2") << 2.5 * msDay << ms(2);
    QTest::newRow("2.6 ms rounds up") << 2.6 * msDay << ms(3);
    // Zero, negative, NaN and infinite day counts all give 0.
    QTest::newRow("zero") << 0.0 << ms(0);
    QTest::newRow("negative") << -1.0 << ms(0);
    QTest::newRow("NaN") << kNaN << ms(0);
    QTest::newRow("infinity") << kInf << ms(0);
    // 4294967294 comes back unchanged, while 60 days (5,184,000,000 ms) exceeds 32 bits and gives
    // kDueNever.
    QTest::newRow("largest 32-bit count minus one") << 4294967294.0 * msDay << ms(4294967294LL);
    QTest::newRow("past 32 bits") << 60.0 << kDueNever;
}

void TestDueTime::daysToMs()
{
    QFETCH(double, days);
    QFETCH(quint32, expected);
    QCOMPARE(nct::daysToMs(days), expected);
}

QTEST_GUILESS_MAIN(TestDueTime)
#include "tst_duetime.moc"
