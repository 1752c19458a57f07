// nocturo: schedules and performs system tasks on this computer and on others of the
// local network.

#include "core/Engine.h"
#include "platform/Clock.h"
#include "platform/HeadlessPrompt.h"
#include "platform/PlatformFactory.h"
#include "platform/TerminationWatcher.h"
#include "platform/sim/SimPlatform.h"
#include "util/GuardedApplication.h"
#include "util/Version.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char kUsage[] =
    "Usage: nocturo [options] [/Startup]\n"
    "Schedules and performs system tasks on this computer and on other computers\n"
    "of the local network.\n"
    "\n"
    "Options:\n"
    "  --headless      run without any window; questions are answered No and logged\n"
    "  --simulate      perform no system action, only log what would be done\n"
    "                  (also NOCTURO_SIMULATE=1)\n"
    "  --config DIR    keep settings, lists and the log in DIR\n"
    "                  (default: $XDG_CONFIG_HOME/nocturo, or NOCTURO_CONFIG_DIR)\n"
    "  /Startup        started at logon: start hidden, honour \"Autorun only for\n"
    "                  current user\"\n"
    "  -h, --help      show this help and exit\n"
    "  -v, --version   show the version and exit\n";

bool hasArgument(const QStringList &args, std::initializer_list<const char *> names)
{
    for (qsizetype i = 1; i < args.size(); ++i)
        for (const char *n : names)
            if (args[i] == QLatin1String(n))
                return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    nct::GuardedApplication<QCoreApplication> app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nocturo"));
    QCoreApplication::setApplicationVersion(nct::programVersionText());
    const QStringList args = QCoreApplication::arguments();

    if (hasArgument(args, {"-h", "--help"})) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (hasArgument(args, {"-v", "--version"})) {
        std::printf("nocturo %s\n", qPrintable(nct::programVersionText()));
        return 0;
    }

    nct::platform::TerminationWatcher termination;
    const auto platform = nct::platform::createPlatform(nct::platform::simulationRequested(args));
    const nct::platform::SystemClock clock;
    nct::Engine engine(*platform, clock, {QCoreApplication::applicationDirPath(), args, true});
    app.setLog(&engine.log());

    nct::platform::HeadlessPrompt prompt(engine.log());
    engine.setPrompt(&prompt);
    if (auto *sim = qobject_cast<nct::platform::SimPlatform *>(platform.get()))
        sim->setReporter([&engine](const QString &line) { engine.log().write(line); });

    if (engine.start() == nct::Engine::StartResult::EndProgram) {
        std::fputs("nocturo: The language file not found.\n", stderr);
        return 1;
    }
    QObject::connect(&termination, &nct::platform::TerminationWatcher::terminationRequested, &app, [&](int) {
        engine.sessionEnding();
        QCoreApplication::quit();
    });
    const int rc = QCoreApplication::exec();
    engine.stop();
    return rc;
}
