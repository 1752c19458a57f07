#pragma once
// The application manager's rules: one row per program among the top-level windows (or,
// where windows cannot be listed, among the desktop session's processes), sorting, and
// ending the selected programs step by step while events keep flowing. A dialog shows
// rows() and hands the person's actions to refresh(), sort(), end() and run().
//
// Ending never signals a process other than the one listed: a window of another
// computer has no PID here, and a PID is signalled only while its process still has the
// start time read when the list was filled. This program's own row ends it in order
// through the function given (the engine's end of the program), never by a signal.

#include <QList>
#include <QString>

#include <functional>

namespace nct {

class Log;
namespace platform { class Platform; }

struct AppRow {
    QString name;          // the executable's file name; "???" when the process is unknown
    QString path;          // the executable's full path
    quint64 handle = 0;    // the window, or the PID where windows cannot be listed
    qint64 pid = 0;        // 0 when unknown (or a process of another computer)
    quint64 startTime = 0; // when that process started, read with the list
    bool own = false;      // this program's own process
    friend bool operator==(const AppRow &, const AppRow &) = default;
};

class ApplicationManager {
public:
    // The pauses of End, in milliseconds.
    static constexpr int kAfterCloseMs = 100;
    static constexpr int kAfterTermMs = 100;
    static constexpr int kAfterEndMs = 200;
    static constexpr int kAfterRunMs = 50;

    ApplicationManager(platform::Platform &platform, const Log &log, std::function<void()> endOwnProgram);

    const QList<AppRow> &rows() const { return m_rows; }
    // Whether the rows came from processes (no window list here): handles are PIDs.
    bool fromProcesses() const { return m_fromProcesses; }
    // Whether End is at work (its pauses let events run, and so a second click).
    bool busy() const { return m_busy; }

    // Fills the rows anew, sorted by name.
    void refresh();
    // Sorts ascending by the text of column 0 (name) or 1 (path), exact comparison.
    void sort(int column);
    // Ends the programs of the rows at `indexes` (in list order), then fills the list anew.
    // Our own row, when selected, ends this program after the others.
    void end(const QList<int> &indexes);
    // Starts a program file; after a short pause the list is filled anew.
    bool run(const QString &file);

private:
    void endRow(const AppRow &row);
    bool stillRunning(const AppRow &row);
    void signal(const AppRow &row, bool kill);

    platform::Platform &m_platform;
    const Log &m_log;
    std::function<void()> m_endOwnProgram;
    QList<AppRow> m_rows;
    bool m_fromProcesses = false;
    bool m_busy = false;
};

} // namespace nct
