#pragma once
// Reading a task's schedule back from its columns: which form the Date column has, the
// interval until the task is next due, and the record of "Nocturo.cfg" it stands for.

#include "core/Task.h"
#include "core/TaskKind.h"
#include "core/TaskRecord.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace nct {

class LanguageTexts;

// The labels of the current language that the Date and Remaining columns use.
struct ScheduleLabels {
    QString timeSettings[kTimeSettingCount];
    QStringList weekDays;   // Monday .. Sunday
    QString inactive;       // the Remaining column of an inactive task
    QString days;           // "> 49 " + days

    static ScheduleLabels fromTexts(const LanguageTexts &texts);
    const QString &label(TTimeSetting s) const { return timeSettings[static_cast<int>(s)]; }
    // 1..7 for a week-day name (trimmed, ignoring case), 0 when none matches.
    int weekDayNumber(const QString &name) const;
    // The name of week day 1..7; Monday's for any other number.
    QString weekDayName(int number) const;
};

enum class ScheduleForm { Once, Hourly, WeekDays, MonthDays, Yearly, Weekly };

ScheduleForm scheduleForm(const Task &task, const ScheduleLabels &labels);

// The day code, time and mask a task stands for (the fields of its file record).
struct Schedule {
    double dayCode = 0;
    double time = 0;     // a date-time value whose fraction is the time of day
    qint32 mask = 0;
};

// Throws std::runtime_error when a column cannot be read (an unreadable date or time).
// `today` fixes the year that a yearly task's Date column is read with; 29 February in
// a year without it is read in the next year that has it.
Schedule scheduleFromColumns(const Task &task, const ScheduleLabels &labels, QDate today);
// The record of "Nocturo.cfg" a task stands for; throws std::runtime_error when a column
// cannot be read.
TaskRecord recordOf(const Task &task, const ScheduleLabels &labels, QDate today);

// The interval until the task is next due, as the due-time rule gives it for the
// schedule of its columns; 0 when it cannot be read.
quint32 intervalFromColumns(const Task &task, const ScheduleLabels &labels, const QDateTime &now);

// The Date and Time columns of a schedule (the reverse of scheduleFromColumns).
void setColumnsFromSchedule(Task &task, const Schedule &schedule, const ScheduleLabels &labels);

// "1:02:05" for an interval in ms; "> 49 " + days for one beyond the horizon.
QString remainingText(quint32 intervalMs, const ScheduleLabels &labels);

// "XX:05:00": the Time column of an hourly task.
QString hourlyTimeText(int minutes, int seconds);

} // namespace nct
