/*
 * Turns tasks and settings into what the entry form offers and shows, and reads a task back into
 * the form. formFillOf first splits the stored parameter against the target list for "Send
 * Message" and "Wake On LAN". It then picks the time setting from the task's schedule form and
 * parses the Date, Time and Tag columns into a FormFill. A column that cannot be read ends that
 * case with a text in error, keeping whatever was read before it.
 */
#include "core/EntryFormRules.h"

#include "core/TaskNames.h"
#include "core/TaskSetter.h"
#include "util/FixedFormat.h"

namespace nct {

namespace {
constexpr quint32 kAllWeekDays = 0x7F;

// Ignoring letter case; an empty text matches nothing.
bool sameText(const QString &a, const QString &b)
{
    // Without the emptiness check, a target with an empty address or caption would match an empty
    // prefix, such as the text before a leading blank.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The parameter and target of a "Send Message" entry: "<target> <text>". Without a known
// target before the first blank the whole column is the text the person typed.
void splitSendMessage(const QString &column, const QList<TargetEntry> &targets, FormFill &fill)
{
    // The whole column stays the parameter unless a target matches. Example: "Kitchen Dinner is
    // ready" with a target captioned Kitchen gives that target's index and the parameter "Dinner
    // is ready".
    fill.parameter = column;
    const qsizetype blank = column.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return;
    const QString before = column.left(blank);
    // The first target whose address or caption equals the word wins; later ones are never looked
    // at.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (sameText(targets[i].address, before) || sameText(targets[i].caption, before)) {
            fill.targetIndex = static_cast<int>(i);
            fill.parameter = column.mid(blank + 1);
            return;
        }
    }
}

// The target of a "Wake On LAN" entry: "<MAC>*<address>" for a computer, "*<group>" for a
// group. Without a known target the column is a parameter the person typed.
void splitWakeOnLan(const QString &column, const QList<TargetEntry> &targets, FormFill &fill)
{
    // Only a match clears the parameter, because the chosen target then carries the whole column;
    // otherwise it stays as typed.
    fill.parameter = column;
    const qsizetype star = column.indexOf(QLatin1Char('*'));
    if (star < 0)
        return;
    const QString before = column.left(star);
    const QString after = column.mid(star + 1);
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const TargetEntry &t = targets[i];
        // The MAC address was cut so that it and the "*" take at most 13 characters.
        const bool computer = !t.isGroup && sameText(t.address, after) && sameText(t.mac.left(12), before);
        // A group matches only when nothing precedes the star, so "*Office" picks the group
        // captioned Office.
        const bool group = t.isGroup && before.isEmpty() && sameText(t.caption, after);
        if (computer || group) {
            fill.targetIndex = static_cast<int>(i);
            fill.parameter.clear();
            return;
        }
    }
}

// The return value lets the week-day case skip the mask when the time is unreadable; on failure
// time stays empty.
bool readTime(const Task &task, FormFill &fill)
{
    const auto time = parseFixedTime(task.timeText);
    if (!time) {
        fill.error = QStringLiteral("'%1' is not a valid time").arg(task.timeText);
        return false;
    }
    fill.time = *time;
    return true;
}
} // namespace

// Built-in kinds follow their enum order, filtered by what this system shows; the two name lists
// are appended as given, without sorting or removing duplicates.
QList<KindListEntry> kindListEntries(const TaskNames &names, int versionCode, bool elevated,
                                     const QStringList &keyboardTasks, const QStringList &customTasks)
{
    QList<KindListEntry> entries;
    for (int k = 0; k < kTaskKindCount; ++k) {
        const auto kind = TTaskKind(k);
        if (isShownInKindList(kind, versionCode, elevated))
            entries.append({names.name(kind), taskKindInfo(kind).image});
    }
    for (const QString &name : keyboardTasks)
        entries.append({name, 4});
    for (const QString &name : customTasks)
        entries.append({name, 49});
    return entries;
}

// Setting 3 and any number outside 0..10 enable nothing. Example for the presets: with weekendMask
// 0x60, setting 6 gives 0x1F and setting 7 gives 0x60; mask bits above the seven week days are
// dropped.
TimeSettingFields timeSettingFields(int setting, quint32 weekendMask)
{
    TimeSettingFields f;
    switch (setting) {
    case 0:
        f.time = f.date = true;
        break;
    case 1:
        f.time = f.date = f.hours = f.minutes = f.seconds = true;
        break;
    case 2:
        f.hours = f.minutes = f.seconds = true;
        break;
    case 4:
        f.minutes = f.seconds = true;
        break;
    case 5:
    case 6:
    case 7:
        f.time = true;
        f.place = DatePlace::WeekDayList;
        f.weekDayPreset = setting == 5 ? kAllWeekDays
                          : setting == 6 ? (kAllWeekDays & ~weekendMask)
                                         : (kAllWeekDays & weekendMask);
        break;
    case 8:
        f.time = true;
        f.place = DatePlace::WeekDayChoice;
        break;
    case 9:
        f.time = true;
        f.place = DatePlace::MonthDayList;
        break;
    case 10:
        f.time = f.date = true;
        break;
    default:   // 3, "now", uses no field
        break;
    }
    return f;
}

