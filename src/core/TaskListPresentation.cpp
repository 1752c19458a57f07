/*
 * Decides how a list entry is drawn and described. entryLook sorts the task by its schedule form
 * and tests its day or days against a weekend bit mask, where bit 0 is week day 1 and bit 6 is day
 * 7. relabelWeekendEntries applies entryLook's relabelling to a range of rows through
 * TaskList::setDateText. entryHint builds the hint text from the language texts. Nothing is kept
 * between calls.
 */
#include "core/TaskListPresentation.h"

#include "core/TaskList.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "util/Days.h"
#include "util/FixedFormat.h"

#include <algorithm>

namespace nct {

namespace {
constexpr quint32 kAllWeekDays = 0x7F;

// Day numbers outside 1..7 are never in the mask. Example: mask 0x60 (days 6 and 7) and weekDay 6
// test bit 5 (0x20), which is set, so the answer is true.
bool weekDayInMask(int weekDay, quint32 mask)
{
    return weekDay >= 1 && weekDay <= 7 && (mask & (1u << (weekDay - 1))) != 0;
}
} // namespace

EntryLook entryLook(const Task &task, const ScheduleLabels &labels, quint32 weekendMask)
{
    EntryLook look;
    switch (scheduleForm(task, labels)) {
    case ScheduleForm::Once:
        // A date text that does not parse leaves the entry black.
        if (const auto date = parseFixedDate(task.dateText))
            look.red = weekDayInMask(date->dayOfWeek(), weekendMask);
        break;
    case ScheduleForm::Weekly:
        // A label that gives no day number in 1..7 leaves the entry black.
        look.red = weekDayInMask(labels.weekDayNumber(task.dateText), weekendMask);
        break;
    case ScheduleForm::WeekDays: {
        // A task without any day runs on no weekend day either.
        look.red = (task.tag & kAllWeekDays) != 0 && weekDaysContained(task.tag, weekendMask);
        const QString &weekendLabel = labels.label(TTimeSetting::tsWeekend);
        // The label is set only when the Date column does not show it already, so running the pass
        // again changes and counts nothing.
        if (look.red && task.dateText != weekendLabel)
            look.relabelledDate = weekendLabel;
        break;
    }
    case ScheduleForm::Hourly:
    case ScheduleForm::MonthDays:
    case ScheduleForm::Yearly:
        break;
    }
    return look;
}

int relabelWeekendEntries(TaskList &list, quint32 weekendMask, int first, int last)
{
    // A negative or too-large last means the final row. An empty list gives last = -1, so the loop
    // does not run.
    if (last < 0 || last >= list.count())
        last = list.count() - 1;
    int changed = 0;
    for (int row = std::max(0, first); row <= last; ++row) {
        const EntryLook look = entryLook(list.at(row), list.labels(), weekendMask);
        // An empty relabelledDate means this row needs no change.
        if (!look.relabelledDate.isEmpty()) {
            list.setDateText(row, look.relabelledDate);
            ++changed;
        }
    }
    return changed;
}

QString entryHint(const Task &task, const ScheduleLabels &labels, const LanguageTexts &texts)
{
    const QString head = task.name + QLatin1Char(' ') + task.parameter + QStringLiteral(" - ");
    const QString timePart = QStringLiteral(" - ") + texts.text(slot::Time) + QStringLiteral(": ") + task.timeText;
    const QString datePart = texts.text(slot::Date) + QStringLiteral(": ") + task.dateText;
    const QString days = texts.text(slot::WordDays) + QStringLiteral(": ");
    switch (scheduleForm(task, labels)) {
    case ScheduleForm::Once:
    case ScheduleForm::Weekly:
    case ScheduleForm::Hourly:
        return head + datePart + timePart;
    case ScheduleForm::Yearly:
        return head + labels.label(TTimeSetting::tsYearly) + QStringLiteral(", ") + datePart + timePart;
    case ScheduleForm::MonthDays: {
        QString list;
        // Bits 0..30 stand for month days 1..31. Example: tag 0x5 gives "1; 3; ", with the
        // trailing separator kept.
        for (int day = 1; day <= 31; ++day)
            if (task.tag & (1u << (day - 1)))
                list += QString::number(day) + QStringLiteral("; ");
        return head + labels.label(TTimeSetting::tsMonthDays) + QStringLiteral(", ") + days + list + timePart;
    }
    case ScheduleForm::WeekDays: {
        QString list;
        // Bits 0..6 stand for week days 1..7, named by the schedule labels.
        for (int day = 1; day <= 7; ++day)
            if (task.tag & (1u << (day - 1)))
                list += labels.weekDayName(day) + QStringLiteral("; ");
        return head + task.dateText + QStringLiteral(", ") + days + list + timePart;
    }
    }
    // Reached only when scheduleForm gives a value none of the cases above name; the entry then
    // gets the date-and-time form.
    return head + datePart + timePart;
}

} // namespace nct
