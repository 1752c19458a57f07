#pragma once
// What the Idle Time Manager dialog does with the person's input: one row per task kind
// offered here, the exempt applications, Enable and Disable with the checks of each, and
// on closing the rows written back into the idle table and "Power.ini". Rows and table
// entries are paired by task name, so a table with more entries than rows, or with a
// name twice, still shows and keeps each task's own setting.

#include "core/TaskKind.h"

#include <QList>
#include <QString>

namespace nct {

class Engine;
class IdleTable;

struct IdleRow {
    TTaskKind kind = TTaskKind::TurnOff;
    QString task;         // the kind's name in the current language
    QString parameter;
    QString after;        // the minutes as typed; empty when the row holds no setting
    bool checked = false;

    friend bool operator==(const IdleRow &, const IdleRow &) = default;
};

struct ExemptRow {
    QString name;   // a program's file name, or a window title
    QString path;   // the program file's full path; empty for a window title

    friend bool operator==(const ExemptRow &, const ExemptRow &) = default;
};

class IdleSettingsEditor {
public:
    IdleSettingsEditor(Engine &engine, IdleTable &table);

    const QList<IdleRow> &rows() const { return m_rows; }
    const QList<ExemptRow> &exemptRows() const { return m_exempt; }

    // The parameter box takes a parameter for the row's task; the browse button is offered.
    bool takesParameter(int row) const;
    bool offersBrowse(int row) const;

    // Enable: the row gets the parameter and the minutes and is checked (0 minutes clears
    // it). Refused with a beep and an error box when the task needs a parameter and has
    // none, cannot run here, or is a download without a download folder.
    bool enable(int row, const QString &parameter, qint64 minutes);
    void disable(int row);
    void setChecked(int row, bool checked);
    // A double-click: the row's parameter and minutes for the edit fields (0 when the
    // After column is no number).
    QString parameterOf(int row) const;
    qint64 minutesOf(int row) const;

    // Exempt applications. Add takes a program file or a window title once (names
    // compared without regard to case); true when a row was added.
    bool addApplication(const QString &text);
    void modifyApplications(const QList<int> &rows, const QString &text);
    // Asks first; true when rows were removed.
    bool removeApplications(const QList<int> &rows);

    // Closing: the rows go into the table (by task name) and the exempt list, then
    // "Power.ini" is written (administrators only).
    void close();

    static constexpr qint64 kMaxMinutes = 2147483647;

private:
    bool refuse(const QString &text);
    int entryFor(const QString &task) const;

    Engine &m_engine;
    IdleTable &m_table;
    QList<IdleRow> m_rows;
    QList<ExemptRow> m_exempt;
};

} // namespace nct
