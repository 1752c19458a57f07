/*
 * Writes the task list to an INI file and reads such a file back in. Export puts the current
 * language under "Header" and each task in its own numbered section, turning the language's
 * schedule labels into numbers. Import translates the names from the file's language and refuses
 * tasks this computer cannot run. It rebuilds each record from the Date, Time and Period values
 * and adds it inside one bulk add, then saves the task list file.
 */
#include "core/TaskExport.h"

#include "core/Services.h"
#include "core/TaskColumns.h"
#include "core/TaskList.h"
#include "core/TaskListFile.h"
#include "core/TaskNames.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/PasswordLock.h"
#include "settings/Settings.h"
#include "util/FixedFormat.h"
#include "util/IniFile.h"
#include "util/Log.h"
#include "util/TextRoutines.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace nct {

namespace {
const QString kHeader = QStringLiteral("Header");

// The "Date" value of an entry: its date, or the number of its kind of schedule.
QString exportDate(const Task &task, const ScheduleLabels &labels, QDate today)
{
    switch (scheduleForm(task, labels)) {
    case ScheduleForm::Once:
        return task.dateText;
    case ScheduleForm::Hourly:
        return QStringLiteral("10");
    case ScheduleForm::WeekDays:
        // Working days are written as 8 and weekend as 9, although both share day code 0 with
        // daily in the record. Import takes these numbers as day codes as they stand.
        if (task.dateText == labels.label(TTimeSetting::tsWorkingDays))
            return QStringLiteral("8");
        if (task.dateText == labels.label(TTimeSetting::tsWeekend))
            return QStringLiteral("9");
        return QStringLiteral("0");
    case ScheduleForm::MonthDays:
        return QStringLiteral("-50");
    case ScheduleForm::Yearly: {
        // A yearly task is written as the full date its column resolves to this year. 29 February,
        // exported in 2025, is written as 2/29/2028.
        const QDate date = dateOfValue(scheduleFromColumns(task, labels, today).dayCode);
        return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
    }
    case ScheduleForm::Weekly:
        // Gives 1..7, or 0 when the name matches no week day.
        return QString::number(labels.weekDayNumber(task.dateText));
    }
    return task.dateText;
}

QString exportTime(const Task &task, const ScheduleLabels &labels, QDate today)
{
    if (scheduleForm(task, labels) != ScheduleForm::Hourly)
        return task.timeText;
    // The minutes and seconds the Time column adds up to ("XX:05:70" is 0:06:10).
    const QTime time = timeOfValue(scheduleFromColumns(task, labels, today).time);
    // The summed minutes and seconds: "XX:05:70" is written as "0:06:10".
    return QStringLiteral("0:") + time.toString(QStringLiteral("mm:ss"));
}

[[noreturn]] void unreadable(const QString &section, const QString &key, const QString &value)
{
    // The section is the task's number in the file, which gives messages such as "Task 3: 'abc' is
    // not a valid date".
    throw std::runtime_error(QStringLiteral("Task %1: '%2' is not a valid %3").arg(section, value, key).toStdString());
}
} // namespace

bool ExportTasks(const QString &fileName, Services &s)
{
    const TaskList &list = *s.tasks;
    const QDate today = s.clock->now().date();
    IniFile ini(fileName);
    ini.clear();
    ini.writeString(kHeader, QStringLiteral("Language"), *s.currentLanguage);
    try {
        int n = 0;
        // Sections are numbered from 1 in list order. Only the yearly and hourly conversions parse
        // the columns here and can throw. A throw returns false before ini.save is reached.
        for (const Task &task : list.tasks()) {
            const QString section = QString::number(++n);
            ini.writeString(section, QStringLiteral("Task"), task.name);
            ini.writeString(section, QStringLiteral("Param"), task.parameter);
            ini.writeString(section, QStringLiteral("Date"), exportDate(task, list.labels(), today));
            ini.writeString(section, QStringLiteral("Time"), exportTime(task, list.labels(), today));
            ini.writeString(section, QStringLiteral("Period"), QString::number(task.tag));
            ini.writeString(section, QStringLiteral("Active"), writeFlagText(task.active));
        }
    } catch (const std::exception &error) {
        s.log->handled(QStringLiteral("ExportTasks"), QString::fromUtf8(error.what()));
        return false;
    }
    QString error;
    if (!ini.save(&error)) {
        s.log->handled(QStringLiteral("ExportTasks"), error);
        return false;
    }
    return true;
}

