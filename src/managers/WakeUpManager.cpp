/*
 * Turns the wake-up dialog's actions into writes and deletes of subkeys under kWakeupKey in the
 * user store. Each entry's subkey is entryName() of its command line, and write() stores three
 * string values: Path, Enabled ("1" or "0") and Delay. write() logs a RegistryError and returns
 * false instead of letting it through. rows() reads the entries back in name order. modify() and
 * setChecked() change the caller's rows only where their write succeeded, so the rows match what
 * the store holds. Both skip rows whose command line StartupManager::isOwnEntry accepts.
 */
#include "managers/WakeUpManager.h"

#include "core/ParameterHistory.h"
#include "managers/ManagedEntries.h"
#include "managers/StartupManager.h"
#include "platform/UserPrompt.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <algorithm>

namespace nct {

namespace {
const QString kComponent = QStringLiteral("WakeUpManager");

// The full key of one entry: the name "backup.sh" gives kWakeupKey followed by "\backup.sh".
QString keyOf(const QString &name)
{
    return kWakeupKey + QLatin1Char('\\') + name;
}
} // namespace

WakeUpManager::WakeUpManager(RegStore &userStore, const Log &log, platform::UserPrompt *prompt,
                             ParameterHistory *history)
    : m_store(userStore), m_log(log), m_prompt(prompt), m_history(history)
{
}

// Traced: " /usr/bin/foo --x " trims to "/usr/bin/foo --x", the last separator is the "/" at index
// 8, and the name is "foo --x", arguments included. With no separator, last stays -1 and the whole
// trimmed line is the name.
QString WakeUpManager::entryName(const QString &commandLine)
{
    const QString c = commandLine.trimmed();
    qsizetype last = -1;
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        last = std::max(last, c.lastIndexOf(separator));
    return c.mid(last + 1);
}

// Examples: " 15 " gives 15, "-3" gives 0, "abc" and "" give 0.
int WakeUpManager::delayOf(const QString &text)
{
    bool ok = false;
    const int delay = text.trimmed().toInt(&ok);
    return ok ? std::max(0, delay) : 0;
}

QList<WakeUpRow> WakeUpManager::rows() const
{
    QList<WakeUpRow> out;
    // Negative stored delays are clamped to 0 here, so every row's delay is at least 0.
    for (const ManagedEntry &entry : readManagedEntries(m_store, kWakeupKey, nullptr, kComponent))
        out.append({entry.name, entry.path, std::max(0, entry.delay), entry.enabled});
    // Stable sort: names equal ignoring case keep the order in which they were read.
    std::stable_sort(out.begin(), out.end(), [](const WakeUpRow &a, const WakeUpRow &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// The values are replaced in place rather than the subkey deleted first: a write that
// fails then leaves the old entry whole.
bool WakeUpManager::write(const QString &name, const QString &commandLine, bool enabled, int delay)
{
    const QString key = keyOf(name);
    // Only RegistryError is caught. Any of the three writes may throw it, and it is logged under
    // kComponent and turned into false.
    try {
        m_store.writeString(key, QStringLiteral("Path"), commandLine);
        m_store.writeString(key, QStringLiteral("Enabled"), enabled ? QStringLiteral("1") : QStringLiteral("0"));
        m_store.writeString(key, QStringLiteral("Delay"), QString::number(delay));
        return true;
    } catch (const RegistryError &error) {
        m_log.handled(kComponent, error.message());
        return false;
    }
}

// A command line ending in a separator names no entry; writing it would go into the
// "Wakeup" key itself.
bool WakeUpManager::refuseEmptyName(const QString &name)
{
    if (!name.isEmpty())
        return false;
    // The beep is the only signal of the refusal; with no prompt it is silent.
    if (m_prompt)
        m_prompt->beep();
    return true;
}

bool WakeUpManager::add(const QString &commandLine, const QString &delayText)
{
    const QString c = commandLine.trimmed();
    if (c.isEmpty())
        return false;
    const QString name = entryName(c);
    if (refuseEmptyName(name))
        return false;
    // A new entry is always written enabled. The history gets the command line only when the write
    // succeeded.
    const bool ok = write(name, c, true, delayOf(delayText));
    if (ok && m_history)
        m_history->add(c);
    return ok;
}

bool WakeUpManager::modify(QList<WakeUpRow> &rows, const QString &commandLine, const QString &delayText)
{
    const QString c = commandLine.trimmed();
    if (rows.isEmpty() || c.isEmpty())
        return false;
    const QString name = entryName(c);
    if (refuseEmptyName(name))
        return false;
    const int delay = delayOf(delayText);
    // Unlike add(), the history takes the command line before any write, even if every write then
    // fails.
    if (m_history)
        m_history->add(c);
    bool changed = false;
    // Every row is written to the same subkey. For example, rows "a.sh" and "b.sh" changed to
    // "/x/c.sh" both write c.sh, and a.sh and b.sh are deleted. One entry is left, and its Enabled
    // comes from row 0, written last.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        WakeUpRow &row = rows[i];
        if (StartupManager::isOwnEntry(row.commandLine) || !write(name, c, row.checked, delay))
            continue;
        // The old subkey is deleted only after the new write succeeded, so a failed write never
        // loses the old entry.
        if (row.name.compare(name, Qt::CaseInsensitive) != 0)
            m_store.deleteKey(keyOf(row.name));
        row.name = name;
        row.commandLine = c;
        row.delay = delay;
        changed = true;
    }
    return changed;
}

void WakeUpManager::remove(const QList<WakeUpRow> &rows)
{
    // A row with an empty name is skipped so that keyOf() never names the "Wakeup" key itself.
    for (const WakeUpRow &row : rows)
        if (!row.name.isEmpty())
            m_store.deleteKey(keyOf(row.name));
}

void WakeUpManager::setChecked(WakeUpRow &row, bool checked)
{
    if (StartupManager::isOwnEntry(row.commandLine) || row.name.isEmpty())
        return;
    // row.checked changes only on success, so after a failed write the row still shows the stored
    // state.
    if (write(row.name, row.commandLine, checked, row.delay))
        row.checked = checked;
}

void WakeUpManager::sortRows(QList<WakeUpRow> &rows, int column)
{
    // NameColumn sorts by the command line, not by the subkey, using QString's case-sensitive
    // comparison. Any other column value leaves the order unchanged.
    if (column == NameColumn)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const WakeUpRow &a, const WakeUpRow &b) { return a.commandLine < b.commandLine; });
    else if (column == DelayColumn)
        std::stable_sort(rows.begin(), rows.end(), [](const WakeUpRow &a, const WakeUpRow &b) { return a.delay < b.delay; });
}

} // namespace nct
