/*
 * Checks whether a calendar day exists and converts the seven week-day flags to and from a bit
 * mask, bit i being entry i.
 */
#include "util/Days.h"

namespace nct {

namespace {
constexpr quint32 kAllWeekDays = 0x7F;

bool isLeapYear(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
} // namespace

bool DayExists(int day, int month, int year)
{
    if (day < 1 || day > 31 || month < 1 || month > 12)
        return false;
    if (day <= 28)
        return true;
    if (day == 29)
        return month != 2 || isLeapYear(year);
    if (day == 30)
        return month != 2;
    // Only day 31 reaches here, and it exists only in these seven months.
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return true;
    default:
        return false;
    }
}

quint8 weekDaysToMask(const WeekDayChecks &checks)
{
    quint8 mask = 0;
    for (int i = 0; i < 7; ++i)
        if (checks[i])
            mask |= quint8(1u << i);
    return mask;
}

WeekDayChecks weekDaysFromMask(quint32 mask)
{
    WeekDayChecks checks{};
    for (int i = 0; i < 7; ++i)
        checks[i] = (mask & (1u << i)) != 0;
    return checks;
}

bool weekDaysContained(quint32 inner, quint32 outer)
{
    // Bits of inner missing from outer: inner 0b101 and outer 0b001 leave 0b100, so false.
    return (inner & ~outer & kAllWeekDays) == 0;
}

} // namespace nct
