#include "core/DueTime.h"

#include "util/Days.h"
#include "util/FixedFormat.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace nct {

namespace {
constexpr double kMsPerDay = 86'400'000.0;
constexpr qint64 kMsPerDayWhole = 86'400'000;
// The longest interval a 32-bit millisecond timer is given; anything later is kDueNever.
constexpr double kMaxDueDays = 49.71;
// 29 February comes back within 8 years (e.g. 2096 -> 2104), so 9 years always reach it.
constexpr int kYearsSearched = 9;
// Any set month-day bit is met within three months; 25 leaves plenty of margin.
constexpr int kMonthsSearched = 25;
constexpr quint32 kWeekDayBits = 0x7F;
constexpr quint32 kMonthDayBits = 0x7FFFFFFF;

// The fraction of a date-time value, keeping its sign (x - trunc(x)).
double fractionOf(double value)
{
    return value - std::trunc(value);
}

// Milliseconds on a continuous wall clock: whole days plus the time of day.
qint64 wallMs(QDate date, qint64 msOfDay)
{
    return date.toJulianDay() * kMsPerDayWhole + msOfDay;
}

// An interval in days: not in the future (or NaN) -> 0, beyond the timer's reach -> never.
quint32 dueFromDays(double days)
{
    if (!(days >= 0.0))
        return 0;
    if (days > kMaxDueDays)
        return kDueNever;
    return daysToMs(days);
}

// The same for an exact difference in milliseconds.
quint32 dueFromMs(qint64 ms)
{
    if (ms <= 0)
        return 0;
    if (static_cast<double>(ms) / kMsPerDay > kMaxDueDays)
        return kDueNever;
    return static_cast<quint32>(ms);
}

// The next month after (year, month), December rolling over to January.
void nextMonth(int &year, int &month)
{
    if (++month > 12) {
        month = 1;
        ++year;
    }
}

// What the branches share: today's week day (1 = Monday), the time of day as a fraction
// of a day, and d = the task's time of day minus the time of day now (negative once
// that time has passed today).
struct Moment {
    QDate today;
    QTime clock;
    int weekDay;
    double timeOfDay;
    double d;
};

// Day code 0: the first checked week day from today on (from tomorrow once today's time
// has passed), wrapping round to next week.
quint32 weekDayMaskDue(qint32 mask, const Moment &at)
{
    const quint32 bits = static_cast<quint32>(mask) & kWeekDayBits;
    if (bits == 0)
        return 0;
    const int t = at.weekDay;
    const auto firstFrom = [bits](int from) {
        for (int day = from; day <= 7; ++day)
            if (bits & (1u << (day - 1)))
                return day;
        return 0;
    };
    int day = firstFrom(at.d >= 0 ? t : t + 1);
    if (day == 0)
        day = firstFrom(1);
    const int n = day - t;
    if (n >= 0 && (day != t || at.d >= 0))
        return dueFromDays(at.d + n);
    return dueFromDays(at.d + n + 7);
}

// Day code 8: Monday to Friday; after Friday's time the next one is Monday.
quint32 workingDaysDue(const Moment &at)
{
    const double d = at.d;
    switch (at.weekDay) {
    case 5: return dueFromDays(d >= 0 ? d : d + 3);
    case 6: return dueFromDays(d + 2);
    case 7: return dueFromDays(d + 1);
    default: return dueFromDays(d >= 0 ? d : d + 1);
    }
}

// Day code 9: Saturday and Sunday; on a working day the next one is Saturday.
quint32 weekendDue(const Moment &at)
{
    const double d = at.d;
    switch (at.weekDay) {
    case 6: return dueFromDays(d >= 0 ? d : d + 1);
    case 7: return dueFromDays(d >= 0 ? d : d + 6);
    default: return dueFromDays(d + (6 - at.weekDay));
    }
}

// Day code 10: every hour at minutes:seconds past it, in whole seconds (the current
// milliseconds are ignored); the moment itself counts as passed.
quint32 hourlyDue(qint16 minutes, qint16 seconds, const Moment &at)
{
    const qint64 m = at.clock.minute();
    const qint64 s = at.clock.second();
    qint64 x = (minutes - m) * 60 + (seconds - s);
    if (m * 60 + s >= qint64(minutes) * 60 + seconds)
        x += 3600;
    if (x <= 0)
        return 0;
    return static_cast<quint32>(x * 1000);
}

// Day codes 1..7 (any other value in 0..10 by its whole part): on that week day, next
// week when it is today and the time (as given) is not later than now.
quint32 weeklyDue(double dayCode, double time, const Moment &at)
{
    const int day = static_cast<int>(std::trunc(dayCode));
    const int t = at.weekDay;
    int n;
    if (day != t)
        n = day - t > 0 ? day - t : day + 7 - t;
    else
        n = time <= at.timeOfDay ? 7 : 0;
    return dueFromDays(n + at.d);
}

// A date, mask 0: once at that date and time plus the offset.
quint32 onceDue(qint16 hours, qint16 minutes, qint16 seconds, double dayCode, const Moment &at)
{
    const double wholeDays = std::trunc(dayCode) - toDateValue(at.today);
    const double q = wholeDays + at.d + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0;
    return dueFromDays(q);
}

// A date, mask not 0: yearly on its month and day at the task's time; years without
// that day (29 February) are skipped.
quint32 yearlyDue(double dayCode, double time, const QDateTime &now)
{
    const QDate date = dateOfValue(dayCode);
    const qint64 timeMs = timeOfValue(time).msecsSinceStartOfDay();
    const qint64 nowMs = wallMs(now.date(), now.time().msecsSinceStartOfDay());
    const int first = now.date().year();
    for (int year = first; year < first + kYearsSearched; ++year) {
        if (!DayExists(date.day(), date.month(), year))
            continue;
        const qint64 due = wallMs(QDate(year, date.month(), date.day()), timeMs);
        if (due > nowMs)
            return dueFromMs(due - nowMs);
    }
    return 0;
}

// Day codes -1..-31: monthly on that day; a month without it gives way to the next month.
quint32 monthlyDue(double dayCode, double time, const Moment &at)
{
    const double wholeDay = std::trunc(std::fabs(dayCode));
    if (wholeDay < 1 || wholeDay > 31)
        return 0;
    const int day = static_cast<int>(wholeDay);
    int year = at.today.year();
    int month = at.today.month();
    const int today = at.today.day();
    if (today >= day && (today > day || time <= at.timeOfDay))
        nextMonth(year, month);
    if (!DayExists(day, month, year))
        nextMonth(year, month);
    if (!DayExists(day, month, year))
        return 0;
    const double q = static_cast<double>(at.today.daysTo(QDate(year, month, day))) + at.d;
    return dueFromDays(q);
}

// Day code -50: the first checked month day, month by month from this one, whose date at
// the task's time is later than now.
quint32 monthDaysDue(qint32 mask, double time, const QDateTime &now)
{
    const quint32 bits = static_cast<quint32>(mask) & kMonthDayBits;
    if (bits == 0)
        return 0;
    const qint64 timeMs = timeOfValue(time).msecsSinceStartOfDay();
    const qint64 nowMs = wallMs(now.date(), now.time().msecsSinceStartOfDay());
    int year = now.date().year();
    int month = now.date().month();
    for (int i = 0; i < kMonthsSearched; ++i, nextMonth(year, month)) {
        for (int day = 1; day <= 31; ++day) {
            if (!(bits & (1u << (day - 1))) || !DayExists(day, month, year))
                continue;
            const qint64 due = wallMs(QDate(year, month, day), timeMs);
            if (due > nowMs)
                return dueFromMs(due - nowMs);
        }
    }
    return 0;
}
} // namespace

