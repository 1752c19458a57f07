#pragma once
// Custom tasks: task kinds that call a function without arguments in a library. They are
// stored in "CustomTasks.ini" of the configuration folder, one section per task with the
// keys "Dll" and "Method".

#include "core/CustomTaskRequest.h"
#include "core/EntryFormRules.h"

#include <QString>
#include <QStringList>

namespace nct {

class Engine;
class Log;
class TaskNames;
namespace platform { class Platform; }

class CustomTasks {
public:
    CustomTasks(QString configFolder, const TaskNames &names, const Log &log, platform::Platform &platform);

    QString filePath() const;

    // The section names, sorted without regard to case; empty when there is no file.
    QStringList CustomTaskNames() const;
    // The stored task; the name is empty when there is no such section.
    TCustomTaskRequest ReadCustomTask(const QString &name) const;
    // 1 written; -2 a built-in kind name, -3 a keyboard task, -4 already a custom task
    // (all ignoring case); 0 when the file cannot be written (logged as handled).
    int AddCustomTask(const TCustomTaskRequest &task);
    // 1 erased; -2 no such section; 0 when the file cannot be written (logged as handled).
    int RemoveCustomTask(const QString &name);
    // Calls the task's function; a failure writes "<name> failed" to the log.
    bool PerformCustomTask(const QString &name);

private:
    QString m_configFolder;
    const TaskNames &m_names;
    const Log &m_log;
    platform::Platform &m_platform;
};

// The kind list as the main window shows it now: the built-in kinds this system offers,
// the keyboard tasks, the custom tasks. The binding dialogs offer the same list.
QList<KindListEntry> currentKindList(Engine &engine);

} // namespace nct
