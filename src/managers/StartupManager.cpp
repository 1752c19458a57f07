/*
 * Lists and changes the entries of the start-up manager. Plain entries live in the platform's
 * run-entry settings; managed entries, each with a delay and an on/off flag, live in one RegStore
 * per scope. rows() gives the plain rows of both scopes, then the managed rows of both, each group
 * sorted by name. A change may move an entry between the two kinds, and each move writes the new
 * place before it clears the old one. Every change first passes refuseName(), and from kVistaCode
 * on changeable() keeps all-users rows read-only.
 */
#include "managers/StartupManager.h"

#include "actions/ShellOpen.h"
#include "managers/DesktopExec.h"
#include "managers/ManagedEntries.h"
#include "managers/StartupThread.h"
#include "platform/Platform.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QFileInfo>

#include <algorithm>

namespace nct {

namespace {
const QString kComponent = QStringLiteral("StartUpManager");
constexpr int kVistaCode = 15;

bool byName(const StartupRow &a, const StartupRow &b)
{
    // Names are compared without regard to case when each group is sorted.
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
}

// Reserved characters outside quotes make an Exec= value ill-formed.
bool plainExecSyntax(const QString &value)
{
    // Tracks quotes the way splitExec() does and skips the character after a backslash inside
    // quotes: a quoted a;b passes, a bare a;b fails, and so does an unclosed quote.
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted && c == QLatin1Char('\\'))
            ++i;
        else if (!quoted && QStringLiteral("'\\><~|&;$*?#()`").contains(c))
            return false;
    }
    return !quoted;
}
} // namespace

StartupManager::StartupManager(platform::Platform &platform, RegStore &userStore, RegStore &machineStore,
                               const Log &log)
    : m_platform(platform), m_userStore(userStore), m_machineStore(machineStore), m_log(log)
{
}

bool StartupManager::isOwnEntry(const QString &name)
{
    // The match ignores case, so any spelling of this name counts as this program's own entry.
    return name.toLower() == QLatin1String("nocturo");
}

bool StartupManager::isEntryName(const QString &name)
{
    // The name is used as a key segment and as a file name, so separators, dot names, NUL and line
    // breaks are refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0))
           && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'));
}

bool StartupManager::changeable(StartupScope scope) const
{
    // Current-user entries can always change; all-users entries can change only while the version
    // code is below kVistaCode.
    return scope == StartupScope::CurrentUser || m_platform.system().versionCode() < kVistaCode;
}

RegStore &StartupManager::store(StartupScope scope) const
{
    return scope == StartupScope::AllUsers ? m_machineStore : m_userStore;
}

QList<StartupRow> StartupManager::rows() const
{
    QList<StartupRow> out;
    // All-users rows come before current-user rows, and each group is sorted on its own, so the
    // list is not sorted as a whole.
    for (const StartupScope scope : {StartupScope::AllUsers, StartupScope::CurrentUser}) {
        QStringList skipped;
        QList<StartupRow> group;
        for (const platform::StartupEntry &entry :
             m_platform.settings().runEntries(scope == StartupScope::AllUsers, &skipped))
            group.append({entry.name, entry.commandLine, scope, StartupKind::Plain, 0, true, entry.icon});
        for (const QString &line : std::as_const(skipped))
            m_log.write(QStringLiteral("Start-up Manager: skipped ") + line);
        std::stable_sort(group.begin(), group.end(), byName);
        out += group;
    }
    for (const StartupScope scope : {StartupScope::AllUsers, StartupScope::CurrentUser}) {
        QList<StartupRow> group;
        // Read without a log, so bad values fall back silently here; they are logged only at
        // start.
        for (const ManagedEntry &entry : readManagedEntries(store(scope), kStartupKey, nullptr, kComponent))
            group.append({entry.name, entry.path, scope, StartupKind::Managed, std::max(0, entry.delay), entry.enabled, {}});
        std::stable_sort(group.begin(), group.end(), byName);
        out += group;
    }
    return out;
}

