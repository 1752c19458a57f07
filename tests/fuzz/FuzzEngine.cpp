/*
 * Builds one engine per fuzzing process on the simulated platform, with a manual clock, a headless
 * prompt and an action dispatcher that does nothing, and lets each fuzz run bring it back to its
 * state right after the start. Parts holds every object, so their order of declaration sets the
 * order of construction: the core application first, then platform, clock and folders, then the
 * engine and the prompt made from its log. The constructor starts the engine and ends with reset;
 * the targets call reset after each run.
 */
#include "FuzzSupport.h"

#include "core/ActionDispatcher.h"
#include "core/Engine.h"
#include "core/TaskList.h"
#include "core/TaskListFile.h"
#include "platform/Clock.h"
#include "platform/HeadlessPrompt.h"
#include "platform/sim/SimPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace nct::fuzz {

namespace {
// Performs nothing: the engine is never left to run a task anyway.
class NoActions final : public ActionDispatcher {
public:
    // Reports success for every action without doing anything.
    bool perform(const QString &, const QString &) override { return true; }
};
} // namespace

struct EngineHarness::Parts {
    int argc = 1;
    char name[16] = "fuzz";
    // Qt requires argc and argv to stay valid while the application lives, so both are members
    // declared before app.
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    platform::SimPlatform sim;
    platform::ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(8, 0))};
    NoActions actions;
    QString program = scratchFolder() + QStringLiteral("/program");
    QString config = scratchFolder() + QStringLiteral("/config");
    // Declared after what it is built from; the prompt, declared later, is destroyed before the
    // engine.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<platform::HeadlessPrompt> prompt;
};

EngineHarness &EngineHarness::instance()
{
    // A function-local static, so it is built on the first call only and shared by every later
    // run.
    static EngineHarness harness;
    return harness;
}

EngineHarness::EngineHarness() : m_parts(std::make_unique<Parts>())
{
    Parts &p = *m_parts;
    QDir().mkpath(p.program);
    QDir().mkpath(p.config);
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(scratchFolder() + QStringLiteral("/run")));
    qputenv("NOCTURO_LANGUAGE_DIR", NOCTURO_FUZZ_LANGUAGE_DIR);
    const QStringList args{p.program + QStringLiteral("/nocturo"), QStringLiteral("--config"), p.config};
    p.engine = std::make_unique<Engine>(p.sim, p.clock, Engine::Options{p.program, args, true, {}});
    p.prompt = std::make_unique<platform::HeadlessPrompt>(p.engine->log());
    p.engine->setPrompt(p.prompt.get());
    p.engine->setActionDispatcher(&p.actions);
    // Starting fails when the language files are missing, so the harness stops at once instead of
    // fuzzing a broken engine.
    if (p.engine->start() != Engine::StartResult::Running)
        std::abort();   // no language files: the harness is set up wrongly
    if (TaskListFile *file = p.engine->services().taskFile)
        file->setGatherWindow(0);
    reset();
}

Engine &EngineHarness::engine()
{
    return *m_parts->engine;
}

QString EngineHarness::configFile(const QString &name) const
{
    return m_parts->config + QLatin1Char('/') + name;
}

void EngineHarness::reset()
{
    Parts &p = *m_parts;
    // Clears the engine's tasks, removes every file a run may write and the damaged copies, drops
    // the recorded platform calls, then handles pending events.
    p.engine->tasks().clear();
    for (const char *name : {"CustomTasks.ini", "Keyboard.ini", "HotKey.ini", "nct.log", "Nocturo.cfg", "History.txt"})
        QFile::remove(configFile(QString::fromLatin1(name)));
    QDir config(p.config);
    for (const QString &name : config.entryList({QStringLiteral("*.damaged*")}, QDir::Files))
        config.remove(name);
    p.sim.clearCalls();
    QCoreApplication::processEvents();
}

} // namespace nct::fuzz
