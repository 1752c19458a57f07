#pragma once
// What follows when a keyboard or custom task is renamed or removed in its dialog: the
// scheduled tasks of that name (and the task list file) always, the hot-key and remote-
// button bindings ("HotKey.ini", "Remote.ini") only for an administrator. And what follows
// a language change in those two binding files: their task names are translated.

#include <QString>

#include <optional>

namespace nct {

class Engine;
class LanguageTranslation;
class Log;

class TaskNameChanges {
public:
    // `component` names the dialog in the log lines of failed writes.
    TaskNameChanges(Engine &engine, QString component);

    // The task `oldName` is now `newName`: every scheduled task of the old name (compared
    // without regard to case) takes the new one and the task list file is saved; for an
    // administrator, every binding section whose task is the old name gets the new one.
    void rename(const QString &oldName, const QString &newName);
    // The task `name` is gone: its scheduled tasks are removed and the task list file is
    // saved; for an administrator, its binding sections are erased.
    void remove(const QString &name);

private:
    void rewriteBindings(const QString &fileName, const QString &name, const std::optional<QString> &newName);

    Engine &m_engine;
    QString m_component;
};

// Translates the task name of every section of "HotKey.ini" (or "Remote.ini") in the
// config folder by `translation` (one language file to another by line position), and writes it as
// "Task". The name is "Task", or "Event" (the key's older name) when "Task" is empty, so
// an "Event" moves into "Task". Sections without a task name are left alone, and so is a
// name whose translation is empty; a name not in the source file stays as it is. The file
// is written (atomically) only when a value changed; false when that write failed (logged
// as handled).
bool translateHotKeyBindings(const QString &configFolder, const LanguageTranslation &translation, const Log &log);
bool translateRemoteBindings(const QString &configFolder, const LanguageTranslation &translation, const Log &log);

} // namespace nct