BrowseDialog browseDialogFor(const TaskNames &names, const QString &kindCaption)
{
    // Any caption that does not resolve to one of these three kinds gives None.
    const auto kind = names.builtInKindExact(kindCaption);
    if (kind == TTaskKind::StartApplication || kind == TTaskKind::CloseApplication)
        return BrowseDialog::Application;
    if (kind == TTaskKind::Sound)
        return BrowseDialog::Sound;
    return BrowseDialog::None;
}

QString browseFilter(BrowseDialog dialog)
{
    // "All files" means every file: on Linux most programs have no extension at all.
    switch (dialog) {
    case BrowseDialog::Application:
        return QStringLiteral("Applications (*.exe);;All Files (*)");
    case BrowseDialog::Sound:
        return QStringLiteral("Wave (*.wav);;Mp3 (*.mp3);;All Files (*)");
    case BrowseDialog::None:
        break;
    }
    return QString();
}

QString exportFileFilter()
{
    return QStringLiteral("NCT Tasks (*.ncte)");
}

void setFormTarget(EntryForm &form, const TargetEntry &target)
{
    form.targetCaption = target.caption;
    form.targetAddress = target.address;
    form.targetMac = target.mac;
    form.targetIsGroup = target.isGroup;
}

FormFill formFillOf(const Task &task, const TaskNames &names, const ScheduleLabels &labels,
                    const QList<TargetEntry> &targets, QDate today)
{
    FormFill fill;
    fill.kindName = task.name;
    const auto kind = names.builtInKind(task.name);
    if (kind == TTaskKind::SendMessage)
        splitSendMessage(task.parameter, targets, fill);
    else if (kind == TTaskKind::WakeOnLan)
        splitWakeOnLan(task.parameter, targets, fill);
    else
        fill.parameter = task.parameter;

    switch (scheduleForm(task, labels)) {
    case ScheduleForm::Once:
        fill.timeSetting = 0;
        // A Date column that does not parse leaves date empty without setting error; the time is
        // still read.
        fill.date = parseFixedDate(task.dateText, today);
        readTime(task, fill);
        break;
    case ScheduleForm::Hourly: {
        fill.timeSetting = 4;
        bool okM = false, okS = false;
        // The Time column is read by position as hh:mm:ss, ignoring the hours: "00:15:30" gives
        // minutes 15 and seconds 30.
        const int m = task.timeText.mid(3, 2).toInt(&okM);
        const int s = task.timeText.mid(6, 2).toInt(&okS);
        if (!okM || !okS) {
            fill.error = QStringLiteral("'%1' is not a valid time").arg(task.timeText);
            break;
        }
        fill.minutes = m;
        fill.seconds = s;
        break;
    }
    case ScheduleForm::WeekDays:
        // Labels are compared exactly, letter case included; any other Date text counts as every
        // day (5).
        fill.timeSetting = task.dateText == labels.label(TTimeSetting::tsWorkingDays) ? 6
                           : task.dateText == labels.label(TTimeSetting::tsWeekend)   ? 7
                                                                                      : 5;
        if (readTime(task, fill))
            fill.weekDayMask = task.tag & kAllWeekDays;
        break;
    case ScheduleForm::MonthDays:
        fill.timeSetting = 9;
        fill.monthDayMask = task.tag & 0x7FFFFFFFu;
        readTime(task, fill);
        break;
    case ScheduleForm::Yearly: {
        fill.timeSetting = 10;
        QString text = task.dateText;
        const QString &label = labels.label(TTimeSetting::tsYearly);
        // The yearly label is swapped, ignoring letter case, for today's year, so month and day
        // are kept and the text parses as a full date.
        text.replace(text.indexOf(label, 0, Qt::CaseInsensitive), label.size(), QString::number(today.year()));
        fill.date = parseFixedDate(text, today);
        if (!fill.date) {
            fill.error = QStringLiteral("'%1' is not a valid date").arg(text);
            break;
        }
        readTime(task, fill);
        break;
    }
    case ScheduleForm::Weekly: {
        const int day = labels.weekDayNumber(task.dateText);
        // weekDayNumber gives 0 for an unknown day, otherwise 1 for Monday onward; this error
        // leaves timeSetting at -1, the only case that does.
        if (day == 0) {
            fill.error = QStringLiteral("'%1' is not a valid date").arg(task.dateText);
            break;
        }
        fill.timeSetting = 8;
        fill.weekDayIndex = day - 1;
        readTime(task, fill);
        break;
    }
    }
    return fill;
}

} // namespace nct
