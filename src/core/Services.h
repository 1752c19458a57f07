#pragma once
// What the parts of the engine share, owned by the application object and handed to each
// part by reference. Pointers, so that a front end can set its person port late.

#include <QString>

#include <functional>

namespace nct {

class ActionDispatcher;
class DownloadWindowFactory;
class IdleTable;
class LanguageFolder;
class LanguageTexts;
class Log;
class MessagePane;
class PasswordLock;
class RegStore;
class SleepControl;
class RemoteForwarder;
class TaskList;
class TaskListFile;
class TaskNames;
class UpdateCheck;
struct AdvancedSettings;
struct Folders;
struct Settings;
namespace platform { class Clock; class Platform; class UserPrompt; }

struct Services {
    platform::Platform *platform = nullptr;
    const platform::Clock *clock = nullptr;
    const Log *log = nullptr;
    platform::UserPrompt *prompt = nullptr;
    const Settings *settings = nullptr;
    const AdvancedSettings *advanced = nullptr;
    const LanguageTexts *texts = nullptr;
    const LanguageFolder *languages = nullptr;
    const QString *currentLanguage = nullptr;
    const Folders *folders = nullptr;
    const TaskNames *names = nullptr;
    MessagePane *pane = nullptr;
    PasswordLock *lock = nullptr;
    TaskList *tasks = nullptr;
    TaskListFile *taskFile = nullptr;
    ActionDispatcher *actions = nullptr;
    RemoteForwarder *remote = nullptr;   // none: other computers cannot be reached
    IdleTable *idle = nullptr;
    RegStore *userStore = nullptr;        // HKEY_CURRENT_USER
    // Standby and hibernation of our own go through it, so the wake-up alarm is armed first.
    SleepControl *sleep = nullptr;
    DownloadWindowFactory *downloadWindows = nullptr;   // none: downloads run without a window
    UpdateCheck *updateCheck = nullptr;   // the update check; the window's "Check for update" calls it
    bool administrator = false;
    // Stores (when asked), applies and announces changed settings: Engine::changeSettings.
    std::function<void(const Settings &changed, bool store, int notice)> changeSettings;
};

} // namespace nct
