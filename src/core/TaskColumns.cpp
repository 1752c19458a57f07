/*
 * Reads a task's Date and Time columns back into the day code, time fraction and mask of its file
 * record, and writes them the other way. scheduleForm picks the form by comparing the Date text
 * with the current language's labels. scheduleFromColumns then parses the columns for that form
 * and throws std::runtime_error on text it cannot read; intervalFromColumns catches that and gives
 * 0, while recordOf lets it pass. remainingText and hourlyTimeText format the Remaining and hourly
 * Time columns.
 */
#include "core/TaskColumns.h"

#include "core/DueTime.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "util/Days.h"
#include "util/FixedFormat.h"

#include <cmath>
#include <stdexcept>

namespace nct {

namespace {

[[noreturn]] void unreadable(const QString &what, const QString &text)
{
    throw std::runtime_error(QStringLiteral("'%1' is not a valid %2").arg(text, what).toStdString());
}

double timeValue(const QString &text)
{
    const auto time = parseFixedTime(text);
    if (!time)
        unreadable(QStringLiteral("time"), text);
    // The time as a fraction of a day: "06:00:00" is 21,600,000 ms, which gives 0.25.
    return time->msecsSinceStartOfDay() / 86'400'000.0;
}

// The minutes and seconds of an hourly Time column "XX:mm:ss".
std::pair<int, int> hourlyMinutesSeconds(const QString &timeText)
{
    bool okM = false, okS = false;
    const int m = timeText.mid(3, 2).toInt(&okM);
    const qint64 s = timeText.mid(6).trimmed().toLongLong(&okS);
    if (!okM || !okS || m < 0 || m > 59)
        unreadable(QStringLiteral("time"), timeText);
    // Seconds are not checked when a task is set: "XX:05:70" is five minutes and 70
    // seconds, "XX:05:-5" five minutes less five seconds. Only the place in the hour counts.
    const qint64 inHour = ((m * 60 + s % 3600) % 3600 + 3600) % 3600;
    return {static_cast<int>(inHour / 60), static_cast<int>(inHour % 60)};
}

// A yearly Date column "M/D/<label>" read with the given year; 29 February moves to
// the next year that has one, so that the task keeps its day.
QDate yearlyDate(const QString &dateText, const QString &label, int year)
{
    QString text = dateText;
    const qsizetype at = text.indexOf(label, 0, Qt::CaseInsensitive);
    if (label.isEmpty() || at < 0)
        unreadable(QStringLiteral("date"), dateText);
    // The label is swapped for a leap year so that "2/29/<label>" parses like any other day.
    text.replace(at, label.size(), QStringLiteral("2000"));   // a leap year: every day exists
    const auto date = parseFixedDate(text);
    if (!date)
        unreadable(QStringLiteral("date"), dateText);
    int y = year;
    // Only 29 February can fail here, because the date already parsed in 2000. Read in 2025, it is
    // tried in 2026 and 2027 and kept in 2028.
    while (!DayExists(date->day(), date->month(), y))
        ++y;
    return QDate(y, date->month(), date->day());
}

} // namespace

ScheduleLabels ScheduleLabels::fromTexts(const LanguageTexts &texts)
{
    ScheduleLabels l;
    for (int i = 0; i < kTimeSettingCount; ++i)
        l.timeSettings[i] = texts.text(slot::timeSetting(i));
    for (int d = 0; d < 7; ++d)
        l.weekDays << texts.text(slot::Monday + d);
    l.inactive = texts.text(slot::Inactive);
    l.days = texts.text(slot::WordDays);
    return l;
}

int ScheduleLabels::weekDayNumber(const QString &name) const
{
    const QString wanted = name.trimmed().toUpper();
    for (int d = 0; d < weekDays.size(); ++d)
        if (weekDays[d].trimmed().toUpper() == wanted)
            return d + 1;
    return 0;
}

QString ScheduleLabels::weekDayName(int number) const
{
    if (number < 1 || number > weekDays.size())
        number = 1;
    return weekDays.value(number - 1);
}

ScheduleForm scheduleForm(const Task &task, const ScheduleLabels &labels)
{
    // The order of the tests counts. A valid fixed date wins first. The hourly, daily,
    // working-days and weekend labels must equal the whole text. The month-days label only has to
    // appear in it, with case, and the yearly label in any case. Any other text is taken for a
    // week-day name.
    if (isValidFixedDate(task.dateText))
        return ScheduleForm::Once;
    if (task.dateText == labels.label(TTimeSetting::tsHourly))
        return ScheduleForm::Hourly;
    if (task.dateText == labels.label(TTimeSetting::tsDaily)
        || task.dateText == labels.label(TTimeSetting::tsWorkingDays)
        || task.dateText == labels.label(TTimeSetting::tsWeekend))
        return ScheduleForm::WeekDays;
    const QString &monthDays = labels.label(TTimeSetting::tsMonthDays);
    // An empty label would be contained in every text, so it never matches.
    if (!monthDays.isEmpty() && task.dateText.contains(monthDays))
        return ScheduleForm::MonthDays;
    const QString &yearly = labels.label(TTimeSetting::tsYearly);
    if (!yearly.isEmpty() && task.dateText.contains(yearly, Qt::CaseInsensitive))
        return ScheduleForm::Yearly;
    return ScheduleForm::Weekly;
}

Schedule scheduleFromColumns(const Task &task, const ScheduleLabels &labels, QDate today)
{
    Schedule s;
    switch (scheduleForm(task, labels)) {
    case ScheduleForm::Once:
        // The dereference relies on scheduleForm returning Once only for text that
        // isValidFixedDate accepts.
        s.dayCode = toDateValue(*parseFixedDate(task.dateText));
        s.time = timeValue(task.timeText);
        break;
    case ScheduleForm::Hourly: {
        const auto [m, sec] = hourlyMinutesSeconds(task.timeText);
        s.dayCode = 10;
        // Day code 10 marks an hourly task, and its time is only the place in the hour: 6:10 gives
        // 370 / 86400.
        s.time = (m * 60.0 + sec) / 86400.0;
        break;
    }
    case ScheduleForm::WeekDays:
        // Daily, working-days and weekend tasks share day code 0; only the Tag mask tells them
        // apart.
        s.dayCode = 0;
        s.time = timeValue(task.timeText);
        s.mask = static_cast<qint32>(task.tag);
        break;
    case ScheduleForm::MonthDays:
        s.dayCode = -50;
        s.time = timeValue(task.timeText);
        s.mask = static_cast<qint32>(task.tag);
        break;
    case ScheduleForm::Yearly:
        // The date value depends on today's year, so the same yearly column gives another record
        // once the year changes.
        s.dayCode = toDateValue(yearlyDate(task.dateText, labels.label(TTimeSetting::tsYearly), today.year()));
        s.time = timeValue(task.timeText);
        s.mask = 1;
        break;
    case ScheduleForm::Weekly:
        s.dayCode = labels.weekDayNumber(task.dateText);
        s.time = timeValue(task.timeText);
        break;
    }
    return s;
}

quint32 intervalFromColumns(const Task &task, const ScheduleLabels &labels, const QDateTime &now)
{
    try {
        const Schedule s = scheduleFromColumns(task, labels, now.date());
        // Hourly tasks pass minutes and seconds as separate numbers, with time and mask 0. Every
        // other form passes mask, time fraction and day code.
        if (s.dayCode == 10) {
            const auto [m, sec] = hourlyMinutesSeconds(task.timeText);
            return ComputeDueInterval(0, static_cast<qint16>(m), static_cast<qint16>(sec), 0, 0, 10, now);
        }
        return ComputeDueInterval(0, 0, 0, s.mask, s.time, s.dayCode, now);
    } catch (const std::exception &) {
        return 0;
    }
}

void setColumnsFromSchedule(Task &task, const Schedule &s, const ScheduleLabels &labels)
{
    // Only the Date and Time columns are written; the Tag column keeps whatever it holds.
    const QTime time = timeOfValue(s.time);
    task.timeText = s.dayCode == 10 ? hourlyTimeText(time.minute(), time.second()) : fixedTimeText(time);
    if (s.dayCode == 10) {
        task.dateText = labels.label(TTimeSetting::tsHourly);
    } else if (s.dayCode == 0) {
        task.dateText = labels.label(TTimeSetting::tsDaily);
    } else if (s.dayCode >= 1 && s.dayCode <= 7) {
        task.dateText = labels.weekDayName(static_cast<int>(s.dayCode));
    } else if (s.dayCode > 7) {
        const QDate date = dateOfValue(s.dayCode);
        task.dateText = s.mask == 1 ? QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day())
                                          + QLatin1Char('/') + labels.label(TTimeSetting::tsYearly)
                                    : fixedDateText(date);
    } else {
        task.dateText = labels.label(TTimeSetting::tsMonthDays);
    }
}

