/*
 * Builds the list of running programs for the application manager, ends the chosen ones and starts
 * new ones. refresh() fills m_rows from the platform's top-level windows, or from its display
 * processes where windows cannot be listed, and keeps only the first row of each name. end()
 * copies the chosen rows before acting, because its pauses run events and its final refresh()
 * replaces m_rows; m_busy turns away a second end() in the meantime. endRow() moves from closing
 * the window to SIGTERM to SIGKILL, pausing after each step.
 */
#include "managers/ApplicationManager.h"

#include "actions/Pump.h"
#include "actions/ShellOpen.h"
#include "platform/Platform.h"
#include "util/Log.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <optional>

namespace nct {

namespace {
// Every window whose process is unreadable or on another host gets this one name, so all such
// windows collapse into a single row.
const QString kUnknown = QStringLiteral("???");
const QString kComponent = QStringLiteral("TfrmAppMan");
} // namespace

ApplicationManager::ApplicationManager(platform::Platform &platform, const Log &log,
                                       std::function<void()> endOwnProgram)
    : m_platform(platform), m_log(log), m_endOwnProgram(std::move(endOwnProgram))
{
}

void ApplicationManager::refresh()
{
    platform::WindowsAndProcesses &wp = m_platform.windows();
    const qint64 own = wp.ownPid();
    m_rows.clear();
    // One row per name: a later window (or process) of a program already listed is skipped.
    QSet<QString> names;
    auto add = [this, own, &names](AppRow row) {
        if (names.contains(row.name))
            return;
        names.insert(row.name);
        // A row is marked own only when its PID is known, so an unknown PID of 0 never matches.
        row.own = row.pid > 0 && row.pid == own;
        m_rows << row;
    };

    // Remembered because endRow() needs to know whether handle is a window to close or only a PID.
    m_fromProcesses = !wp.canListWindows();
    if (m_fromProcesses) {
        for (const platform::ProcessInfo &p : wp.displayProcesses())
            add({p.name, p.exePath, static_cast<quint64>(p.pid), p.pid, p.startTime, false});
    } else {
        // A program usually has several windows: each process is looked up once.
        QHash<qint64, std::optional<platform::ProcessInfo>> seen;
        for (const platform::WindowInfo &w : wp.topLevelWindows(false)) {
            AppRow row{kUnknown, QString(), w.id, 0, 0, false};
            // A window of another host keeps PID 0, so it can only be asked to close and is never
            // signalled.
            if (w.pid > 0 && !w.otherHost) {
                // The lookup result is cached per PID, including an empty one for a vanished
                // process, so several windows of one program cost one lookup.
                auto it = seen.find(w.pid);
                if (it == seen.end())
                    it = seen.insert(w.pid, wp.process(w.pid));
                // A process with an empty name keeps the unknown row rather than a row with an
                // empty name.
                if (const auto &p = *it; p && !p->name.isEmpty())
                    row = {p->name, p->exePath, w.id, p->pid, p->startTime, false};
            }
            add(row);
        }
    }
    sort(0);
}

void ApplicationManager::sort(int column)
{
    if (column != 0 && column != 1)
        return;
    // A stable sort, so rows with equal paths keep their earlier relative order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [column](const AppRow &a, const AppRow &b) {
        return column == 0 ? QString::compare(a.name, b.name, Qt::CaseSensitive) < 0
                           : QString::compare(a.path, b.path, Qt::CaseSensitive) < 0;
    });
}

void ApplicationManager::end(const QList<int> &indexes)
{
    if (m_busy)
        return;
    // Sorted and made unique so each row is ended once and in list order; for example {3, 1, 3}
    // becomes {1, 3}. Out-of-range indexes are dropped.
    QList<int> order = indexes;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    QList<AppRow> chosen;
    for (const int i : std::as_const(order))
        if (i >= 0 && i < m_rows.size())
            chosen << m_rows.at(i);
    if (chosen.isEmpty())
        return;

    bool endSelf = false;
    {
        // m_busy stays true through every pause and the refresh, and the rollback restores it
        // however the scope is left.
        const QScopedValueRollback busy(m_busy, true);
        for (const AppRow &row : std::as_const(chosen)) {
            if (row.own)
                endSelf = true;   // after the others, so that they are still ended
            else
                endRow(row);
        }
        pumpEventsFor(kAfterEndMs);
        refresh();
    }
    // This runs after the busy scope closes and after the refresh, so this program ends last.
    if (endSelf && m_endOwnProgram)
        m_endOwnProgram();
}

// The window is asked to close; a process still running then gets SIGTERM, and one still
// running after that SIGKILL, each after its pause.
void ApplicationManager::endRow(const AppRow &row)
{
    if (!m_fromProcesses) {
        m_platform.windows().closeWindow(row.handle);
        pumpEventsFor(kAfterCloseMs);
    }
    // Nothing is signalled when the PID is unknown or the process is already gone.
    if (!stillRunning(row))
        return;
    signal(row, false);
    pumpEventsFor(kAfterTermMs);
    if (stillRunning(row))
        signal(row, true);
}

bool ApplicationManager::stillRunning(const AppRow &row)
{
    return row.pid > 0 && m_platform.windows().processExists(row.pid);
}

void ApplicationManager::signal(const AppRow &row, bool kill)
{
    // The start time read with the list goes along, so a PID reused by a newer process is not
    // signalled. A failure is only logged.
    if (!m_platform.windows().terminateProcessStartedAt(row.pid, row.startTime, kill))
        m_log.handled(kComponent, m_platform.lastError());
}

bool ApplicationManager::run(const QString &file)
{
    if (file.isEmpty())
        return false;
    // The file starts with no arguments, and its own folder is the working folder.
    const bool ok = shellOpen(m_platform.launcher(), ShellCommand{file, QString(), folderOfPath(file)});
    if (!ok)
        m_log.handled(kComponent, QStringLiteral("Cannot start ") + file);
    // The pause and the refresh happen whether or not the start succeeded.
    pumpEventsFor(kAfterRunMs);
    refresh();
    return ok;
}

} // namespace nct
