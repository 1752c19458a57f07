#pragma once
// Keyboard tasks: named tasks that press a key combination in a running program. Each is a
// section of "Keyboard.ini" with the program ("Application": a program file, or a window
// title or part of one) and the combination ("Key", a hot-key text such as "Ctrl+Alt+K").

#include "actions/KeyboardTaskPerformer.h"

#include <QString>

#include <optional>

namespace nct {

class Log;
struct Folders;
namespace platform { class Platform; }

// One section of "Keyboard.ini"; each text holds at most 255 characters.
struct KeyboardTask {
    QString name;          // empty when there is no section of that name
    QString application;
    QString key;
    friend bool operator==(const KeyboardTask &, const KeyboardTask &) = default;
};

class KeyboardTasks final : public KeyboardTaskPerformer {
public:
    static constexpr int kMaxText = 255;

    // The folders are the engine's: the config folder is read at each use, so the
    // performer may be made before the engine starts.
    KeyboardTasks(const Folders &folders, platform::Platform &platform, const Log &log);

    QString filePath() const;
    // The section `name` (found without regard to case); an empty name when there is none.
    KeyboardTask read(const QString &name) const;
    // The window the keys of a task with this application text go to:
    // - not an existing file: the window whose title equals the text, else the first,
    //   top first, whose title contains it without regard to case;
    // - an existing file: the last visible window, top first, whose process has that
    //   file name (compared without regard to case). A script's process names its
    //   interpreter as its executable, so the name the process gave itself counts too.
    // An empty text finds no window.
    std::optional<quint64> findWindow(const QString &application);
    // Sends the task's key to its window with Ctrl, Shift and Alt as the text holds them
    // (Win is not sent). False, with one log line of the reason, when there is no such
    // task, key input cannot work here, no window is found, the key text does not read, or
    // the key cannot be sent.
    bool performKeyboardTask(const QString &name) override;

private:
    bool fail(const QString &name, const QString &reason) const;

    const Folders &m_folders;
    platform::Platform &m_platform;
    const Log &m_log;
};

} // namespace nct
