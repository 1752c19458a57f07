#pragma once
// What the main window's buttons and menu items do to the task list, with the rules that
// guard them: administrator rights, the password, the confirmation, the log lines and
// the task list file written after each change. The window only gathers the input.

#include <QList>
#include <QString>

namespace nct {

class Engine;
struct EntryForm;

class WindowCommands {
public:
    explicit WindowCommands(Engine &engine) : m_engine(engine) {}

    // Add (btnSet): refused with an error box without administrator rights; a task added
    // puts its parameter into the history.
    bool add(const EntryForm &form);
    // Modify (btnEdit) of the task with id `id`: without administrator rights or without
    // such a task nothing happens. Sets the task from the form and, only when it was
    // added here, removes the old one.
    bool modify(int id, const EntryForm &form);
    // "Turn Off in 15/30/60 minutes".
    bool turnOffIn(int minutes);

    // A person clicked the check box of the entry at `index` or pressed Space on it. Only
    // with administrator rights, and past the password when changing tasks is guarded.
    // True when the entry changed.
    bool changeActive(int index, bool active);
    // After any click in the list: every timer's "P" follows its check box and the task
    // list file is written.
    void afterListClick();

    // "Remove Task": the entries at `rows` after a confirmation and, when guarded, the
    // password; from the last to the first, each logged and the file written after each.
    // Returns the number removed.
    int removeSelected(QList<int> rows);
    // "Remove All": the same confirmation, no password.
    int removeAll();

    // Beeps and shows the error box for missing administrator rights; false then.
    bool checkAdministrator();
    // "Load Tasks" (after the file was chosen): the number of tasks added.
    int loadTasks(const QString &fileName);
    bool saveTasks(const QString &fileName);

    // The lock command: locks an unlocked program; asks for the password of a locked one
    // until it is right or the person cancels.
    void lockCommand();
    // "Exit": past the password when exit is guarded.
    bool mayExit();

private:
    void removeEntryAt(int row);

    Engine &m_engine;
};

} // namespace nct
