#pragma once
// How the task list shows its entries: the text colour by the weekend rule (with the
// weekend label for a daily task that runs on weekend days only) and the hint of an entry.

#include "core/Task.h"
#include "core/TaskColumns.h"

#include <QString>

namespace nct {

class LanguageTexts;
class TaskList;

struct EntryLook {
    bool red = false;    // drawn red: the task runs on weekend days only
    // The Date column the entry should show; empty when it stays as it is.
    QString relabelledDate;
};

// One-shot and weekly tasks are red on a weekend day; a week-day task is red when each
// of its days lies in the weekend, and then carries the label of time setting 7.
// Hourly, month-day and yearly tasks are black.
EntryLook entryLook(const Task &task, const ScheduleLabels &labels, quint32 weekendMask);

// Gives the week-day tasks of rows first..last (all rows for last < 0) that run on
// weekend days only the label of time setting 7; returns the number relabelled.
int relabelWeekendEntries(TaskList &list, quint32 weekendMask, int first = 0, int last = -1);

// The hint of an entry: its name, parameter and schedule in words of the language.
QString entryHint(const Task &task, const ScheduleLabels &labels, const LanguageTexts &texts);

} // namespace nct
