#pragma once
// The due-time rule: how many milliseconds from a given moment until a task's schedule
// is next due. Intervals are 32-bit millisecond counts, as the task timers take them.

#include <QDateTime>
#include <QtGlobal>

namespace nct {

// The interval that stands for "more than 49.71 days ahead".
inline constexpr quint32 kDueNever = 0xFFFFFFFF;

// A number of days as milliseconds, rounded half to even. NaN, infinities and values
// not above 0 give 0; values past the 32-bit range give kDueNever.
quint32 daysToMs(double days);

// Milliseconds from `now` (a local date and time) until the schedule given by the day
// code `dayCode`, the time `time` (a date-time value whose fraction is the time of day),
// the `mask` and, for a one-shot date, the offset `hours`:`minutes`:`seconds`, is next due.
// 0 means not in the future or an input that cannot be computed; kDueNever means more
// than 49.71 days ahead. Day codes:
//   0        on the week days of `mask` (bit 0 = Monday)
//   1..7     weekly on that week day (1 = Monday)
//   8, 9     Monday to Friday; Saturday and Sunday
//   10       hourly at `minutes`:`seconds` past the hour
//   > 10     a date: once at that date and time plus the offset (mask 0), or yearly on
//            that date's month and day (mask not 0)
//   -1..-31  monthly on that day
//   -50      on the month days of `mask` (bit 0 = day 1 … bit 30 = day 31)
// Differences are taken on the wall clock, as date-time values are: a change of
// daylight-saving time in between does not shift the result.
quint32 ComputeDueInterval(qint16 hours, qint16 minutes, qint16 seconds, qint32 mask,
                           double time, double dayCode, const QDateTime &now);

} // namespace nct
