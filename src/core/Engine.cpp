/*
 * Brings up the program's parts in a fixed order and ties them together. The constructor points
 * the services table at this object's members. start goes through folders and log, settings,
 * language, autostart entry, task list, scheduler and platform signals, password lock and pending
 * messages. Optional steps come from m_steps through runStep, so a thrown exception is logged and
 * the start goes on. changeLanguage translates task names and dates with the old texts before
 * saving the list, and changeSettings stores, applies and announces settings through
 * settingsChanged, which the scheduler plans from.
 */
#include "core/Engine.h"

#include "core/TaskNameChanges.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/LanguageSlots.h"
#include "settings/RegStore.h"
#include "util/AtomicFile.h"
#include "util/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace nct {

namespace {
const QString kRunEntryName = QStringLiteral("nocturo");   // the file nocturo.desktop

// A command line for an autostart entry's Exec= key: the path quoted when it needs it.
QString startupCommandLine(const QString &executable)
{
    // Letters, digits and the characters / . _ - + pass bare, and any other character puts the
    // path in double quotes: /opt/my app/nct becomes "/opt/my app/nct" /Startup.
    const bool plain = std::all_of(executable.cbegin(), executable.cend(), [](QChar c) {
        return c.isLetterOrNumber() || QStringLiteral("/._-+").contains(c);
    });
    return (plain ? executable : QLatin1Char('"') + executable + QLatin1Char('"')) + QStringLiteral(" /Startup");
}
} // namespace

Engine::Engine(platform::Platform &platform, const platform::Clock &clock, Options options, QObject *parent)
    : QObject(parent), m_platform(platform), m_clock(clock), m_options(std::move(options)),
      m_pane(clock), m_tasks(clock)
{
    // The services table holds pointers into this object's members, so those pointers are only
    // valid while this object lives.
    m_services.platform = &m_platform;
    m_services.clock = &m_clock;
    m_services.log = &m_log;
    m_services.settings = &m_settings;
    m_services.advanced = &m_advanced;
    m_services.texts = &m_texts;
    m_services.languages = &m_languageFolder;
    m_services.currentLanguage = &m_settings.language;
    m_services.folders = &m_folders;
    m_services.pane = &m_pane;
    m_services.tasks = &m_tasks;
    // Other parts change settings through this call, which keeps storing, the settingsChanged
    // signal and the change notice in one place.
    m_services.changeSettings = [this](const Settings &changed, bool store, int notice) {
        changeSettings(changed, store, notice);
    };
}

Engine::~Engine()
{
    // This removes the reporter that start registered under this object, since that lambda
    // captured this object.
    IniFile::clearDamageReporter(this);
}

// A step of the start guards itself: a failing one is logged and the start goes on.
void Engine::runStep(const std::function<void()> &step)
{
    // A step that m_steps leaves empty is skipped.
    if (!step)
        return;
    // Only std::exception is caught here; any other exception passes on to the caller.
    try {
        step();
    } catch (const std::exception &error) {
        m_log.handled(QStringLiteral("Start"), QString::fromUtf8(error.what()));
    }
}

void Engine::removeTaskAt(int index)
{
    // The log line is built before removeAt, because task is a reference into the list.
    const Task &task = m_tasks.at(index);
    const QString separator = QStringLiteral(" | ");
    m_log.write(QStringLiteral("Remove Task: ") + task.name + separator + task.parameter + separator + task.dateText
                + separator + task.timeText);
    m_tasks.removeAt(index);
}

void Engine::saveTaskList()
{
    // This needs m_taskFile, which start creates only after the language is chosen.
    m_taskFile->SaveTaskList(m_tasks, m_clock.now().date());
}

