#pragma once
// "Nocturo.cfg": the task list as 368-byte records, written whole after every change and
// read at start (and after the wall clock was set).

#include "core/TaskColumns.h"
#include "core/TaskRecord.h"

#include <QDateTime>
#include <QString>

namespace nct {

class Log;
class TaskList;
class TaskNames;
namespace platform { class Notices; }

// Adds one stored task to the list: completes old masks, computes its interval, drops
// it when its time has passed, and arms its timer ("Turn On" has none). True when added.
bool addStoredTask(TaskRecord record, TaskList &list, const TaskNames &names, const QDateTime &now);

// The record a task stands for; throws std::runtime_error when a column cannot be read.
TaskRecord recordOf(const Task &task, const ScheduleLabels &labels, QDate today);

class TaskListFile {
public:
    TaskListFile(QString configFolder, const Log &log, platform::Notices &notices);

    const QString &path() const { return m_path; }

    // Writes every entry in list order, then posts change notice 0. When an entry cannot
    // be turned into a record or the file cannot be written, the old file stays whole.
    bool SaveTaskList(const TaskList &list, QDate today);

    // Reads the file into the list; returns the number of tasks added. A damaged file
    // keeps the tasks read before the damage and is set aside beside itself.
    int LoadTaskList(TaskList &list, const TaskNames &names, const QDateTime &now);

private:
    void setAside(const QByteArray &bytes);

    QString m_path;
    const Log &m_log;
    platform::Notices &m_notices;
};

} // namespace nct
