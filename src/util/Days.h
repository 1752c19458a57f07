#pragma once
// Calendar checks of the task times: whether a day exists in a month, and the seven
// week days of a weekly task as a check list and as a bit set (Monday = bit 0).

#include <QtGlobal>

#include <array>

namespace nct {

// One flag per week day, Monday first.
using WeekDayChecks = std::array<bool, 7>;

// Whether `day` exists in `month` of `year`; false for any day outside 1..31 or month outside 1..12.
bool DayExists(int day, int month, int year);
// The check list as a bit set: bit i set when entry i is checked.
quint8 weekDaysToMask(const WeekDayChecks &checks);
// The check list of a bit set; bits above bit 6 are ignored.
WeekDayChecks weekDaysFromMask(quint32 mask);
// True when every week day of `inner` is also in `outer` (bits above bit 6 are ignored).
bool weekDaysContained(quint32 inner, quint32 outer);

} // namespace nct