TaskRecord recordOf(const Task &task, const ScheduleLabels &labels, QDate today)
{
    const Schedule s = scheduleFromColumns(task, labels, today);
    return {task.name, task.parameter, s.dayCode, s.time, s.mask, task.active};
}

QString remainingText(quint32 intervalMs, const ScheduleLabels &labels)
{
    if (intervalMs == kDueNever)
        return QStringLiteral("> 49 ") + labels.days;
    // Rounded to whole seconds, and hours are not wrapped at 24. 3,725,400 ms is 3725 s,
    // "1:02:05"; 90,061,000 ms gives "25:01:01".
    const auto s = static_cast<qint64>(std::nearbyint(intervalMs / 1000.0));
    return QString::number(s / 3600) + QLatin1Char(':') + QStringLiteral("%1").arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
           + QLatin1Char(':') + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString hourlyTimeText(int minutes, int seconds)
{
    // Values outside 0..99 take the formatted path, so negative or three-digit numbers are written
    // in full. For 0..99 both paths give the same two digits.
    if (minutes < 0 || minutes > 99 || seconds < 0 || seconds > 99)
        return QStringLiteral("XX:%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    const char16_t text[] = {u'X', u'X', u':', char16_t(u'0' + minutes / 10), char16_t(u'0' + minutes % 10), u':',
                             char16_t(u'0' + seconds / 10), char16_t(u'0' + seconds % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 8);
}

} // namespace nct
