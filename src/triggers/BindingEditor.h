#pragma once
// What the Hot Keys and Remote dialogs do with the person's input: their rows, and Add,
// Modify, Remove (and, for the remote, learning a button) with the checks of each. The
// hot keys' combinations are registered at once; the rows reach "HotKey.ini" or
// "Remote.ini" only when the dialog closes.

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace nct {

class Engine;
class HotKeys;
class TaskNames;

struct BindingRow {
    QString task;
    QString parameter;
    QString key;      // hot keys: the combination's text
    QString remote;   // remote: the remote control's and the button's display names
    QString button;
    QString code;     // remote: the button code, the section name; "" until taught

    friend bool operator==(const BindingRow &, const BindingRow &) = default;
};

class BindingEditor final : public QObject {
    Q_OBJECT
public:
    enum class Kind { HotKeys, Remote };

    // Opens on the bindings of "HotKey.ini" or "Remote.ini" whose task is a known task
    // name. `hotKeys` registers and releases combinations; without it (the remote) none.
    BindingEditor(Engine &engine, Kind kind, HotKeys *hotKeys, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString filePath() const;
    const QList<BindingRow> &rows() const { return m_rows; }

    // The parameter box takes a parameter for this task; the browse button is offered.
    static bool takesParameter(const TaskNames &names, const QString &task);
    static bool offersBrowse(const TaskNames &names, const QString &task);
    static bool needsParameter(const TaskNames &names, const QString &task);

    // Each refuses with a beep and an error box (the first missing field of Add each get
    // one). True when a row was added or changed; `key` is a hot-key code (hot keys only).
    bool add(const QString &task, const QString &parameter, quint32 key = 0);
    bool modify(int row, const QString &task, const QString &parameter, quint32 key = 0);
    // Hot keys ask first and release the rows' combinations; the remote removes at once.
    bool remove(const QList<int> &rows);
    // Remote: a button pressed while the dialog is open is taught to the selected rows.
    void learn(const QList<int> &rows, const QString &code, const QString &button, const QString &remote);
    // A click on a column header: ascending by that column's text, by character codes.
    void sortBy(int column);

    // Closing: the file is replaced, in one write, by the rows in list order; a row
    // without a key (hot keys) or a button code (remote) is left out.
    bool save();

private:
    // The parameter the row keeps, or none when refused (after a beep and a box).
    std::optional<QString> checkParameter(const QString &task, const QString &parameter, bool trimmed);
    bool refuse(const QString &text);
    void load();
    QString columnText(const BindingRow &row, int column) const;

    Engine &m_engine;
    Kind m_kind;
    HotKeys *m_hotKeys;
    QList<BindingRow> m_rows;
};

} // namespace nct
