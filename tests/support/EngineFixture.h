#pragma once
// An engine started on the simulated platform in a temporary configuration folder, with
// a scripted person port and an action dispatcher that records what it performs.

#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "app/Application.h"
#include "core/ActionDispatcher.h"
#include "core/Engine.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"

#include <QElapsedTimer>

#include <memory>

namespace nct::test {

// A clock that starts at a chosen instant and then runs with real time, for tests
// whose timers really fire.
class ShiftedClock final : public platform::Clock {
public:
    explicit ShiftedClock(QDateTime start) : m_start(std::move(start)) { m_elapsed.start(); }
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.elapsed()); }

private:
    QDateTime m_start;
    QElapsedTimer m_elapsed;
};

class RecordingDispatcher final : public ActionDispatcher {
public:
    QStringList performed;   // "name|parameter"
    bool result = true;
    bool perform(const QString &name, const QString &parameter) override
    {
        performed << name + QLatin1Char('|') + parameter;
        return result;
    }
};

struct EngineFixture {
    TempFolder root;
    platform::SimPlatform sim;
    platform::ManualClock manualClock{QDateTime(QDate(2026, 12, 12), QTime(8, 0))};   // a Saturday
    const platform::Clock *clock = &manualClock;
    ScriptedPrompt prompt;
    RecordingDispatcher actions;
    QString program = root.file(QStringLiteral("program"));
    QString config = root.file(QStringLiteral("config"));
    // The program as the front ends build it; `engine` is its engine.
    std::unique_ptr<Application> app;
    Engine *engine = nullptr;

    EngineFixture();
    // Starts a new engine over the same folders (a restart of the program).
    Engine::StartResult start(QStringList extraArguments = {});
    // Ends the program without stopping it first (as a crash or a kill would).
    void destroy()
    {
        engine = nullptr;
        app.reset();
    }
    // How long the task list file gathers changes; the program's own value when a test
    // is about that, else every change is written at once.
    int gatherWindowMs = 0;
    QString configFile(const QString &name) const { return config + QLatin1Char('/') + name; }
    QStringList logLines() const;
    // Writes a value into the user's settings store before the start.
    void setSetting(const QString &name, const QString &text);
    void setSetting(const QString &name, quint32 number);
};

} // namespace nct::test
