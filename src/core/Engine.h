#pragma once
// The engine: owns the state that lives for the whole run (log, stores, settings,
// language, task list, scheduler, locks) and performs the start in its fixed order.
// The subsystems above it (actions, triggers, control, remote, managers) plug in through
// Services and the start steps; app/ wires them. Every front end drives the same engine.

#include "core/MessagePane.h"
#include "core/ParameterHistory.h"
#include "core/Scheduler.h"
#include "core/Services.h"
#include "core/TaskList.h"
#include "core/TaskListFile.h"
#include "core/TaskNames.h"
#include "core/TaskSetter.h"
#include "core/TriggerGate.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/PasswordLock.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace nct {

class DownloadWindowFactory;
class RegStore;
class SleepControl;
namespace platform { class Platform; class Clock; class UserPrompt; }

class Engine final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString programFolder;
        QStringList arguments;       // the whole command line, program first
        bool headless = true;
        // This computer's address for remote control (--own-address); empty: the first
        // IPv4 address of a network interface. Used by the remote subsystem.
        QString ownAddress;
    };

    Engine(platform::Platform &platform, const platform::Clock &clock, Options options,
           QObject *parent = nullptr);
    ~Engine() override;

    // Sets the person port (the window's, the headless one, or a test's).
    void setPrompt(platform::UserPrompt *prompt) { m_prompt = prompt; m_services.prompt = prompt; }
    // Sets what performs a task when it is due; the engine's own TaskActions unless set.
    void setActionDispatcher(ActionDispatcher *actions) { m_services.actions = actions; }
    void setRemoteForwarder(RemoteForwarder *remote) { m_services.remote = remote; }
    // Standby and hibernation of our own; without it they go straight to the platform.
    void setSleepControl(SleepControl *sleep) { m_services.sleep = sleep; }
    // The progress windows of downloads; none (headless): downloads run without one.
    void setDownloadWindowFactory(DownloadWindowFactory *factory) { m_services.downloadWindows = factory; }

    // The steps of the start that the subsystems outside the engine's core perform, in
    // the order start() calls them. A step nobody set is skipped.
    struct StartSteps {
        std::function<void()> loadRemoteLists;         // the Servers and Clients lists and the groups
        std::function<void()> openSerialLink;          // the serial or Bluetooth link, when set up
        std::function<void()> announceAwake;           // the servers learn that this computer is on
        std::function<int()> startDelayedPrograms;     // at logon: the start-up programs; how many wait
        std::function<void()> startBackgroundService;  // with administrator rights
        std::function<void()> connectPowerEvents;      // sleep, resume and low battery, after the scheduler's
        std::function<void()> registerHotKeys;
        std::function<void()> loadIdleTable;           // the idle table, checked on every monitor tick
        std::function<void()> startNetworkListener;    // when remote control is on
        std::function<void()> connectInfrared;         // when the infrared remote is on
        std::function<void()> startRequestServer;      // last: requests of local programs
    };
    void setStartSteps(StartSteps steps) { m_steps = std::move(steps); }
    // What ending the program at a task's request does ("Close Application" with "*+",
    // "**" or "**+"); by default the program stops, restarting itself for "**".
    void setEndProgramFunction(std::function<void(bool restart)> f) { m_endProgram = std::move(f); }
    // How the program starts itself anew (after 49 days, or for "**") once it has stopped;
    // by default the platform's launcher starts its file and this one quits.
    void setRestartFunction(std::function<void()> f) { m_restart = std::move(f); }

    enum class StartResult { Running, EndProgram };
    StartResult start();

    // Ends the program at a task's request ("Close Application" with "*+", "**" or "**+").
    void endProgram(bool restart);

    // Takes the entry at `index` out of the list with its "Remove Task: " log line. The
    // caller writes the task list file once its changes are done.
    void removeTaskAt(int index);
    // Writes the task list file (gathered with changes close to it).
    void saveTaskList();
    // Takes changed settings: stores the values that differ (when `store`; a failure is
    // logged as handled), puts them in force, tells the program's parts (settingsChanged)
    // and, for a notice >= 0, sends that change notice to the other programs.
    void changeSettings(const Settings &changed, bool store, int notice);
    // Another language chosen while running; the current one again reads its texts anew.
    // For another language the stored names follow first: every task's name and its Date
    // column, the idle table (through the function set below), "Remote.ini" and
    // "HotKey.ini". Then the texts are read, the task list file written and, for an
    // administrator, "Language" stored (never creating the key); languageChanged follows.
    // A file that is not in the language folder: "<name> file is missing." after a beep,
    // and nothing changes (false). Each language file is read once.
    bool changeLanguage(const QString &fileName);
    // How the idle table's names follow a change of language.
    void setIdleNameTranslation(std::function<void(const LanguageTranslation &)> f) { m_translateIdleNames = std::move(f); }
    // The end of the program: change notice 3 and "Stop".
    void stop();
    // The desktop session ends (or the program was told to end by a signal).
    void sessionEnding();

    const Options &options() const { return m_options; }
    const Folders &folders() const { return m_folders; }
    const Log &log() const { return m_log; }
    const Settings &settings() const { return m_settings; }
    const AdvancedSettings &advancedSettings() const { return m_advanced; }
    const LanguageTexts &texts() const { return m_texts; }
    const LanguageFolder &languageFolder() const { return m_languageFolder; }
    const QString &currentLanguage() const { return m_settings.language; }
    bool isAdministrator() const { return m_administrator; }
    bool startedAtLogon() const { return m_startedAtLogon; }
    // The lines the message pane receives at start, in order: (text, green?).
    const QStringList &pendingMessages() const { return m_pendingMessages; }
    platform::Platform &platform() { return m_platform; }
    RegStore &userStore() { return *m_userStore; }

    Services &services() { return m_services; }
    TaskList &tasks() { return m_tasks; }
    MessagePane &pane() { return m_pane; }
    PasswordLock &passwordLock() { return *m_lock; }
    const TaskNames &taskNames() const { return *m_names; }
    TaskListFile &taskFile() { return *m_taskFile; }
    TaskSetter &setter() { return m_setter; }
    Scheduler &scheduler() { return m_scheduler; }
    ParameterHistory &history() { return *m_history; }
    // Every trigger's press passes here: one box at a time.
    TriggerGate &triggerGate() { return m_triggerGate; }
    // The number of tasks the task list file gave at start.
    int tasksLoadedAtStart() const { return m_loadedAtStart; }

    // True when the command line after the program path holds "STARTUP" as a whole
    // argument (any letter case, with or without a leading "/" or "-"); the folder
    // after "--config" is never taken for it.
    static bool hasStartupSwitch(const QStringList &arguments);

