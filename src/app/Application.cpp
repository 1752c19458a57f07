#include "app/Application.h"

#include "actions/NowActions.h"
#include "actions/PowerEvents.h"
#include "actions/TaskActions.h"
#include "app/BackgroundService.h"
#include "control/RequestServer.h"
#include "managers/ManagedEntries.h"
#include "platform/Platform.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteServer.h"
#include "settings/UpdateCheck.h"
#include "triggers/HotKeys.h"
#include "triggers/IdleTable.h"
#include "triggers/KeyboardTasks.h"
#include "triggers/Monitors.h"
#include "triggers/InfraredClient.h"
#include "triggers/InfraredRemote.h"
#include "triggers/SerialLink.h"

namespace nct {

Application::Application(platform::Platform &platform, const platform::Clock &clock, Engine::Options options,
                         QObject *parent)
    : QObject(parent), m_engine(platform, clock, std::move(options))
{
    Services &services = m_engine.services();
    m_taskActions = std::make_unique<TaskActions>(services);
    m_powerEvents = std::make_unique<PowerEvents>(services);
    m_nowActions = std::make_unique<NowActions>(services);
    m_engine.setActionDispatcher(m_taskActions.get());
    m_keyboardTasks = std::make_unique<KeyboardTasks>(m_engine.folders(), m_engine.platform(), m_engine.log());
    m_taskActions->setKeyboardTaskPerformer(m_keyboardTasks.get());
    m_engine.setSleepControl(m_powerEvents.get());
    m_remote = std::make_unique<RemoteControl>(services, m_engine.options().ownAddress);
    m_engine.setRemoteForwarder(m_remote.get());
    m_hotKeys = std::make_unique<HotKeys>(m_engine);
    m_infrared = std::make_unique<InfraredRemote>(m_engine);
    m_infraredClient = std::make_unique<InfraredClient>(m_engine.log());
    m_monitors = std::make_unique<Monitors>(services);
    connect(m_infraredClient.get(), &InfraredClient::pressed, this,
            [this](const WinLircPress &press) { m_infrared->press(press); });
    m_serialLink = std::make_unique<SerialLink>(m_engine);
    // The gauges follow the options; the idle table's names follow a change of language.
    connect(&m_engine, &Engine::settingsChanged, m_monitors.get(), &Monitors::applyOptions);
    m_engine.setIdleNameTranslation([this](const LanguageTranslation &translation) {
        if (m_idle)
            m_idle->translateNames(translation);
    });
    // The update check: fetched at tick 5, read at tick 45 (the scheduler asks only while
    // "CheckUpdate" is on), and on demand from the window.
    m_updateCheck = std::make_unique<UpdateCheck>(services);
    services.updateCheck = m_updateCheck.get();
    connect(&m_engine.scheduler(), &Scheduler::updateCheckDownloadDue, m_updateCheck.get(), &UpdateCheck::startDownload);
    connect(&m_engine.scheduler(), &Scheduler::updateCheckResultDue, m_updateCheck.get(),
            &UpdateCheck::evaluateAutomatic);
    // Ending the program waits until the task that asked for it is reported.
    connect(m_taskActions.get(), &TaskActions::programEndRequested, &m_engine, &Engine::endProgram,
            Qt::QueuedConnection);
    // A program started after this one takes the socket.
    connect(&m_engine, &Engine::stopping, this, [this] {
        if (m_requestServer)
            m_requestServer->stop();
        m_remote->server().stop();
        m_infraredClient->close();
        m_serialLink->port().close();
    });
    m_engine.setStartSteps(startSteps());
}

Application::~Application()
{
    m_engine.services().idle = nullptr;
    m_engine.services().updateCheck = nullptr;
    m_engine.setRemoteForwarder(nullptr);
}

Engine::StartSteps Application::startSteps()
{
    Engine::StartSteps steps;
    steps.loadRemoteLists = [this] { m_remote->loadLists(); };
    steps.openSerialLink = [this] { m_serialLink->openAtStart(); };
    steps.announceAwake = [this] { m_powerEvents->announceAwake(); };
    steps.startDelayedPrograms = [this] { return startDelayedPrograms(m_engine.services(), this); };
    steps.startBackgroundService = [this] { startBackgroundService(m_engine.platform(), m_engine.log()); };
    steps.connectPowerEvents = [this] {
        platform::Platform &platform = m_engine.platform();
        connect(&platform, &platform::Platform::prepareForSleep, m_powerEvents.get(), &PowerEvents::onPrepareForSleep);
        connect(&platform, &platform::Platform::batteryLow, m_powerEvents.get(), &PowerEvents::onBatteryLow);
        m_monitors->start();   // the AC line as it is now is no change
    };
    steps.registerHotKeys = [this] { m_hotKeys->registerAll(); };
    steps.loadIdleTable = [this] { loadIdleTable(); };
    // The listener follows "Remote" and "RemotePort" from now on, whenever the settings
    // change (a failed bind is tried again by the listener itself).
    steps.startNetworkListener = [this] {
        m_remote->syncListener();
        connect(&m_engine, &Engine::settingsChanged, m_remote.get(), &RemoteControl::syncListener);
    };
    // The infrared server follows "WinLirc" from now on: whenever the settings change, off
    // closes the connection and on opens it when it is closed.
    steps.connectInfrared = [this] {
        if (m_engine.settings().winLirc)
            m_infraredClient->open();
        connect(&m_engine, &Engine::settingsChanged, m_infraredClient.get(),
                [this] { m_infraredClient->apply(m_engine.settings().winLirc); });
    };
    steps.startRequestServer = [this] { startRequestServer(); };
    return steps;
}

// The kind names, then "Power.ini" over them; checked where the system tells idle time
// (Windows 2000 and later, every Linux), each time when an entry can next fire.
void Application::loadIdleTable()
{
    m_idle = std::make_unique<IdleTable>(m_engine.services());
    m_engine.services().idle = m_idle.get();
    m_idle->fillWithKindNames();
    m_idle->load();
    if (m_engine.platform().system().versionCode() >= 10) {
        m_idle->logSource();
        m_idle->startChecking();
    }
}

// Requests of local programs; without the socket the program still runs.
void Application::startRequestServer()
{
    m_requestServer = std::make_unique<RequestServer>(m_engine);
    if (!m_requestServer->start())
        m_requestServer.reset();
}

} // namespace nct
