#pragma once
// What the custom tasks dialog does with the person's input: its rows, and Add, Modify and
// Remove with their effects on the kind list, the scheduled tasks and the hot-key and
// remote-button bindings. The rows reach "CustomTasks.ini" only when the dialog closes.

#include "core/CustomTaskRequest.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace nct {

class Engine;

class CustomTaskEditor final : public QObject {
    Q_OBJECT
public:
    // Opens on the stored custom tasks, and on the kind list as the main window builds it:
    // the built-in kinds offered here, the keyboard tasks, the custom tasks.
    explicit CustomTaskEditor(Engine &engine, QObject *parent = nullptr);

    const QList<TCustomTaskRequest> &rows() const { return m_rows; }
    // The main window's kind list with this dialog's changes.
    const QStringList &kindList() const { return m_kindList; }

    // Add and Modify need all three fields (trimmed); otherwise a beep and one error box
    // per empty field, in the order name, library, method.
    bool checkFields(const TCustomTaskRequest &fields);
    // True when a row was added (the fields are then emptied). Nothing happens when a
    // field is empty or the trimmed name is already a row or in the kind list.
    bool add(const TCustomTaskRequest &fields);
    // Changes row `row`. A new name reaches the scheduled tasks (and the task list file)
    // and, with administrative rights, the bindings in "Remote.ini" and "HotKey.ini".
    // Nothing happens when the row's name is not in the kind list or the new name is
    // there at another place.
    bool modify(int row, const TCustomTaskRequest &fields);
    // Asks first; on Yes removes the rows with their kind list entries, their scheduled
    // tasks and (with administrative rights) their bindings. True when removed.
    bool remove(const QList<int> &rows);
    // Closing: "CustomTasks.ini" is replaced, in one write, by the rows in list order; a
    // row whose name is a built-in kind, a keyboard task or an earlier row is left out.
    bool save();
    bool isSaved() const { return m_saved; }

Q_SIGNALS:
    // The set of custom task names changed: the main window builds its kind list again.
    // Also sent once the file is written at closing, so a list built from the files then
    // shows the dialog's final state.
    void kindListChanged();

private:
    int kindListIndex(const QString &name) const;
    bool rowExists(const QString &name) const;

    Engine &m_engine;
    QList<TCustomTaskRequest> m_rows;
    QStringList m_kindList;
    bool m_saved = false;
};

} // namespace nct
