/*
 * Checks a task description and turns it into a task list entry with a due interval and date and
 * time columns. The description comes from the entry form, from a name and an interval, or from a
 * task request record. Each path checks the kind, the parameter, the platform version, the
 * download folder and the password lock, then derives the interval by time setting, either through
 * ComputeDueInterval or as a wall-clock offset. A task meant for another computer goes to the
 * remote forwarder, by the configured protocol, instead of being added here. addLocally adds the
 * entry and its timer, logs it, saves the list file, and puts the computer to sleep for a Turn On
 * task.
 */
#include "core/TaskSetter.h"

#include "core/SleepControl.h"
#include "core/DueTime.h"
#include "core/MessagePane.h"
#include "core/RemoteForwarder.h"
#include "core/Services.h"
#include "core/TaskColumns.h"
#include "core/TaskList.h"
#include "core/TaskListFile.h"
#include "core/TaskNames.h"
#include "core/TaskRequest.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/PasswordLock.h"
#include "settings/Settings.h"
#include "util/FixedFormat.h"
#include "util/IpText.h"
#include "util/Log.h"

#include <QDir>

namespace nct {

namespace {
const QString kEnglish = QStringLiteral("English.lng");

// A fraction of a day: 06:00 gives 21,600,000 ms / 86,400,000 = 0.25, the form the fractional part
// of a date-time value takes.
double timeOfDayValue(QTime time)
{
    return time.msecsSinceStartOfDay() / 86'400'000.0;
}

// Milliseconds of an offset in hours, minutes and seconds; offsets beyond what an
// interval holds are due beyond the horizon.
quint32 offsetMs(qint64 h, qint64 m, qint64 s)
{
    // This is computed in 64 bits so that large offsets cannot overflow before the cap. For
    // example, 1 h 30 m 0 s gives 5,400,000 ms, and anything at or above kDueNever becomes
    // kDueNever.
    const qint64 ms = h * 3'600'000 + m * 60'000 + s * 1000;
    return ms >= qint64(kDueNever) ? kDueNever : static_cast<quint32>(ms);
}

// The wall-clock date and time `ms` after a local date and time. Offsets count on the
// wall clock, as the timers' due instants do, so a change to or from summer time in
// between moves neither the columns nor the due time.
QDateTime wallClockAfter(QDate date, QTime time, qint64 ms)
{
    // Tagging the pair as UTC makes addMSecs plain arithmetic, so 1 h after 01:30 is 02:30 even on
    // a night when the clocks change.
    return QDateTime(date, time, Qt::UTC).addMSecs(ms);
}

qint64 offsetSeconds(qint64 h, qint64 m, qint64 s)
{
    return h * 3600 + m * 60 + s;
}

// False for a date and time that no task can hold (outside the years 1..9999).
bool holdsDate(const QDateTime &wall)
{
    // A QDateTime past Qt's range is invalid, and a valid one must also convert to a date-time
    // value that isValidDateTimeValue accepts.
    return wall.isValid() && isValidDateTimeValue(toDateTimeValue(wall));
}

// The interval until a one-shot wall-clock date and time; 0 when it has passed or
// cannot be held.
quint32 intervalUntil(const QDateTime &wall, const QDateTime &now)
{
    if (!holdsDate(wall))
        return 0;
    // The wall-clock instant is passed as both the time value and the date value, with no offsets
    // and no mask.
    return ComputeDueInterval(0, 0, 0, 0, toDateTimeValue(wall), toDateValue(wall.date()), now);
}

QString yearlyDateText(QDate date, const QString &label)
{
    // The month comes first and there is no year: month 3, day 4 with label L gives "3/4/L".
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day()) + QLatin1Char('/') + label;
}

bool keepsParameter(std::optional<TTaskKind> kind)
{
    // This is false for a name that is no built-in kind, so both SetTask forms drop the parameter
    // of any other name.
    return kind && taskKindInfo(*kind).keepsParameter;
}
} // namespace

// Beeps, shows the slot's text plus `suffix` in an error box, and returns false so that a check
// can end with `return refuse(...)`.
bool TaskSetter::refuse(int slotNumber, const QString &suffix)
{
    m_s.prompt->beep();
    m_s.prompt->errorBox(m_s.texts->text(slotNumber) + suffix);
    return false;
}