quint32 daysToMs(double days)
{
    if (!std::isfinite(days) || days <= 0.0)
        return 0;
    // Half to even under the default rounding mode.
    const double ms = std::nearbyint(days * kMsPerDay);
    if (ms >= static_cast<double>(kDueNever))
        return kDueNever;
    return static_cast<quint32>(ms);
}

quint32 ComputeDueInterval(qint16 hours, qint16 minutes, qint16 seconds, qint32 mask,
                           double time, double dayCode, const QDateTime &now)
{
    // Bad input of any kind (NaN, infinities, dates outside the years 1..9999) is an error.
    if (!now.isValid() || now.date().year() < 1 || now.date().year() > 9999
        || !isValidDateTimeValue(time) || !isValidDateTimeValue(dayCode))
        return 0;

    Moment at;
    at.today = now.date();
    at.clock = now.time();
    at.weekDay = at.today.dayOfWeek();
    at.timeOfDay = at.clock.msecsSinceStartOfDay() / kMsPerDay;
    at.d = fractionOf(time) - at.timeOfDay;

    if (dayCode >= 0 && dayCode <= 10) {
        if (dayCode == 0)
            return weekDayMaskDue(mask, at);
        if (dayCode == 8)
            return workingDaysDue(at);
        if (dayCode == 9)
            return weekendDue(at);
        if (dayCode == 10)
            return hourlyDue(minutes, seconds, at);
        return weeklyDue(dayCode, time, at);
    }
    if (dayCode > 10)
        return mask == 0 ? onceDue(hours, minutes, seconds, dayCode, at)
                         : yearlyDue(dayCode, time, now);
    if (dayCode == -50)
        return monthDaysDue(mask, time, now);
    return monthlyDue(dayCode, time, at);
}

} // namespace nct
