#pragma once
// The wake-up manager's rules over the current user's "Wakeup" subkeys (the programs
// started after a resume): one entry per file-name part of a command line, so two
// command lines that end alike share one entry, the later write winning. A dialog shows
// rows() and hands the person's actions to add(), modify(), remove() and setChecked();
// each row keeps its subkey as data. Filling the list writes nothing.

#include <QList>
#include <QString>

namespace nct {

class Log;
class ParameterHistory;
class RegStore;
namespace platform { class UserPrompt; }

struct WakeUpRow {
    QString name;          // the subkey
    QString commandLine;   // "Path"
    int delay = 0;         // shown when above 0
    bool checked = true;   // "Enabled"
    friend bool operator==(const WakeUpRow &, const WakeUpRow &) = default;
};

class WakeUpManager {
public:
    enum Column { NameColumn, DelayColumn };

    // `prompt` beeps at a command line without a name; `history` receives the command
    // lines of Add and Modify. Either may be null.
    WakeUpManager(RegStore &userStore, const Log &log, platform::UserPrompt *prompt, ParameterHistory *history);

    // The entry's subkey: the trimmed command line's text after its last "/", "\" or ":".
    static QString entryName(const QString &commandLine);
    // The delay field's text as seconds: 0 when it is no integer or below 0.
    static int delayOf(const QString &text);

    // The entries by subkey name; a subkey whose "Path" cannot be read is left out.
    QList<WakeUpRow> rows() const;

    // A new enabled entry with the trimmed command line and the delay. Nothing for an
    // empty command line; a beep and nothing for one whose name is empty.
    bool add(const QString &commandLine, const QString &delayText);
    // The selected rows (from the last to the first) become entries of this command line
    // and delay, each keeping its check mark; rows of the program's own entry are left.
    // Rows that now share a name leave one entry.
    bool modify(QList<WakeUpRow> &rows, const QString &commandLine, const QString &delayText);
    void remove(const QList<WakeUpRow> &rows);
    // The check mark of `row` was set to `checked`: its entry is written again.
    void setChecked(WakeUpRow &row, bool checked);

    // Ascending by that column: the command line by exact text, the delay numerically.
    static void sortRows(QList<WakeUpRow> &rows, int column);

private:
    bool write(const QString &name, const QString &commandLine, bool enabled, int delay);
    bool refuseEmptyName(const QString &name);

    RegStore &m_store;
    const Log &m_log;
    platform::UserPrompt *m_prompt;
    ParameterHistory *m_history;
};

} // namespace nct