bool TaskSetter::needsParameter(const QString &name) const
{
    // Names that are no built-in kind never need a parameter.
    const auto kind = m_s.names->builtInKind(name);
    return kind && taskKindInfo(*kind).needsParameter;
}

bool TaskSetter::downloadFolderMissing() const
{
    // True when downloadFolderReady finds the settings' download folder unusable; whether the
    // platform is simulated is passed on to it.
    return !downloadFolderReady(m_s.settings->downloadDir, *m_s.folders, *m_s.log, m_s.platform->isSimulated());
}

bool TaskSetter::SetTask(const EntryForm &f)
{
    const LanguageTexts &texts = *m_s.texts;
    const TaskNames &names = *m_s.names;
    const ScheduleLabels &labels = m_s.tasks->labels();

    // 1-4: the choices and the parameter the kind needs.
    if (f.kindName.isEmpty())
        return refuse(slot::TaskWord, QStringLiteral("?"));
    const int ts = f.timeSetting;
    // A day-mask setting with no day ticked is refused silently, with no beep and no box.
    if ((ts >= 5 && ts <= 7 && f.weekDayMask == 0) || (ts == 9 && f.monthDayMask == 0))
        return false;
    const auto kind = names.builtInKind(f.kindName);
    // The task is local when the target caption is blank, or when it matches the "this computer"
    // text, ignoring surrounding spaces and letter case.
    const bool local = f.targetCaption.trimmed().isEmpty()
                       || f.targetCaption.trimmed().toUpper() == texts.text(slot::ThisComputer).trimmed().toUpper();
    const QString typed = f.parameter.trimmed();
    if (needsParameter(f.kindName) && typed.isEmpty())
        return refuse(slot::Parameter, QStringLiteral("?"));
    // Wake on LAN aimed at this computer needs a typed parameter, since there is no remote entry
    // to take it from.
    if (kind == TTaskKind::WakeOnLan && local && typed.isEmpty())
        return refuse(slot::RemoteTarget, QStringLiteral("?"));

    // 5-6: name and parameter.
    const QString name = f.kindName;
    QString parameter = typed;
    if (kind == TTaskKind::SendMessage && !local)
        parameter = (f.targetIsGroup ? f.targetCaption.trimmed() : f.targetAddress.left(15)) + QLatin1Char(' ') + typed;
    else if (kind == TTaskKind::WakeOnLan && !local)
        parameter = f.targetIsGroup ? QString(QLatin1Char('*') + f.targetCaption.trimmed())
                                    : QString(QString(f.targetMac + QLatin1Char('*')).left(13) + f.targetAddress);
    // This runs after the remote forms above, so a kind that keeps no parameter ends with none
    // even if one was built.
    if (!keepsParameter(kind))
        parameter.clear();

    // 7-8: what this computer cannot do, and the password.
    const int version = m_s.platform->system().versionCode();
    // Locking and messaging are refused when the version code falls in the 9x family.
    if ((kind == TTaskKind::LockComputer || kind == TTaskKind::SendMessage) && is9xFamily(version))
        return refuse(slot::ErrorKindUnavailable);
    if (kind == TTaskKind::Download && downloadFolderMissing())
        return refuse(slot::ErrorNoDownloadFolder);
    // The password is asked only once the kind, parameter, version and folder checks have passed;
    // the time checks below can still refuse afterwards.
    if (!m_s.lock->pass(PasswordLock::AddTask, *m_s.prompt, texts))
        return false;

    // 9: interval and columns by time setting.
    const QDateTime now = m_s.clock->now();
    const double timeValue = timeOfDayValue(f.time);
    // The NewTask fields are, in order: name, parameter, date column, time column, tag, active,
    // interval. The time column defaults to the form's time, and the cases below overwrite
    // whatever differs.
    NewTask t{name, parameter, {}, fixedTimeText(f.time), 0, true, 0};
    switch (ts) {
    case 0:
        // A one-shot task at the form's date and time; an interval of 0 means that moment has
        // passed.
        t.interval = ComputeDueInterval(0, 0, 0, 0, timeValue, toDateValue(f.date), now);
        if (t.interval == 0)
            return refuse(slot::ErrorTimePassed);
        t.dateText = fixedDateText(f.date);
        break;
    case 1: {
        // A one-shot task at the form's date and time plus the offset. For example, 23:00 plus 2 h
        // gives 01:00 on the next day, and that is what the columns show.
        const QDateTime at = wallClockAfter(f.date, f.time, offsetSeconds(f.hours, f.minutes, f.seconds) * 1000);
        t.interval = intervalUntil(at, now);
        if (t.interval == 0)
            return refuse(slot::ErrorTimePassed);
        t.dateText = fixedDateText(at.date());
        t.timeText = fixedTimeText(at.time());
        break;
    }
    case 2: {
        // A zero offset would fire at once, so it is refused as a time already passed.
        if (f.hours == 0 && f.minutes == 0 && f.seconds == 0)
            return refuse(slot::ErrorTimePassed);
        // The interval is the offset itself, capped by offsetMs, while the columns show now plus
        // the offset on the wall clock.
        t.interval = offsetMs(f.hours, f.minutes, f.seconds);
        const QDateTime at = wallClockAfter(now.date(), now.time(), offsetSeconds(f.hours, f.minutes, f.seconds) * 1000);
        // The offset may fit in an interval while now plus the offset falls after year 9999; that
        // case is refused too.
        if (!holdsDate(at))
            return refuse(slot::ErrorTimePassed);
        t.dateText = fixedDateText(at.date());
        t.timeText = fixedTimeText(at.time());
        break;
    }
    case 3:
        // Fires 2 ms from now; the columns show the present moment.
        t.interval = 2;
        t.dateText = fixedDateText(now.date());
        t.timeText = fixedTimeText(now.time());
        break;
    case 4:
        // Runs every hour at the form's minutes and seconds; the form's hours are not used.
        t.interval = ComputeDueInterval(0, static_cast<qint16>(f.minutes), static_cast<qint16>(f.seconds), 0, 0, 10, now);
        t.dateText = labels.label(TTimeSetting::tsHourly);
        t.timeText = hourlyTimeText(f.minutes, f.seconds);
        break;
    case 5:
    case 6:
    case 7:
        t.interval = ComputeDueInterval(0, 0, 0, static_cast<qint32>(f.weekDayMask), timeValue, 0, now);
        t.dateText = labels.label(TTimeSetting::tsDaily);
        // The week-day mask is kept in the tag, and it is also what a protocol-1 request sends as
        // its mask.
        t.tag = f.weekDayMask;
        break;
    case 8:
        // The list index is 0-based with Monday first, while the day passed on is 1-based: index 0
        // becomes 1, Monday.
        t.interval = ComputeDueInterval(0, 0, 0, 0, timeValue, f.weekDayIndex + 1, now);
        t.dateText = labels.weekDayName(f.weekDayIndex + 1);
        break;
    case 9:
        t.interval = ComputeDueInterval(0, 0, 0, static_cast<qint32>(f.monthDayMask), timeValue, -50, now);
        t.dateText = labels.label(TTimeSetting::tsMonthDays);
        t.tag = f.monthDayMask;
        break;
    case 10:
        t.interval = ComputeDueInterval(0, 0, 0, 1, timeValue, toDateValue(f.date), now);
        // Runs yearly on the form's month and day; the date column shows no year.
        t.dateText = yearlyDateText(f.date, labels.label(TTimeSetting::tsYearly));
        t.tag = 1;
        break;
    default:
        // Any other list index adds nothing and shows nothing.
        return false;
    }

    // 10: a task for another computer is sent there.
    if (!local && kind != TTaskKind::SendMessage && kind != TTaskKind::WakeOnLan) {
        if (!m_s.settings->remote || !m_s.remote) {
            // When remote work is off in the settings, or there is no forwarder, the only sign is
            // a red note in the message pane.
            m_s.pane->append(texts.text(slot::FeatureUnavailable), MessagePane::Color::Red);
            return false;
        }
        // Protocol 1 sends the form's raw choices, so the receiving computer computes its own
        // interval and columns.
        if (m_s.settings->reProtocol == 1) {
            TTaskRequest request = TTaskRequest::fresh(now);
            request.name = name;
            request.parameter = parameter;
            request.kind = ts;
            request.time = toDateTimeValue(QDateTime(f.date, f.time));
            request.date = toDateValue(f.date);
            request.weekDay = f.weekDayIndex + 1;
            // 50 is kNoDayOfMonth, so month days come from the mask. Here the mask is the tag
            // chosen above: the week-day mask, the month-day mask, 1 for yearly, or else 0.
            request.dayOfMonth = 50;
            request.hours = f.hours;
            request.minutes = f.minutes;
            request.seconds = f.seconds;
            request.mask = static_cast<qint32>(t.tag);
            // A single computer with a valid IP text gets the request directly. Anything else is
            // looked up as a group caption, and an empty group sends nothing and shows no message.
            if (!f.targetIsGroup && isValidIpText(f.targetAddress)) {
                m_s.remote->sendTaskRequest(request, f.targetAddress);
            } else {
                const QStringList members = m_s.remote->groupMembers(f.targetCaption.trimmed());
                if (!members.isEmpty())
                    m_s.remote->sendTaskRequest(request, members.join(QLatin1Char(';')));
            }
            // Nothing was added here, so the form reports false even after sending.
            return false;
        }
        if (m_s.settings->reProtocol == 0) {
            const QStringList targets = f.targetIsGroup ? m_s.remote->groupMembers(f.targetCaption.trimmed())
                                                        : QStringList{f.targetAddress};
            for (const QString &target : targets) {
                // Protocol 0 sends the name, the parameter and the interval computed on this
                // computer to each target in turn. Each failure is shown and logged, and the
                // remaining targets are still tried.
                if (!m_s.remote->sendOldTaskRequest(name, parameter, t.interval, target)) {
                    // A group's member is named by its address, a single computer by its caption.
                    const QString shown = f.targetIsGroup ? target : f.targetCaption.trimmed();
                    m_s.pane->append(shown + QStringLiteral(": ") + texts.text(slot::ConnectionFailed),
                                     MessagePane::Color::Green);
                    m_s.log->write(QStringLiteral("Sending to ") + target + QStringLiteral(" failed"));
                }
            }
            return false;
        }
    }

    // With `asking` set to true, a Turn On task may ask for confirmation before sleeping.
    addLocally(t, true);
    return true;
}