bool StartupManager::refuseName(const QString &name, const char *what) const
{
    if (isEntryName(name))
        return false;
    m_log.write(QStringLiteral("Start-up Manager: '") + name + QStringLiteral("' is no file name; ")
                + QLatin1String(what) + QStringLiteral(" refused"));
    return true;
}

bool StartupManager::writeManaged(StartupScope scope, const QString &name, const QString &path, bool enabled,
                                  int delay)
{
    const QString key = kStartupKey + QLatin1Char('\\') + name;
    RegStore &target = store(scope);
    try {
        // The old key goes first so that no value of an earlier entry remains. An exception at any
        // step is logged and the call returns false.
        target.deleteKey(key);
        target.writeString(key, QStringLiteral("Path"), path);
        target.writeString(key, QStringLiteral("Enabled"), enabled ? QStringLiteral("1") : QStringLiteral("0"));
        target.writeString(key, QStringLiteral("Delay"), QString::number(delay));
        return true;
    } catch (const RegistryError &error) {
        m_log.handled(kComponent, error.message());
        return false;
    }
}

bool StartupManager::deleteManaged(StartupScope scope, const QString &name)
{
    const QString key = kStartupKey + QLatin1Char('\\') + name;
    // Succeeds when the key was deleted or was never there.
    return store(scope).deleteKey(key) || !store(scope).keyExists(key);
}

// The entry leaves the store for an autostart file; the store keeps it when the file
// cannot be written, so nothing is lost.
bool StartupManager::makePlain(StartupRow &row)
{
    const bool allUsers = row.scope == StartupScope::AllUsers;
    if (!m_platform.settings().setRunEntry(allUsers, row.name, execValueFor(row.commandLine))) {
        m_log.handled(kComponent, m_platform.lastError());
        return false;
    }
    // If the delete fails, the entry is in both places; this is logged, and the move still counts
    // as done.
    if (!deleteManaged(row.scope, row.name))
        m_log.handled(kComponent, QStringLiteral("Cannot delete the entry ") + row.name);
    row.kind = StartupKind::Plain;
    row.delay = 0;
    row.checked = true;
    return true;
}

// A plain entry moves into the store; its file is switched off only once the store holds it.
bool StartupManager::makeManaged(StartupRow &row, bool enabled, int delay)
{
    if (!writeManaged(row.scope, row.name, row.commandLine, enabled, delay))
        return false;
    // Only a plain row has a file to switch off. If that fails, the new store key is deleted again
    // so the entry keeps only its file.
    if (row.kind == StartupKind::Plain && !m_platform.settings().hideRunEntry(row.scope == StartupScope::AllUsers, row.name)) {
        m_log.handled(kComponent, m_platform.lastError());
        deleteManaged(row.scope, row.name);
        return false;
    }
    row.kind = StartupKind::Managed;
    row.checked = enabled;
    row.delay = delay;
    return true;
}

void StartupManager::setChecked(StartupRow &row, bool checked)
{
    if (isOwnEntry(row.name)) {
        row.checked = true;
        return;
    }
    const bool before = row.checked;
    row.checked = checked;   // shown either way until the list is filled again
    // For a scope that cannot change or a refused name, the new check mark is shown but nothing is
    // written.
    if (!changeable(row.scope) || refuseName(row.name, "the change is"))
        return;
    // Unchecking a plain entry moves it into the store, switched off with no delay; checking a
    // plain entry writes nothing.
    if (row.kind == StartupKind::Plain) {
        if (!checked)
            makeManaged(row, false, 0);
    } else if (row.delay > 0 || before || !checked) {
        writeManaged(row.scope, row.name, row.commandLine, checked, row.delay);
    } else {
        makePlain(row);
    }
}

