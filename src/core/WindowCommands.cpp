/*
 * Carries out the main window's task-list commands through the Engine. Each command checks
 * administrator rights and, where the command is guarded, the password lock. It then changes the
 * list through the engine and, in most cases, writes the task list file. A password or
 * confirmation box runs a nested event loop in which timers may fire, so commands that span a box
 * capture entry ids first and look rows up again afterwards.
 */
#include "core/WindowCommands.h"

#include "core/Engine.h"
#include "core/TaskExport.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "settings/LanguageSlots.h"

#include <algorithm>

namespace nct {

namespace {
const QString kTitle = QStringLiteral("Nocturo");
} // namespace

bool WindowCommands::checkAdministrator()
{
    if (m_engine.isAdministrator())
        return true;
    platform::UserPrompt &prompt = *m_engine.services().prompt;
    prompt.beep();
    prompt.errorBox(m_engine.texts().text(slot::NeedAdministrator));
    return false;
}

bool WindowCommands::add(const EntryForm &form)
{
    if (!checkAdministrator())
        return false;
    if (!m_engine.setter().SetTask(form))
        return false;
    m_engine.history().add(form.parameter);
    return true;
}

bool WindowCommands::modify(int id, const EntryForm &form)
{
    // Unlike add, a refusal here is silent: missing rights or an unknown id show no error box.
    if (!m_engine.isAdministrator() || id <= 0 || m_engine.tasks().indexOfId(id) < 0)
        return false;
    if (!m_engine.passwordLock().pass(PasswordLock::ModifyTask, *m_engine.services().prompt, m_engine.texts()))
        return false;
    // If SetTask refuses the form, the old task stays in the list and nothing is saved.
    if (!m_engine.setter().SetTask(form))
        return false;
    // The new task may have been sorted in before the old one: found again by its id.
    m_engine.tasks().removeAt(m_engine.tasks().indexOfId(id));
    m_engine.history().add(form.parameter);
    m_engine.saveTaskList();
    return true;
}

bool WindowCommands::turnOffIn(int minutes)
{
    // Minutes become milliseconds in unsigned 32-bit arithmetic: 15 minutes give 15 * 60000 =
    // 900000.
    return m_engine.setter().SetTask(m_engine.taskNames().name(TTaskKind::TurnOff), QString(),
                                     static_cast<quint32>(minutes) * 60'000u);
}

bool WindowCommands::changeActive(int index, bool active)
{
    TaskList &list = m_engine.tasks();
    // An entry whose check box already matches is left alone; the id is read before the password
    // box, because that box may move the entry.
    if (!m_engine.isAdministrator() || index < 0 || index >= list.count() || list.at(index).active == active)
        return false;
    const int id = list.at(index).id;
    if (!m_engine.passwordLock().pass(PasswordLock::ModifyTask, *m_engine.services().prompt, m_engine.texts()))
        return false;
    // While the password was asked timers may have fired and the list changed.
    const int now = list.indexOfId(id);
    if (now < 0)
        return false;
    // syncTimerNames runs after setActive so the timer names follow the new state before the file
    // is written.
    list.setActive(now, active);
    list.syncTimerNames();
    m_engine.saveTaskList();
    return true;
}

void WindowCommands::afterListClick()
{
    m_engine.tasks().syncTimerNames();
    m_engine.saveTaskList();
}

void WindowCommands::removeEntryAt(int row)
{
    m_engine.removeTaskAt(row);
    m_engine.saveTaskList();
}

int WindowCommands::removeSelected(QList<int> rows)
{
    TaskList &list = m_engine.tasks();
    // Out-of-range rows are dropped before asking, so an empty or stale selection shows no
    // confirmation and returns 0.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= list.count(); }), rows.end());
    if (rows.isEmpty())
        return 0;
    platform::UserPrompt &prompt = *m_engine.services().prompt;
    if (!prompt.confirm(kTitle, m_engine.texts().text(slot::AskRemove)))
        return 0;
    // The rows are taken by id: timers firing while a dialog is open may move entries.
    QList<int> ids;
    // Sorted and deduplicated so each entry is taken once: rows {3, 1, 3} yield the ids of rows 1
    // and 3.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : std::as_const(rows))
        ids << list.at(r).id;
    if (!m_engine.passwordLock().pass(PasswordLock::RemoveTask, prompt, m_engine.texts()))
        return 0;
    int removed = 0;
    // Ids are walked from the highest original row down, and each is looked up again; an id that
    // vanished meanwhile is skipped and not counted.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        const int row = list.indexOfId(*it);
        if (row < 0)
            continue;
        removeEntryAt(row);
        ++removed;
    }
    return removed;
}

int WindowCommands::removeAll()
{
    TaskList &list = m_engine.tasks();
    if (list.isEmpty())
        return 0;
    if (!m_engine.services().prompt->confirm(kTitle, m_engine.texts().text(slot::AskRemove)))
        return 0;
    int removed = 0;
    // Always removing the last row means no remaining index shifts; each removal writes the file,
    // and no password is asked.
    while (!list.isEmpty()) {
        removeEntryAt(list.count() - 1);
        ++removed;
    }
    return removed;
}

int WindowCommands::loadTasks(const QString &fileName)
{
    if (!checkAdministrator())
        return 0;
    // The import's count of added tasks; 0 when rights are missing.
    return ImportTasks(fileName, m_engine.services());
}

bool WindowCommands::saveTasks(const QString &fileName)
{
    return ExportTasks(fileName, m_engine.services());
}

void WindowCommands::lockCommand()
{
    PasswordLock &lock = m_engine.passwordLock();
    // Without a password set, the command does nothing.
    if (!lock.passwordSet())
        return;
    if (!lock.isLocked())
        lock.lock();
    else
        lock.askPassword(*m_engine.services().prompt, m_engine.texts());
}

bool WindowCommands::mayExit()
{
    return m_engine.passwordLock().pass(PasswordLock::Exit, *m_engine.services().prompt, m_engine.texts());
}

} // namespace nct
