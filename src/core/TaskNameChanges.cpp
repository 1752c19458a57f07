/*
 * Carries a renamed or removed task name into the scheduled task list and, for an administrator,
 * into the two binding INI files in the config folder. It also translates the task names in those
 * files after a language change. A binding section names its task under "Task", or under the older
 * key "Event" when "Task" is empty, and every rewrite stores the name under "Task". Task names are
 * compared without regard to case. Failed writes and exceptions are logged as handled, not passed
 * to the caller.
 */
#include "core/TaskNameChanges.h"

#include "core/Engine.h"
#include "settings/Language.h"
#include "util/IniFile.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace nct {

namespace {

const QString kTask = QStringLiteral("Task");
const QString kEvent = QStringLiteral("Event");
const QString kHotKeyFile = QStringLiteral("HotKey.ini");
const QString kRemoteFile = QStringLiteral("Remote.ini");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A binding's task: "Task", else the older key "Event".
QString taskOf(const IniFile &ini, const QString &section)
{
    const QString task = ini.readString(section, kTask);
    // A non-empty "Task" wins even when "Event" holds another name.
    return task.isEmpty() ? ini.readString(section, kEvent) : task;
}

bool translateBindings(const QString &path, const LanguageTranslation &translation, const Log &log)
{
    try {
        // A missing file counts as success, since there is nothing to translate.
        if (!QFile::exists(path))
            return true;
        IniFile ini(path);
        bool changed = false;
        for (const QString &section : ini.sections()) {
            const QString name = taskOf(ini, section);
            if (name.isEmpty())
                continue;
            const QString translated = translation.translate(name);
            // For a section with only "Event", readString of "Task" is empty, so any non-empty
            // translation is written and the name moves into "Task".
            if (translated.isEmpty() || translated == ini.readString(section, kTask))
                continue;
            ini.writeString(section, kTask, translated);
            changed = true;
        }
        QString error;
        // The file is saved only when a section changed, so an untouched file is not rewritten.
        if (changed && !ini.save(&error)) {
            log.handled(QFileInfo(path).fileName(), error);
            return false;
        }
        return true;
    } catch (const std::exception &error) {
        log.handled(QFileInfo(path).fileName(), QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace

TaskNameChanges::TaskNameChanges(Engine &engine, QString component)
    : m_engine(engine), m_component(std::move(component))
{
}

void TaskNameChanges::rename(const QString &oldName, const QString &newName)
{
    // Only the binding files depend on the role. The task list is changed and saved for everyone.
    if (m_engine.isAdministrator()) {
        rewriteBindings(kRemoteFile, oldName, newName);
        rewriteBindings(kHotKeyFile, oldName, newName);
    }
    TaskList &list = m_engine.tasks();
    // Every matching entry takes the new name, and the list is saved once after all of them
    // change.
    for (int i = 0; i < list.count(); ++i)
        if (sameName(list.at(i).name, oldName))
            list.setName(i, newName);
    m_engine.saveTaskList();
}

void TaskNameChanges::remove(const QString &name)
{
    if (m_engine.isAdministrator()) {
        rewriteBindings(kRemoteFile, name, std::nullopt);
        rewriteBindings(kHotKeyFile, name, std::nullopt);
    }
    const TaskList &list = m_engine.tasks();
    // Walks backwards so that removing row i does not shift rows still to be visited. Example:
    // with matches at rows 2 and 3, row 3 goes first and row 2 stays where it was.
    for (int i = list.count() - 1; i >= 0; --i)
        if (sameName(list.at(i).name, name))
            m_engine.removeTaskAt(i);
    m_engine.saveTaskList();
}

// Renames (new name given) or erases (none) the sections of a binding file whose task is
// `name`.
void TaskNameChanges::rewriteBindings(const QString &fileName, const QString &name,
                                      const std::optional<QString> &newName)
{
    try {
        const QString path = QDir(m_engine.folders().config).filePath(fileName);
        if (!QFile::exists(path))
            return;
        IniFile ini(path);
        bool changed = false;
        for (const QString &section : ini.sections()) {
            const QString task = taskOf(ini, section);
            // Sections with no task name, or with another task, are skipped.
            if (task.isEmpty() || !sameName(task, name))
                continue;
            // A rename writes under "Task" even when the name came from "Event". A removal erases
            // the whole section.
            if (newName)
                ini.writeString(section, kTask, *newName);
            else
                ini.eraseSection(section);
            changed = true;
        }
        QString error;
        // A failed save is only logged under the dialog's component name; rename and remove carry
        // on with the task list.
        if (changed && !ini.save(&error))
            m_engine.log().handled(m_component, error);
    } catch (const std::exception &error) {
        m_engine.log().handled(m_component, QString::fromUtf8(error.what()));
    }
}

bool translateHotKeyBindings(const QString &configFolder, const LanguageTranslation &translation, const Log &log)
{
    // Both public functions only build the path in the config folder and share translateBindings.
    return translateBindings(QDir(configFolder).filePath(kHotKeyFile), translation, log);
}

bool translateRemoteBindings(const QString &configFolder, const LanguageTranslation &translation, const Log &log)
{
    return translateBindings(QDir(configFolder).filePath(kRemoteFile), translation, log);
}

} // namespace nct