Q_SIGNALS:
    // A local program asked to bring the window to the front.
    void restoreRequested();
    // The program is about to end: what serves others stops before the task list is written.
    void stopping();
    // changeSettings() put new values in force.
    void settingsChanged();
    // changeLanguage() put another language's texts in force.
    void languageChanged();

private:
    bool chooseLanguage();
    void runStep(const std::function<void()> &step);
    void connectPlatform();
    void restartProgram();

    platform::Platform &m_platform;
    const platform::Clock &m_clock;
    Options m_options;
    platform::UserPrompt *m_prompt = nullptr;
    Folders m_folders;
    Log m_log;
    TriggerGate m_triggerGate{m_log};
    std::unique_ptr<RegStore> m_userStore;
    Settings m_settings;
    AdvancedSettings m_advanced;
    LanguageFolder m_languageFolder{QString()};
    LanguageTexts m_texts;
    QStringList m_pendingMessages;
    bool m_administrator = false;
    bool m_startedAtLogon = false;
    StartSteps m_steps;
    std::function<void(const LanguageTranslation &)> m_translateIdleNames;
    bool m_stopped = false;
    int m_loadedAtStart = 0;

    MessagePane m_pane;
    TaskList m_tasks;
    std::unique_ptr<TaskNames> m_names;
    std::unique_ptr<PasswordLock> m_lock;
    std::unique_ptr<TaskListFile> m_taskFile;
    std::unique_ptr<ParameterHistory> m_history;
    Services m_services;
    TaskSetter m_setter{m_services};
    Scheduler m_scheduler{m_services};
    std::function<void(bool restart)> m_endProgram;
    std::function<void()> m_restart;
};

} // namespace nct