int ImportTasks(const QString &fileName, Services &s)
{
    // The add-task password comes first; a refusal imports nothing and returns 0.
    if (!s.lock->pass(PasswordLock::AddTask, *s.prompt, *s.texts))
        return 0;
    const IniFile ini(fileName);
    // A file whose header has no language is read as English.lng.
    const QString fileLanguage = ini.readString(kHeader, QStringLiteral("Language"), QStringLiteral("English.lng"));
    const QString current = *s.currentLanguage;
    const TaskNames &names = *s.names;
    const LanguageTexts &texts = *s.texts;
    const int version = s.platform->system().versionCode();
    const QDateTime now = s.clock->now();
    // A refused section beeps and shows the task name with the reason. It is then skipped without
    // ending the import.
    auto refuse = [&](const QString &name, int slotNumber) {
        s.prompt->beep();
        s.prompt->errorBox(name + QStringLiteral(" - ") + texts.text(slotNumber) + QLatin1Char('!'));
    };

    int added = 0;
    // endBulkAdd and the save sit after the catch, so they still run when a section turns out to
    // be unreadable.
    s.tasks->beginBulkAdd();
    // The try encloses the whole loop. The first unreadable value ends the import: tasks already
    // added stay, and later sections are never read.
    try {
        const QStringList sections = ini.sections();
        for (const QString &section : sections) {
            if (section.compare(kHeader, Qt::CaseInsensitive) == 0)
                continue;
            QString name = s.languages->TranslateTaskName(ini.readString(section, QStringLiteral("Task")),
                                                          fileLanguage, current);
            // When the "Task" key translates to an empty name, the "Event" key is tried.
            if (name.isEmpty())
                name = s.languages->TranslateTaskName(ini.readString(section, QStringLiteral("Event")),
                                                      fileLanguage, current);
            if (!names.isKnown(name)) {
                refuse(name, slot::FeatureUnavailable);
                continue;
            }
            const auto kind = names.builtInKind(name);
            if ((kind == TTaskKind::LockComputer || kind == TTaskKind::SendMessage) && is9xFamily(version)) {
                refuse(name, slot::ErrorKindUnavailable);
                continue;
            }
            if (kind == TTaskKind::Download
                && !downloadFolderReady(s.settings->downloadDir, *s.folders, *s.log, s.platform->isSimulated())) {
                refuse(name, slot::ErrorNoDownloadFolder);
                continue;
            }

            TaskRecord record;
            record.name = name;
            record.parameter = ini.readString(section, QStringLiteral("Param"));
            const QString date = ini.readString(section, QStringLiteral("Date")).trimmed();
            // An integer is taken as a day code, as the export writes them: 10 hourly, -50 month
            // days, 1..7 a week day, and 0, 8 or 9 the week-day sets. Text too large for an int
            // fails toInt and is unreadable.
            if (isIntegerText(date)) {
                bool ok = false;
                record.dayCode = date.toInt(&ok);
                if (!ok)
                    unreadable(section, QStringLiteral("date"), date);
            } else {
                const auto parsed = parseFixedDate(date, now.date());
                if (!parsed)
                    unreadable(section, QStringLiteral("date"), date);
                record.dayCode = toDateValue(*parsed);
            }
            const QString timeText = ini.readString(section, QStringLiteral("Time")).trimmed();
            const auto time = parseFixedTime(timeText);
            if (!time)
                unreadable(section, QStringLiteral("time"), timeText);
            record.time = time->msecsSinceStartOfDay() / 86'400'000.0;
            // A missing Period gives mask 0.
            const QString period = ini.readString(section, QStringLiteral("Period"), QStringLiteral("0")).trimmed();
            bool ok = false;
            record.mask = period.toInt(&ok);
            if (!ok)
                unreadable(section, QStringLiteral("number"), period);
            // Any text other than "0" counts as active.
            record.active = ini.readString(section, QStringLiteral("Active")) != QLatin1String("0");
            // Only tasks that addStoredTask accepts are counted.
            if (addStoredTask(record, *s.tasks, names, now))
                ++added;
        }
    } catch (const std::exception &error) {
        s.log->handled(QStringLiteral("ImportTasks"), QString::fromUtf8(error.what()));
    }
    s.tasks->endBulkAdd();
    // The list is saved even when nothing was added.
    s.taskFile->SaveTaskList(*s.tasks, now.date());
    return added;
}

} // namespace nct
