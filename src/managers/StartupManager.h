#pragma once
// The start-up manager's rules over both kinds of entry: plain ones (autostart files,
// started by the desktop at logon) and managed ones (the store's "Startup" subkeys,
// started by this program after their delay), each for all users or the current user.
// A dialog shows rows() and hands the person's actions to setChecked(), setDelay(),
// remove() and add(); each row keeps its kind and scope as data. Filling the list writes
// nothing. Names are file names: one that is not refuses the change with a log line.

#include <QList>
#include <QString>

namespace nct {

class Log;
class RegStore;
namespace platform { class Platform; }

enum class StartupScope { AllUsers, CurrentUser };
enum class StartupKind { Plain, Managed };

struct StartupRow {
    QString name;
    QString commandLine;
    StartupScope scope = StartupScope::CurrentUser;
    StartupKind kind = StartupKind::Plain;
    int delay = 0;          // shown when above 0
    bool checked = true;    // plain: always; managed: "Enabled"
    QString icon;           // plain: the entry's Icon= value
    friend bool operator==(const StartupRow &, const StartupRow &) = default;
};

class StartupManager {
public:
    // Columns of the list, in the order shown.
    enum Column { NameColumn, PathColumn, ScopeColumn, DelayColumn };

    // `machineStore` holds the all-users managed entries (HKEY_LOCAL_MACHINE).
    StartupManager(platform::Platform &platform, RegStore &userStore, RegStore &machineStore, const Log &log);

    // Plain entries of all users, of the current user, managed entries of all users, of
    // the current user; each group by name. Damaged autostart files are logged and left out.
    QList<StartupRow> rows() const;

    // Rows that toggling and Set Delay may change: the current user's, and all users' only
    // before Windows Vista (version code below 15); later such rows are shown grey.
    bool changeable(StartupScope scope) const;
    // The program's own entry, which cannot be switched off or delayed.
    static bool isOwnEntry(const QString &name);
    // A name that can be a file name and a store key: one path component without "\".
    static bool isEntryName(const QString &name);

    // The check mark of `row` was set to `checked`: the entry moves as the toggle table
    // says, and `row` shows the result (the own entry's mark is set again).
    void setChecked(StartupRow &row, bool checked);
    // Set Delay for the selected rows (processed from the last to the first).
    void setDelay(QList<StartupRow> &rows, int delay);
    // Removes the selected rows' entries in their scope, whatever the version.
    void remove(const QList<StartupRow> &rows);
    // A current-user plain entry named after the file (with its extension) starting it.
    bool add(const QString &filePath);

    // A click on a column header, ascending only: name and command line by exact text,
    // all users before the current user, the delay numerically.
    static void sortRows(QList<StartupRow> &rows, int column);

    // The Exec= value written for a stored command line: the line itself when it already
    // is a well-formed value naming an existing program, else what the launch step would
    // start, quoted.
    static QString execValueFor(const QString &commandLine);

private:
    RegStore &store(StartupScope scope) const;
    bool refuseName(const QString &name, const char *what) const;
    bool writeManaged(StartupScope scope, const QString &name, const QString &path, bool enabled, int delay);
    bool deleteManaged(StartupScope scope, const QString &name);
    bool makePlain(StartupRow &row);
    bool makeManaged(StartupRow &row, bool enabled, int delay);

    platform::Platform &m_platform;
    RegStore &m_userStore;
    RegStore &m_machineStore;
    const Log &m_log;
};

} // namespace nct