bool TaskSetter::SetTask(const QString &name, const QString &parameter, quint32 intervalMs)
{
    // An empty name or a zero interval adds nothing and shows nothing.
    if (name.isEmpty() || intervalMs == 0)
        return false;
    if (!m_s.lock->pass(PasswordLock::AddTask, *m_s.prompt, *m_s.texts))
        return false;
    const QDateTime now = m_s.clock->now();
    // The columns show now plus the interval on the wall clock, while the interval itself is used
    // as given.
    const QDateTime at = wallClockAfter(now.date(), now.time(), intervalMs);
    NewTask t{name, keepsParameter(m_s.names->builtInKind(name)) ? parameter : QString(),
              fixedDateText(at.date()), fixedTimeText(at.time()), 0, true, intervalMs};
    addLocally(t, true);
    return true;
}

int TaskSetter::SetTaskFromRequest(const TTaskRequest &r)
{
    const TaskNames &names = *m_s.names;
    const ScheduleLabels &labels = m_s.tasks->labels();

    // Without administrator rights every request is refused before its contents are looked at.
    // After that, the first failed check decides the code, in this order: time setting, name,
    // parameter, version, folder, lock, dates.
    if (!m_s.administrator)
        return result::NotAdministrator;
    if (r.kind < 0 || r.kind > 10)
        return result::BadTimeSetting;

    // The name: known here as it is, or an English name of a built-in kind. Under the
    // English language file a name keeps the spelling it came with.
    QString name = r.name;
    if (!names.isKnown(name)) {
        // Having no current language counts as English.
        const QString current = m_s.currentLanguage ? *m_s.currentLanguage : kEnglish;
        // Under English there is no other language to translate from, so an unknown name stays
        // unknown.
        if (current.compare(kEnglish, Qt::CaseInsensitive) == 0)
            return result::UnknownTask;
        // Translates an English kind name into the current language's name; an empty or still
        // unknown result is refused.
        name = m_s.languages->TranslateTaskName(name, kEnglish, current);
        if (name.isEmpty() || !names.isKnown(name))
            return result::UnknownTask;
    }
    const auto kind = names.builtInKind(name);

    QString parameter = r.parameter;
    if (needsParameter(name) && parameter.trimmed().isEmpty())
        return result::MissingParameter;
    // Unlike the window form, eject and close keep whatever parameter came with the record, and
    // apart from them only kinds that need a parameter keep theirs.
    if (kind != TTaskKind::EjectCdRom && kind != TTaskKind::CloseCdRom && !needsParameter(name))
        parameter.clear();

    const int version = m_s.platform->system().versionCode();
    if ((kind == TTaskKind::LockComputer || kind == TTaskKind::SendMessage) && is9xFamily(version))
        return result::NeedsNt;
    if (kind == TTaskKind::Download && downloadFolderMissing())
        return result::NoDownloadFolder;
    // A lock on adding tasks refuses the request outright; no password is asked for a record.
    if (m_s.lock->guards(PasswordLock::AddTask))
        return result::Locked;
    const QString target = r.target.trimmed();
    if (target.isEmpty() && parameter.isEmpty() && kind == TTaskKind::WakeOnLan)
        return result::MissingParameter;

    // Interval and columns by time setting. Values that are no date or time are refused
    // as a time not in the future.
    const QDateTime now = m_s.clock->now();
    // Settings 2, 3 and 4 do not use r.time, and settings 0, 1 and 10 also need a valid r.date. A
    // NaN or out-of-range value is refused here, before any conversion.
    const bool timeUsed = r.kind != 2 && r.kind != 3 && r.kind != 4;
    if (timeUsed && (!isValidDateTimeValue(r.time) || ((r.kind <= 1 || r.kind == 10) && !isValidDateTimeValue(r.date))))
        return result::NotInFuture;
    const QTime time = timeOfValue(r.time);
    const double timeOfDay = timeOfDayValue(time);
    // The tag starts as the record's mask reinterpreted as unsigned, so a negative mask keeps its
    // bits.
    NewTask t{name, parameter, {}, fixedTimeText(time), static_cast<quint32>(r.mask), r.active, 0};
    // These are working copies: defaults filled in below go into both the entry and any forwarded
    // record.
    qint32 mask = r.mask;
    int weekDay = r.weekDay;
    switch (r.kind) {
    case 0:
        t.interval = ComputeDueInterval(0, 0, 0, 0, r.time, r.date, now);
        if (t.interval == 0)
            return result::NotInFuture;
        t.dateText = fixedDateText(dateOfValue(r.date));
        break;
    case 1: {
        // Negative offsets are refused before they can move the time backwards.
        if (r.hours < 0 || r.minutes < 0 || r.seconds < 0)
            return result::NegativeTime;
        const QDateTime at = wallClockAfter(dateOfValue(r.date), time, offsetSeconds(r.hours, r.minutes, r.seconds) * 1000);
        t.interval = intervalUntil(at, now);
        if (t.interval == 0)
            return result::NotInFuture;
        t.dateText = fixedDateText(at.date());
        t.timeText = fixedTimeText(at.time());
        break;
    }
    case 2: {
        if (r.hours < 0 || r.minutes < 0 || r.seconds < 0)
            return result::NegativeTime;
        if (r.hours == 0 && r.minutes == 0 && r.seconds == 0)
            return result::NotInFuture;
        t.interval = offsetMs(r.hours, r.minutes, r.seconds);
        const QDateTime at = wallClockAfter(now.date(), now.time(), offsetSeconds(r.hours, r.minutes, r.seconds) * 1000);
        if (!holdsDate(at))
            return result::NotInFuture;   // beyond the dates a task can hold
        t.dateText = fixedDateText(at.date());
        t.timeText = fixedTimeText(at.time());
        break;
    }
    case 3:
        t.interval = 2;
        t.dateText = fixedDateText(now.date());
        t.timeText = fixedTimeText(now.time());
        break;
    case 4:
        // Only the minutes are range-checked; the seconds pass through as they are.
        if (r.minutes < 0 || r.minutes > 59)
            return result::BadMinutes;
        t.interval = ComputeDueInterval(0, static_cast<qint16>(r.minutes), static_cast<qint16>(r.seconds), 0, 0, 10, now);
        t.dateText = labels.label(TTimeSetting::tsHourly);
        t.timeText = hourlyTimeText(r.minutes, r.seconds);
        break;
    case 5:
    case 6:
    case 7:
        // When no days are given, a default set is used: 127 sets the seven lowest bits, 31 the
        // lowest five, and 96 the two above those.
        if (mask == 0)
            mask = r.kind == 5 ? 127 : r.kind == 6 ? 31 : 96;
        t.interval = ComputeDueInterval(0, 0, 0, mask, timeOfDay, 0, now);
        t.dateText = labels.label(TTimeSetting::tsDaily);
        t.tag = static_cast<quint32>(mask);
        break;
    case 8:
        if (weekDay < 1 || weekDay > 7)
            return result::BadWeekDay;
        t.interval = ComputeDueInterval(0, 0, 0, 0, timeOfDay, weekDay, now);
        t.dateText = labels.weekDayName(weekDay);
        break;
    case 9:
        // A day of month other than 50 replaces the mask with that one day's bit, ignoring its
        // sign: 3 or -3 gives 1 << 2 = 4, while 0 or 32 gives 0, which is refused below.
        if (r.dayOfMonth != 50) {
            const int day = r.dayOfMonth < 0 ? -r.dayOfMonth : r.dayOfMonth;
            mask = day >= 1 && day <= 31 ? qint32(1u << (day - 1)) : 0;
        }
        // Bit 31 on its own does not count as a month day.
        if ((mask & 0x7FFFFFFF) == 0)
            return result::NoMonthDay;
        t.interval = ComputeDueInterval(0, 0, 0, mask, timeOfDay, -50, now);
        t.dateText = labels.label(TTimeSetting::tsMonthDays);
        t.tag = static_cast<quint32>(mask);
        break;
    case 10:
        // Takes r.time and r.date as they are; the tag stays the record's mask.
        t.interval = ComputeDueInterval(0, 0, 0, 1, r.time, r.date, now);
        t.dateText = yearlyDateText(dateOfValue(r.date), labels.label(TTimeSetting::tsYearly));
        break;
    }
    // This catches every setting whose schedule yields no due time, not only the one-shot ones.
    if (t.interval == 0)
        return result::NotInFuture;   // the schedule never comes due

    // A task for another computer is sent there.
    if (!target.isEmpty() && kind != TTaskKind::WakeOnLan && kind != TTaskKind::SendMessage) {
        if (!m_s.settings->remote || !m_s.remote)
            return result::UnknownTask;
        if (m_s.settings->reProtocol == 1) {
            // The forwarded copy carries this computer's resolved name, the cleaned parameter and
            // the filled-in defaults. It is sent as active, and with its target cleared, so that a
            // receiver that handles it as this method does adds it rather than passing it on.
            TTaskRequest forward = r;
            forward.name = name;
            forward.parameter = parameter;
            forward.mask = mask;
            forward.weekDay = weekDay;
            forward.target.clear();
            forward.active = true;
            if (isValidIpText(target)) {
                m_s.remote->sendTaskRequest(forward, target);
                return result::Forwarded;
            }
            // A non-IP target is taken as a group caption; an unknown or empty group answers
            // SendFailed.
            const QStringList members = m_s.remote->groupMembers(target);
            if (members.isEmpty())
                return result::SendFailed;
            m_s.remote->sendTaskRequest(forward, members.join(QLatin1Char(';')));
            return result::Forwarded;
        }
        if (m_s.settings->reProtocol == 0) {
            const QStringList targets = isValidIpText(target) ? QStringList{target} : m_s.remote->groupMembers(target);
            // The answer is Forwarded only if there was a target to send to and every send worked;
            // any failed target turns it into SendFailed.
            int outcome = targets.isEmpty() ? result::SendFailed : result::Forwarded;
            for (const QString &address : targets) {
                if (!m_s.remote->sendOldTaskRequest(name, parameter, t.interval, address)) {
                    m_s.pane->append(address + QStringLiteral(": ") + m_s.texts->text(slot::ConnectionFailed),
                                     MessagePane::Color::Green);
                    m_s.log->write(QStringLiteral("Sending to ") + address + QStringLiteral(" failed"));
                    outcome = result::SendFailed;
                }
            }
            return outcome;
        }
    }

    // The parameter column of a task aimed at another computer.
    if (!target.isEmpty() && kind == TTaskKind::SendMessage) {
        // Messages name the target before the text, as in the window form; here the target is the
        // record's trimmed text.
        t.parameter = target + QLatin1Char(' ') + parameter;
    } else if (!target.isEmpty() && kind == TTaskKind::WakeOnLan) {
        const QString mac = m_s.remote ? m_s.remote->clientMac(target) : QString();
        // With a known MAC the parameter is MAC plus '*', cut to 13 characters, followed by the
        // target; without a MAC it is '*' followed by the target.
        t.parameter = mac.isEmpty() ? QString(QLatin1Char('*') + target) : QString(QString(mac + QLatin1Char('*')).left(13) + target);
    }
    // With `asking` set to false, a record never prompts, so Turn On sleeps without confirmation.
    return addLocally(t, false);
}