void StartupManager::setDelay(QList<StartupRow> &rows, int delay)
{
    delay = std::max(0, delay);
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        StartupRow &row = rows[i];
        if (isOwnEntry(row.name) || !changeable(row.scope) || refuseName(row.name, "Set Delay is"))
            continue;
        // A positive delay moves a plain row into the store switched on, or gives a managed row
        // the new delay with its check state kept. A delay of 0 makes a managed row plain and
        // leaves a plain row alone.
        if (delay > 0 && row.kind == StartupKind::Plain)
            makeManaged(row, true, delay);
        else if (delay > 0 && writeManaged(row.scope, row.name, row.commandLine, row.checked, delay))
            row.delay = delay;
        else if (delay == 0 && row.kind == StartupKind::Managed)
            makePlain(row);
    }
}

void StartupManager::remove(const QList<StartupRow> &rows)
{
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const StartupRow &row = rows[i];
        // Remove checks neither changeable() nor isOwnEntry(), only the name.
        if (refuseName(row.name, "Remove is"))
            continue;
        const bool allUsers = row.scope == StartupScope::AllUsers;
        bool ok = true;
        if (row.kind == StartupKind::Plain) {
            ok = m_platform.settings().removeRunEntry(allUsers, row.name);
        } else {
            // A managed entry loses both its store key and its hidden plain entry; only the second
            // result is checked.
            deleteManaged(row.scope, row.name);
            ok = m_platform.settings().removeHiddenRunEntry(allUsers, row.name);
        }
        if (!ok)
            m_log.handled(kComponent, m_platform.lastError());
    }
}

bool StartupManager::add(const QString &filePath)
{
    // The entry is named after the file (/usr/bin/foo gives foo) and is always added for the
    // current user.
    const QString name = QFileInfo(filePath).fileName();
    if (refuseName(name, "Add is"))
        return false;
    if (!m_platform.settings().setRunEntry(false, name, execValueFor(filePath))) {
        m_log.handled(kComponent, m_platform.lastError());
        return false;
    }
    return true;
}

void StartupManager::sortRows(QList<StartupRow> &rows, int column)
{
    // Stable ascending sorts; text is compared exactly, unlike byName. An unknown column leaves
    // the order unchanged.
    const auto sortBy = [&rows](auto key) {
        std::stable_sort(rows.begin(), rows.end(), [&key](const StartupRow &a, const StartupRow &b) { return key(a) < key(b); });
    };
    switch (column) {
    case NameColumn:
        sortBy([](const StartupRow &r) { return r.name; });
        break;
    case PathColumn:
        sortBy([](const StartupRow &r) { return r.commandLine; });
        break;
    case ScopeColumn:
        sortBy([](const StartupRow &r) { return r.scope == StartupScope::AllUsers ? 0 : 1; });
        break;
    case DelayColumn:
        sortBy([](const StartupRow &r) { return r.delay; });
        break;
    default:
        break;
    }
}

QString StartupManager::execValueFor(const QString &commandLine)
{
    QString c = commandLine.trimmed();
    // A single stray quote is removed unless the line names an existing file, so a line of one
    // leading quote followed by /usr/bin/app -x becomes /usr/bin/app -x.
    if (c.count(QLatin1Char('"')) == 1 && !QFileInfo(c).isFile())
        c.remove(QLatin1Char('"'));
    // A line that is itself a file skips this test and goes to the split below, so a path with
    // blanks is written as one word.
    if (!QFileInfo(c).isFile()) {
        if (const auto exec = execCommand(c)) {
            // A line that is already a valid Exec= value is kept as typed; otherwise it is rebuilt
            // from the split words with the resolved program path.
            if (plainExecSyntax(c))
                return c;
            return execValue(QStringList{exec->program} + exec->arguments);
        }
    }
    const ShellCommand command = TStartupThread::launchCommand(commandLine);
    const QFileInfo file(command.file);
    QStringList words{command.file};
    // A folder, or an existing file that is not executable, is opened with xdg-open instead of
    // being run.
    if (file.exists() && (file.isDir() || !file.isExecutable()))
        words.prepend(QStringLiteral("xdg-open"));   // a document: the desktop's opener shows it
    return execValue(words + splitArguments(command.arguments));
}

} // namespace nct