bool Engine::hasStartupSwitch(const QStringList &arguments)
{
    // Index 0, the program path, is skipped. For example, both "--Startup" and "//startup" match,
    // while "--config /Startup" does not.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString a = arguments[i];
        if (a == QLatin1String("--config")) {
            ++i;   // a folder, even one named "/Startup"
            continue;
        }
        // Any number of leading slashes and dashes are stripped, and the comparison ignores case.
        while (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))
            a.remove(0, 1);
        if (a.compare(QLatin1String("STARTUP"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Engine::StartResult Engine::start()
{
    // Folders and the log.
    m_folders = resolveFolders(m_options.programFolder, m_options.arguments);
    const platform::SystemInfo &system = m_platform.system();
    // The log is rebuilt once the folders are known, and its time function reads m_clock at each
    // call through the captured pointer.
    m_log = Log(m_folders.log, {system.versionName(), system.servicePackText(), system.is64Bit()},
                [clock = &m_clock] { return clock->now(); });
    ensureConfigFolder(m_folders, m_log);
    // A program killed while it wrote one of its files left the temporary file behind;
    // this program holds the folder's lock, so nobody else is writing there now.
    const QStringList interrupted = removeInterruptedWrites(
        m_folders.config, {QStringLiteral("Nocturo.cfg"), QStringLiteral("HKCU.reg"), QStringLiteral("Servers.ini"),
                           QStringLiteral("Clients.ini"), QStringLiteral("Groups.xml"), QStringLiteral("Power.ini"),
                           QStringLiteral("CustomTasks.ini"), QStringLiteral("CustomEvents.ini"), QStringLiteral("Keyboard.ini"),
                           QStringLiteral("HotKey.ini"), QStringLiteral("Remote.ini"), QStringLiteral("Options.ini")});
    for (const QString &name : interrupted)
        m_log.write(QStringLiteral("Removed the temporary file of an interrupted write: ") + name);
    // An INI file refused as damaged (too big to be one) is set aside and logged.
    IniFile::setDamageReporter(this, [this](const QString &text) { m_log.handled(QStringLiteral("IniFile"), text); });
    // Platform notes are written only now, because before this point no log existed.
    for (const QString &note : m_platform.startNotes())
        m_log.write(note);
    migrateOldFiles(m_folders, m_log);
    m_history = std::make_unique<ParameterHistory>(m_folders.config, m_log);
    m_history->load();
    m_administrator = system.IsAdministrator();
    m_services.administrator = m_administrator;

    // Settings.
    m_userStore = std::make_unique<RegStore>(m_folders.userStore, QStringLiteral("HKEY_CURRENT_USER"));
    m_services.userStore = m_userStore.get();
    // A load error is only logged, and the settings are still read afterwards.
    if (!m_userStore->loadError().isEmpty())
        m_log.handled(QStringLiteral("Settings"), m_userStore->loadError());
    // Settings start from defaults plus the resolved download folder, and readAtStart then fills
    // them from the store.
    m_settings = Settings{};
    m_settings.downloadDir = m_folders.download;
    const SettingsStore store(*m_userStore, m_log);
    // The callback sets the platform's task manager policy; a failure is logged, not thrown.
    store.readAtStart(m_settings, [this](bool disable) {
        if (!m_platform.settings().setTaskManagerPolicy(disable))
            m_log.handled(QStringLiteral("Policy"), m_platform.lastError());
    });

    // Language: without any language file the program cannot show a word.
    store.readLanguage(m_settings);
    // Without a language file the start ends here, before the task list or the scheduler exist.
    if (!chooseLanguage())
        return StartResult::EndProgram;
    // Task names and schedule labels are built from the loaded texts, so they follow the language
    // choice.
    m_names = std::make_unique<TaskNames>(m_texts, m_folders.config);
    m_services.names = m_names.get();
    m_tasks.setLabels(ScheduleLabels::fromTexts(m_texts));
    m_tasks.setImageIndexFunction([this](const QString &name) { return m_names->TaskImageIndex(name); });
    runStep(m_steps.loadRemoteLists);
    runStep(m_steps.openSerialLink);
    runStep(m_steps.announceAwake);
    store.readPasswordProt(m_settings);

    // The switch decides the first log line and whether the program may end early below.
    m_startedAtLogon = hasStartupSwitch(m_options.arguments);
    if (m_startedAtLogon) {
        const QString user = system.userName();
        m_log.write(QStringLiteral("Login ") + (user.isEmpty() ? QStringLiteral("Unknown") : user));
    } else {
        m_log.write(QStringLiteral("Start"));
    }

    int waitingPrograms = 0;
    // Delayed programs start only at logon, and their count can keep the program running even
    // without tasks.
    if (m_startedAtLogon && m_steps.startDelayedPrograms)
        runStep([&] { waitingPrograms = m_steps.startDelayedPrograms(); });

    // Automatic start at logon for every user.
    if (m_administrator) {
        // The all-users run entry is written only when it is missing or holds another command.
        const QString command = startupCommandLine(QCoreApplication::applicationFilePath());
        const auto current = m_platform.settings().runEntry(true, kRunEntryName);
        if ((!current || *current != command) && !m_platform.settings().setRunEntry(true, kRunEntryName, command))
            m_log.handled(QStringLiteral("Autorun"), m_platform.lastError());
        runStep(m_steps.startBackgroundService);
    }

    // The task list, counted from now on.
    m_taskFile = std::make_unique<TaskListFile>(m_folders.config, m_log, m_platform.notices());
    // Load failures of the task file are shown in the message pane in the current language.
    m_taskFile->showFailuresOn(&m_pane, &m_texts);
    m_services.taskFile = m_taskFile.get();
    m_loadedAtStart = m_taskFile->LoadTaskList(m_tasks, *m_names, m_clock.now());
    // After a logon with no tasks, no waiting programs and the always setting off, the program
    // ends before the scheduler starts.
    if (m_loadedAtStart == 0 && waitingPrograms == 0 && m_startedAtLogon && !m_settings.always)
        return StartResult::EndProgram;   // nothing to do after a logon
    // The scheduler starts only once the task list is loaded.
    m_scheduler.start();
    connectPlatform();
    runStep(m_steps.connectPowerEvents);
    runStep(m_steps.registerHotKeys);
    runStep(m_steps.loadIdleTable);
    runStep(m_steps.startNetworkListener);
    runStep(m_steps.connectInfrared);

    // The password setting is read before the lock loads its state from the settings.
    store.readPassw(m_settings);
    m_lock = std::make_unique<PasswordLock>(*m_userStore, m_log);
    m_lock->loadAtStart(m_settings);
    m_services.lock = m_lock.get();

    // Messages left while the program was not running.
    m_pendingMessages = takePendingMessages(m_folders, m_log);
    // Each pending message goes to the pane in green, and a headless run also writes it to the
    // log.
    for (const QString &line : std::as_const(m_pendingMessages)) {
        m_pane.append(line, MessagePane::Color::Green);
        if (m_options.headless)
            m_log.write(QStringLiteral("Message: ") + line);
    }

    m_advanced = readAdvancedSettings(m_folders.config);

    // Only an administrator run writes the program path, and a registry error there is logged.
    if (m_administrator) {
        try {
            store.writeProgramPath(m_folders.program);
        } catch (const RegistryError &error) {
            m_log.handled(QStringLiteral("Settings"), QString::fromStdString(error.what()));
        }
    }
    // Ready is shown after every step except the request server, which starts last.
    m_pane.append(m_texts.text(slot::Ready), MessagePane::Color::Blue);

    runStep(m_steps.startRequestServer);
    return StartResult::Running;
}

void Engine::connectPlatform()
{
    // A clock change makes the scheduler reload; a prepareForSleep with sleeping false, a resume,
    // rearms the timers.
    connect(&m_platform, &platform::Platform::clockChanged, this, [this] { m_scheduler.reloadAfterClockChange(); });
    // The timers are armed again before the power events hear of the resume.
    connect(&m_platform, &platform::Platform::prepareForSleep, this, [this](bool sleeping) {
        if (!sleeping)
            m_scheduler.rearmAfterResume();
    });
    connect(&m_scheduler, &Scheduler::restartDue, this, &Engine::restartProgram);
    // "Warn", "ShowRemainingTime" and "CheckUpdate" decide which duties wait.
    connect(this, &Engine::settingsChanged, &m_scheduler, &Scheduler::plan);
}

// After 49 days of running the program starts itself anew, which also computes every
// interval again from the task list file.
void Engine::restartProgram()
{
    // Stop comes first, so the task file is flushed and Stop is logged before a new copy is
    // launched; a set m_restart replaces launching and quitting.
    stop();
    if (m_restart) {
        m_restart();
        return;
    }
    m_platform.launcher().startProgram(QCoreApplication::applicationFilePath(), {}, QString());
    QCoreApplication::quit();
}

void Engine::endProgram(bool restart)
{
    // A set m_endProgram handler takes over both ending and restarting.
    if (m_endProgram) {
        m_endProgram(restart);
        return;
    }
    if (restart) {
        restartProgram();
        return;
    }
    stop();
    QCoreApplication::quit();
}

bool Engine::chooseLanguage()
{
    // The folder is read again each time a start language is chosen.
    m_languageFolder = LanguageFolder(m_folders.language);
    const auto chosen = m_languageFolder.startLanguage(m_settings.language);
    if (!chosen) {
        // The prompt is optional; without one, the missing file is only logged.
        if (m_prompt) {
            m_prompt->beep();
            m_prompt->errorBox(QStringLiteral("The language file not found."));
        }
        m_log.write(QStringLiteral("The language file not found."));
        return false;
    }
    m_settings.language = *chosen;
    QString error;
    // A load error is logged, but the chosen language is kept.
    if (!m_texts.load(m_languageFolder.filePath(*chosen), &error))
        m_log.handled(QStringLiteral("Language"), error);
    if (m_administrator) {
        try {
            SettingsStore(*m_userStore, m_log).writeLanguage(*chosen);
        } catch (const RegistryError &e) {
            m_log.handled(QStringLiteral("Language"), QString::fromStdString(e.what()));
        }
    }
    return true;
}

bool Engine::changeLanguage(const QString &fileName)
{
    if (!m_languageFolder.contains(fileName)) {
        const QString text = fileName + QStringLiteral(" file is missing.");
        if (m_prompt) {
            m_prompt->beep();
            m_prompt->errorBox(text);
        }
        m_log.write(text);
        return false;
    }
    // Loading into a copy keeps the current texts, which the translation below translates from,
    // until the end.
    LanguageTexts texts = m_texts;
    QString error;
    if (!texts.load(m_languageFolder.filePath(fileName), &error))
        m_log.handled(QStringLiteral("Language"), error);

    // Names, dates and bindings are translated only when the language changes; reloading the same
    // file still refreshes labels and saves the list.
    if (fileName != m_settings.language) {
        const LanguageTranslation translation(m_texts.texts(), texts.texts());
        const QString oldYearly = m_texts.text(slot::TimeSetting10);
        const QString newYearly = texts.text(slot::TimeSetting10);
        for (int i = 0; i < m_tasks.count(); ++i) {
            const Task &task = m_tasks.at(i);
            // An empty translation or an unchanged name leaves the task name as it was.
            const QString name = translation.translate(task.name);
            if (!name.isEmpty() && name != task.name)
                m_tasks.setName(i, name);
            // A Date column that is a language text as a whole (a time setting, a day's
            // name) is translated whole; a yearly date has the word in it.
            if (const std::optional<QString> whole = translation.lookup(task.dateText)) {
                if (!whole->isEmpty())
                    m_tasks.setDateText(i, *whole);
            } else if (!oldYearly.isEmpty() && !newYearly.isEmpty()
                       && task.dateText.contains(oldYearly, Qt::CaseInsensitive)) {
                // Only the yearly word inside the date text is replaced, matched without regard to
                // case; the rest of the date text stays.
                m_tasks.setDateText(i, QString(task.dateText).replace(oldYearly, newYearly, Qt::CaseInsensitive));
            }
        }
        if (m_translateIdleNames)
            m_translateIdleNames(translation);
        translateRemoteBindings(m_folders.config, translation, m_log);
        translateHotKeyBindings(m_folders.config, translation, m_log);
    }

    // The new texts take effect only after tasks and bindings were translated with the old ones.
    m_texts = texts;
    m_tasks.setLabels(ScheduleLabels::fromTexts(m_texts));
    // The list is saved so that the translated names and dates reach the task list file.
    saveTaskList();
    if (m_administrator) {
        try {
            SettingsStore(*m_userStore, m_log).writeLanguage(fileName);
        } catch (const RegistryError &e) {
            m_log.handled(QStringLiteral("Language"), QString::fromStdString(e.what()));
        }
    }
    m_settings.language = fileName;
    Q_EMIT languageChanged();
    return true;
}

void Engine::sessionEnding()
{
    // Other programs are told of the end before the log line and stop.
    m_platform.notices().postChangeNotice(static_cast<int>(ChangeNotice::ProgramEnds));
    m_log.write(QStringLiteral("Log Off - Unknown reason"));
    stop();
}

void Engine::changeSettings(const Settings &changed, bool store, int notice)
{
    // If storing fails, the error is logged and the new settings still take effect for this run.
    if (store) {
        try {
            SettingsStore(*m_userStore, m_log).writeChanged(m_settings, changed);
        } catch (const RegistryError &error) {
            m_log.handled(QStringLiteral("Settings"), QString::fromStdString(error.what()));
        }
    }
    m_settings = changed;
    // The scheduler plans again on this signal, through the connection made in connectPlatform.
    Q_EMIT settingsChanged();
    // A negative notice means no change notice is posted.
    if (notice >= 0)
        m_platform.notices().postChangeNotice(notice);
}

void Engine::stop()
{
    // Stop runs once; later calls from restart, end or session end do nothing.
    if (m_stopped)
        return;
    m_stopped = true;
    Q_EMIT stopping();   // a program started after this one takes the socket
    // The scheduler is stopped before the flush, so the flush writes the last gathered change.
    m_scheduler.stop();
    if (m_taskFile)
        m_taskFile->flush();   // a change still gathered is written before anything else ends
    m_platform.notices().postChangeNotice(static_cast<int>(ChangeNotice::ProgramEnds));
    m_log.write(QStringLiteral("Stop"));
}

} // namespace nct