int TaskSetter::addLocally(const NewTask &n, bool asking)
{
    TaskList &list = *m_s.tasks;
    const bool turnOn = m_s.names->is(n.name, TTaskKind::TurnOn);
    Task task;
    task.name = n.name;
    task.parameter = n.parameter;
    task.dateText = n.dateText;
    task.timeText = n.timeText;
    task.tag = n.tag;
    task.active = n.active;
    // The list returns the row it placed the task in, and the new id is read back from that row. A
    // Turn On task passes false as the first option flag, and a kDueNever interval passes false as
    // the last.
    const int row = list.add(std::move(task), {!turnOn, n.interval, n.interval != kDueNever});
    const int id = list.at(row).id;
    m_s.log->write(QStringLiteral("Set Task: ") + n.name + QStringLiteral(" | ") + n.parameter + QStringLiteral(" | ")
                   + n.dateText + QStringLiteral(" | ") + n.timeText);
    // The whole list is saved after each addition, with today's date from the clock.
    m_s.taskFile->SaveTaskList(list, m_s.clock->now().date());
    // Sleeps only after the entry, the log line and the file are written.
    if (turnOn)
        sleepForTurnOn(asking);
    return id;
}

// Our own sleep goes through the power events, which arm the wake-up alarm first.
bool TaskSetter::sleepNow(bool hibernate)
{
    // With a SleepControl present, sleep goes through it; otherwise the platform power calls are
    // used directly.
    if (m_s.sleep)
        return m_s.sleep->sleepNow(hibernate ? SleepControl::Sleep::Hibernate : SleepControl::Sleep::Standby);
    platform::PowerControl &power = m_s.platform->power();
    return hibernate ? power.hibernate() : power.suspend();
}

