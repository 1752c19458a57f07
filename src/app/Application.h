#pragma once
// The program put together: the engine over a platform, and every subsystem created,
// plugged into the engine's seams and given its step of the start. The one place that
// knows every subsystem; front ends (window, headless, tests) create one and start it.

#include "core/Engine.h"

#include <QObject>

#include <memory>

namespace nct {

class HotKeys;
class IdleTable;
class KeyboardTasks;
class Monitors;
class InfraredClient;
class InfraredRemote;
class NowActions;
class PowerEvents;
class RemoteControl;
class RequestServer;
class SerialLink;
class TaskActions;
class UpdateCheck;

class Application final : public QObject {
    Q_OBJECT
public:
    Application(platform::Platform &platform, const platform::Clock &clock, Engine::Options options,
                QObject *parent = nullptr);
    ~Application() override;

    Engine::StartResult start() { return m_engine.start(); }

    Engine &engine() { return m_engine; }
    // What every task kind does, the "Now" menu's actions, and the power events.
    TaskActions &taskActions() { return *m_taskActions; }
    NowActions &nowActions() { return *m_nowActions; }
    PowerEvents &powerEvents() { return *m_powerEvents; }
    // Remote control between instances: lists, sending, the listener.
    RemoteControl &remote() { return *m_remote; }
    // The idle table; null before its step of the start.
    IdleTable *idleTable() const { return m_idle.get(); }
    // The socket local programs send requests to; null before start() or when it
    // could not listen.
    RequestServer *requestServer() const { return m_requestServer.get(); }
    // The hot keys of "HotKey.ini" and their registrations.
    HotKeys &hotKeys() { return *m_hotKeys; }
    // The infrared remote's presses (the Remote dialog sets its learner there) and the
    // connection to the infrared server.
    InfraredRemote &infrared() { return *m_infrared; }
    InfraredClient &infraredClient() { return *m_infraredClient; }
    // The battery monitor with its AC line reports, and the gauges' settings.
    Monitors &monitors() { return *m_monitors; }
    // The serial or Bluetooth link and its port.
    SerialLink &serialLink() { return *m_serialLink; }
    // The update check, started by the monitor's ticks and by "Check for update".
    UpdateCheck &updateCheck() { return *m_updateCheck; }

private:
    Engine::StartSteps startSteps();
    void loadIdleTable();
    void startRequestServer();

    // The engine first: everything below reaches into it and goes before it.
    Engine m_engine;
    std::unique_ptr<KeyboardTasks> m_keyboardTasks;   // used by the task actions
    std::unique_ptr<TaskActions> m_taskActions;
    std::unique_ptr<PowerEvents> m_powerEvents;
    std::unique_ptr<NowActions> m_nowActions;
    std::unique_ptr<RemoteControl> m_remote;
    std::unique_ptr<IdleTable> m_idle;
    std::unique_ptr<HotKeys> m_hotKeys;
    std::unique_ptr<InfraredRemote> m_infrared;
    std::unique_ptr<InfraredClient> m_infraredClient;
    std::unique_ptr<SerialLink> m_serialLink;
    std::unique_ptr<RequestServer> m_requestServer;
    std::unique_ptr<Monitors> m_monitors;
    std::unique_ptr<UpdateCheck> m_updateCheck;
};

} // namespace nct
