/*
 * Reads keyboard tasks from "Keyboard.ini" and performs them. performKeyboardTask reads the named
 * section, checks that key input works here, finds the target window with findWindow, turns the
 * key text into a code and sends it. Each failing step ends the call through fail, which writes
 * one handled log line under the task's name and returns false. The file path is built from the
 * folders at every call, never stored.
 */
#include "triggers/KeyboardTasks.h"

#include "platform/Platform.h"
#include "settings/ConfigFolder.h"
#include "triggers/HotKeyText.h"
#include "util/IniFile.h"
#include "util/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <exception>

namespace nct {

namespace {

// The kernel keeps the first 15 bytes of a process's own name.
constexpr int kCommandLength = 15;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

KeyboardTasks::KeyboardTasks(const Folders &folders, platform::Platform &platform, const Log &log)
    : m_folders(folders), m_platform(platform), m_log(log)
{
}

QString KeyboardTasks::filePath() const
{
    return QDir(m_folders.config).filePath(QStringLiteral("Keyboard.ini"));
}

KeyboardTask KeyboardTasks::read(const QString &name) const
{
    // An empty name gives the empty task before the file is opened.
    if (name.isEmpty())
        return {};
    const IniFile ini(filePath());
    if (!ini.sectionExists(name))
        return {};
    return {name.left(kMaxText), ini.readString(name, QStringLiteral("Application")).left(kMaxText),
            ini.readString(name, QStringLiteral("Key")).left(kMaxText)};
}

std::optional<quint64> KeyboardTasks::findWindow(const QString &application)
{
    if (application.isEmpty())
        return std::nullopt;
    platform::WindowsAndProcesses &windows = m_platform.windows();
    const QFileInfo file(application);
    if (!file.isFile()) {
        const QList<platform::WindowInfo> all = windows.topLevelWindows(false);
        // Two passes, so an exact title wins over an earlier partial one: for "Notes", a window
        // "Notes" below "My Notes" is chosen. The first pass compares with case.
        for (const platform::WindowInfo &w : all)
            if (w.title == application)
                return w.id;
        for (const platform::WindowInfo &w : all)
            if (w.title.contains(application, Qt::CaseInsensitive))
                return w.id;
        return std::nullopt;
    }

    const QString wanted = file.fileName();
    QHash<qint64, platform::ProcessInfo> byPid;
    for (const platform::ProcessInfo &p : windows.processes())
        byPid.insert(p.pid, p);
    std::optional<quint64> found;
    for (const platform::WindowInfo &w : windows.topLevelWindows(true)) {
        const auto p = byPid.constFind(w.pid);
        // Windows without a process id, or whose process is not among those listed, are skipped.
        if (w.pid == 0 || p == byPid.cend())
            continue;
        const QString exeName = p->exePath.isEmpty() ? p->name : QFileInfo(p->exePath).fileName();
        // found is overwritten on every match, so the last matching window in the list is
        // returned. For a process's own name only the first kCommandLength characters of the file
        // name count: "backup-nightly.sh" is matched by "backup-nightly.".
        if (sameName(exeName, wanted) || (!p->command.isEmpty() && sameName(p->command, wanted.left(kCommandLength))))
            found = w.id;
    }
    return found;
}

bool KeyboardTasks::performKeyboardTask(const QString &name)
{
    KeyboardTask task;
    try {
        task = read(name);
    } catch (const std::exception &error) {
        return fail(name, QString::fromUtf8(error.what()));
    }
    if (task.name.isEmpty())
        return fail(name, QStringLiteral("is not a section of Keyboard.ini"));
    platform::InputControl &input = m_platform.input();
    const QString unavailable = input.keyInputUnavailable();
    if (!unavailable.isEmpty())
        return fail(name, unavailable);
    const std::optional<quint64> window = findWindow(task.application);
    if (!window)
        return fail(name, QStringLiteral("finds no window of \"%1\"").arg(task.application));
    const quint32 code = hotkey::fromText(task.key);
    if (code == 0)
        return fail(name, QStringLiteral("has a key that does not read: \"%1\"").arg(task.key));
    // The Win modifier is not pressed.
    const quint32 modifiers = hotkey::platformModifiers(code) & ~8u;
    // Cleared first so a failed send reports its own reason, not one left by an earlier call; an
    // empty reason falls back to a fixed text.
    m_platform.setLastError(QString());
    if (!input.sendKey(*window, hotkey::virtualKey(code), modifiers)) {
        const QString reason = m_platform.lastError();
        return fail(name, reason.isEmpty() ? QStringLiteral("could not send the key") : reason);
    }
    return true;
}

bool KeyboardTasks::fail(const QString &name, const QString &reason) const
{
    m_log.handled(name, reason);
    return false;
}

} // namespace nct
