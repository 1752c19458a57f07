#pragma once
// What the keyboard tasks dialog does with the person's input: its rows, and Add, Modify
// and Remove with their effects on the kind list, the scheduled tasks and the hot-key and
// remote-button bindings. The rows reach "Keyboard.ini" only when the dialog closes.

#include "triggers/KeyboardTasks.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace nct {

class Engine;

class KeyboardTaskEditor final : public QObject {
    Q_OBJECT
public:
    // Columns of the list, in the order shown.
    enum Column { NameColumn, ApplicationColumn, KeyColumn };

    // Opens on the sections of "Keyboard.ini" in file order, and on the kind list as the
    // main window builds it: the built-in kinds offered here, the keyboard tasks, the
    // custom tasks.
    explicit KeyboardTaskEditor(Engine &engine, QObject *parent = nullptr);

    // Each row's key is a hot-key text.
    const QList<KeyboardTask> &rows() const { return m_rows; }
    // The main window's kind list with this dialog's changes.
    const QStringList &kindList() const { return m_kindList; }

    // Add and Modify need a name and an application (trimmed) and a key (a hot-key code,
    // 0 for none); otherwise a beep and one error box per missing field, in the order
    // name, application, key.
    bool checkFields(const QString &name, const QString &application, quint32 key);
    // True when a row was added (the dialog then clears the name and the key). Nothing
    // happens when a field is missing or the trimmed name is a row or in the kind list.
    bool add(const QString &name, const QString &application, quint32 key);
    // Changes row `row`. A new name reaches the scheduled tasks (and the task list file)
    // and, for an administrator, the bindings in "Remote.ini" and "HotKey.ini". Nothing
    // happens when the row's name is not in the kind list or the new name is there at
    // another place.
    bool modify(int row, const QString &name, const QString &application, quint32 key);
    // Asks first; on Yes removes the rows with their kind list entries, their scheduled
    // tasks and (for an administrator) their bindings. True when removed.
    bool remove(const QList<int> &rows);
    // A click on a column header: ascending by that column's text, without regard to case.
    void sortBy(int column);
    // Closing: "Keyboard.ini" is replaced, in one write, by the rows in list order.
    bool save();
    bool isSaved() const { return m_saved; }

Q_SIGNALS:
    // The set of keyboard task names changed: the main window builds its kind list again.
    // Also sent once the file is written at closing, so a list built from the files then
    // shows the dialog's final state.
    void kindListChanged();

private:
    int kindListIndex(const QString &name) const;
    bool rowExists(const QString &name) const;

    Engine &m_engine;
    QList<KeyboardTask> m_rows;
    QStringList m_kindList;
    bool m_saved = false;
};

} // namespace nct