// "Turn On" sleeps now; the wake-up timer wakes the computer at the task's time. It
// hibernates where the system allows it, else it stands by: many computers have no
// hibernation (no swap to resume from, or a policy), and a refused sleep would leave
// the computer running with nothing to wake.
void TaskSetter::sleepForTurnOn(bool asking)
{
    platform::PowerControl &power = m_s.platform->power();
    const int version = m_s.platform->system().versionCode();
    // Hibernation is tried only when the AC line status is 1 or the version code is at least 16,
    // and also the version code is 5 or at least 10.
    bool hibernate = (power.powerStatus().acLineStatus == 1 || version >= 16) && (version >= 10 || version == 5);
    // The shutdown privilege is held only across the sleep call, and it is dropped before
    // returning whatever the outcome.
    power.enableShutdownPrivilege(true);
    if (hibernate && !power.hibernateAllowed()) {
        m_s.log->write(QStringLiteral("Turn On: hibernation is not allowed here, standby instead"));
        hibernate = false;
    }
    const TaskNames &names = *m_s.names;
    if (hibernate) {
        // Without `asking` no confirmation is shown. Declining skips the sleep but leaves the task
        // in the list.
        if (!asking || m_s.prompt->confirm(QStringLiteral("Nocturo"), m_s.texts->text(slot::AskHibernate))) {
            if (asking) {
                m_s.pane->append(names.name(TTaskKind::Hibernate), MessagePane::Color::Blue);
                m_s.log->write(names.name(TTaskKind::Hibernate));
            }
            // A failed sleep is only logged, together with the platform's last error.
            if (!sleepNow(true))
                m_s.log->write(QStringLiteral("Hibernate/Standby before Turn On failed ") + m_s.platform->lastError());
        }
    } else if (!asking || m_s.prompt->confirm(QStringLiteral("Nocturo"), m_s.texts->text(slot::AskStandby))) {
        if (asking) {
            m_s.pane->append(names.name(TTaskKind::Standby), MessagePane::Color::Blue);
            m_s.log->write(names.name(TTaskKind::Standby));
        }
        if (!sleepNow(false))
            m_s.log->write((asking ? QStringLiteral("Hibernate/Standby before Turn On failed ")
                                   : QStringLiteral("Standby before Turn On failed "))
                           + m_s.platform->lastError());
    }
    power.enableShutdownPrivilege(false);
}

} // namespace nct
