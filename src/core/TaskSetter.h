#pragma once
// The two ways a task enters the list: `SetTask` from the entry form (or, short, from a
// name, a parameter and an interval) and `SetTaskFromRequest` from a task request record,
// answering with a result code. Both check the input, hand a task for another computer
// to the remote seam, or add it here: entry, timer, log line, file.

#include "core/TaskKind.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace nct {

struct Services;
struct TTaskRequest;

// The values of the entry form, as the window hands them over.
struct EntryForm {
    QString kindName;            // the selected kind's caption; empty: none selected
    int timeSetting = 0;         // the selected entry of the time-setting list
    QDate date;                  // efDate
    QTime time;                  // efTime
    int hours = 0, minutes = 0, seconds = 0;
    quint32 weekDayMask = 0;     // ccbDays
    quint32 monthDayMask = 0;    // cmbNoDays
    int weekDayIndex = 0;        // cmbDays, 0 = Monday
    QString parameter;           // efParam
    // efRemote: the chosen entry. Its caption equal to "this computer" means local.
    QString targetCaption;
    QString targetAddress;       // IP address of a single computer
    QString targetMac;
    bool targetIsGroup = false;
};

// Result codes of SetTaskFromRequest besides a new id (> 0).
namespace result {
inline constexpr int Forwarded = 1;
inline constexpr int Error = 0;
inline constexpr int BadTimeSetting = -2;
inline constexpr int UnknownTask = -3;
inline constexpr int MissingParameter = -4;
inline constexpr int NeedsNt = -6;
inline constexpr int NoDownloadFolder = -7;
inline constexpr int Locked = -8;
inline constexpr int NotInFuture = -9;
inline constexpr int SendFailed = -10;
inline constexpr int NotAdministrator = -12;
inline constexpr int BadWeekDay = -13;
inline constexpr int NoMonthDay = -14;
inline constexpr int BadMinutes = -15;
inline constexpr int NegativeTime = -17;
} // namespace result

class TaskSetter {
public:
    explicit TaskSetter(Services &services) : m_s(services) {}

    // Window form: refusals are reported through the person port. True when a task
    // was added here; false when refused, cancelled or sent to another computer.
    bool SetTask(const EntryForm &form);
    // Short form: a local task due in `intervalMs`.
    bool SetTask(const QString &name, const QString &parameter, quint32 intervalMs);
    // A request record: the new id, 1 when forwarded, or a negative refusal code.
    int SetTaskFromRequest(const TTaskRequest &request);

private:
    struct NewTask {
        QString name, parameter, dateText, timeText;
        quint32 tag = 0;
        bool active = true;
        quint32 interval = 0;
    };
    // Adds the task locally; returns its id. `asking`: the window form may ask questions.
    int addLocally(const NewTask &task, bool asking);
    void sleepForTurnOn(bool asking);
    bool sleepNow(bool hibernate);
    bool refuse(int slot, const QString &suffix = QString());
    QString paramRule(const QString &name, const QString &parameter) const;
    bool needsParameter(const QString &name) const;
    bool downloadFolderMissing() const;

    Services &m_s;
};

} // namespace nct
