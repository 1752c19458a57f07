#pragma once
// The rules of the main window's entry form: the kinds its kind list offers, what each
// time setting enables and shows, which kinds browse for a file, the target fields of a
// chosen computer, and how a task of the list is read back into the form for changing.

#include "core/Task.h"
#include "core/TaskColumns.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace nct {

class TaskNames;
struct EntryForm;

struct KindListEntry {
    QString caption;
    int image = 49;
    friend bool operator==(const KindListEntry &, const KindListEntry &) = default;
};

// The built-in kinds shown on this system in their fixed order, then the keyboard tasks
// (picture 4), then the custom tasks (picture 49), each group sorted as given.
QList<KindListEntry> kindListEntries(const TaskNames &names, int versionCode, bool elevated,
                                     const QStringList &keyboardTasks, const QStringList &customTasks);

// The controls that share one place in the form; exactly one of them is shown.
enum class DatePlace { DatePicker, WeekDayList, WeekDayChoice, MonthDayList };

struct TimeSettingFields {
    bool time = false, date = false, hours = false, minutes = false, seconds = false;
    DatePlace place = DatePlace::DatePicker;
    // The days the week-day list is checked with when the setting is chosen.
    std::optional<quint32> weekDayPreset;
};

// What choosing time setting 0..10 enables and shows; the presets of 6 and 7 follow
// the weekend mask.
TimeSettingFields timeSettingFields(int setting, quint32 weekendMask);

enum class BrowseDialog { None, Application, Sound };

// Only "Start_Application", "Close Application" and "Sound" browse for a file.
BrowseDialog browseDialogFor(const TaskNames &names, const QString &kindCaption);
// The file filter of the browse dialog, as a Qt file dialog takes it.
QString browseFilter(BrowseDialog dialog);
// The filter of task export files.
QString exportFileFilter();

// One entry of the target box: this computer, a server or client, or a group.
struct TargetEntry {
    QString caption;
    QString address;   // IP address of a single computer
    QString mac;
    bool isGroup = false;
};

// Fills the target fields of the entry form from the chosen entry.
void setFormTarget(EntryForm &form, const TargetEntry &target);

// A task of the list as the entry form shows it again.
struct FormFill {
    QString kindName;
    QString parameter;
    int targetIndex = -1;          // the target box's entry to choose; -1 leaves it
    int timeSetting = -1;          // -1 when the Date column could not be read
    std::optional<QDate> date;
    std::optional<QTime> time;
    std::optional<int> minutes;
    std::optional<int> seconds;
    std::optional<quint32> weekDayMask;
    std::optional<quint32> monthDayMask;
    std::optional<int> weekDayIndex;   // 0 = Monday
    // Why a column could not be read; what was read before it stays filled.
    QString error;
};

// Reads the entry's kind, parameter (with the target of "Send Message" and "Wake On
// LAN" picked out of it), and its schedule from the Date, Time and Tag columns. A yearly
// date is read in `today`'s year.
FormFill formFillOf(const Task &task, const TaskNames &names, const ScheduleLabels &labels,
                    const QList<TargetEntry> &targets, QDate today);

} // namespace nct
