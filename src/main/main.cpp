// nocturo: schedules and performs system tasks on this computer and on others of the
// local network.

#include "app/Application.h"
#include "app/BackgroundService.h"
#include "app/FrontEnd.h"
#include "app/ProgramOptions.h"
#include "app/TaskListLock.h"
#include "core/Engine.h"
#include "platform/Clock.h"
#include "platform/HeadlessPrompt.h"
#include "app/PlatformFactory.h"
#include "platform/TerminationWatcher.h"
#include "platform/sim/SimPlatform.h"
#include "settings/ConfigFolder.h"
#include "util/GuardedApplication.h"
#include "util/Version.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Started at logon for every user, but meant only for the one named in "Autorun only
// for current user".
bool autorunIsForAnotherUser(nct::Engine &engine)
{
    const QString meantFor = engine.settings().autorun4User.trimmed();
    return !meantFor.isEmpty()
           && meantFor.compare(engine.platform().system().userName(), Qt::CaseInsensitive) != 0;
}

// The program's own file started anew in this process, with the options it keeps.
[[noreturn]] void restartSelf(const QByteArray &executable, const QStringList &arguments)
{
    std::vector<QByteArray> storage{executable};
    for (const QString &a : arguments)
        storage.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The signals this process reads from a descriptor start out normal again.
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::execv(executable.constData(), argv.data());
    std::fprintf(stderr, "nocturo: cannot start anew: %s\n", std::strerror(errno));
    std::exit(1);
}

// Runs the engine, with the windows of `frontEnd` when there is one.
int run(int &argc, char **argv, const nct::ProgramOptions &options, nct::FrontEnd *frontEnd)
{
    using HeadlessApplication = nct::GuardedApplication<QCoreApplication>;
    std::unique_ptr<QCoreApplication> app = frontEnd ? frontEnd->createApplication(argc, argv)
                                                     : std::make_unique<HeadlessApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nocturo"));
    QCoreApplication::setApplicationVersion(nct::programVersionText());
    const QStringList args = QCoreApplication::arguments();

    // One program per task list, decided before anything of the folder is read.
    const nct::Folders folders = nct::resolveFolders(QCoreApplication::applicationDirPath(), args);
    nct::TaskListLock lock;
    switch (lock.claim(folders.config)) {
    case nct::TaskListLock::Outcome::First:
        break;
    case nct::TaskListLock::Outcome::OtherRestored:
        std::fprintf(stderr, "nocturo: %s\n", qPrintable(lock.message()));
        return 0;
    case nct::TaskListLock::Outcome::HeldElsewhere:
    case nct::TaskListLock::Outcome::Failed:
        std::fprintf(stderr, "nocturo: %s\n", qPrintable(lock.message()));
        return 1;
    }

    nct::platform::TerminationWatcher termination;
    const auto platform = nct::createPlatform(options.simulate);
    const nct::platform::SystemClock clock;
    nct::Application program(*platform, clock,
                            {QCoreApplication::applicationDirPath(), args, frontEnd == nullptr, options.ownAddress});
    nct::Engine &engine = program.engine();
    // A restart really happens, on the real and the simulated platform alike: this
    // process ends in order and then becomes the program anew.
    bool restart = false;
    engine.setRestartFunction([&restart] {
        restart = true;
        QCoreApplication::quit();
    });
    const QByteArray executable = QFile::encodeName(QCoreApplication::applicationFilePath());
    if (frontEnd)
        frontEnd->setLog(&engine.log());
    else
        static_cast<HeadlessApplication *>(app.get())->setLog(&engine.log());

    nct::platform::HeadlessPrompt headlessPrompt(engine.log());
    // The windows go before the engine, on every way out of here.
    struct Detach {
        nct::FrontEnd *frontEnd;
        ~Detach()
        {
            if (frontEnd)
                frontEnd->detach();
        }
    } detach{frontEnd};
    if (frontEnd)
        frontEnd->attach(program);   // questions and downloads in windows
    else
        engine.setPrompt(&headlessPrompt);   // headless downloads show none
    if (auto *sim = qobject_cast<nct::platform::SimPlatform *>(platform.get()))
        sim->setReporter([&engine](const QString &line) { engine.log().write(line); });

    if (program.start() == nct::Engine::StartResult::EndProgram) {
        if (engine.startedAtLogon()) {
            engine.stop();   // nothing to do after this logon
            return 0;
        }
        std::fputs("nocturo: The language file not found.\n", stderr);
        return 1;
    }
    if (engine.startedAtLogon() && autorunIsForAnotherUser(engine)) {
        engine.stop();
        return 0;
    }

    // The window: shown, or waiting in the tray after a logon.
    if (frontEnd)
        frontEnd->showWindow(engine.startedAtLogon(), [] { QCoreApplication::quit(); });
    QObject::connect(&termination, &nct::platform::TerminationWatcher::terminationRequested, app.get(), [&](int) {
        engine.sessionEnding();
        QCoreApplication::quit();
    });
    const int rc = QCoreApplication::exec();
    if (frontEnd)
        frontEnd->detach();
    engine.stop();
    if (restart)
        restartSelf(executable, nct::restartArguments(options));
    return rc;
}

} // namespace

// Without a session bus in the environment, libdbus would start a bus of its own (through
// dbus-launch) the first time Qt looks for a tray or a desktop service: half a second,
// and a daemon left behind. The user's bus at its standard place is used when it is
// there; otherwise this program is told that there is none.
static void settleSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray userBus = runtime + "/bus";
    struct stat info {};
    if (!runtime.isEmpty() && ::stat(userBus.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + userBus);
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

int main(int argc, char *argv[])
{
    // Before any thread exists (Qt starts its own): the ending signals are blocked in
    // every thread, so only the program's signal descriptor sees them and the program
    // ends in order.
    nct::platform::TerminationWatcher::blockSignals();

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const nct::ParsedProgramOptions parsed = nct::parseProgramOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "nocturo: %s\n\n%s", qPrintable(parsed.error), nct::kProgramUsage);
        return 2;
    }
    const nct::ProgramOptions &options = *parsed.options;
    if (options.help) {
        std::fputs(nct::kProgramUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("nocturo %s\n", qPrintable(nct::programVersionText()));
        return 0;
    }
    // Without a display there is nobody to show a window to: start headless.
    const bool headless = options.headless
                          || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    settleSessionBus();
    if (options.serviceCommand != nct::ProgramOptions::ServiceCommand::None) {
        QCoreApplication app(argc, argv);
        return nct::runServiceCommand(options, QCoreApplication::applicationDirPath());
    }
    std::unique_ptr<nct::FrontEnd> frontEnd;
    if (!headless) {
        QString error;
        frontEnd = nct::loadFrontEnd(&error);
        if (!frontEnd) {
            std::fprintf(stderr, "nocturo: cannot show windows: %s (--headless runs without them)\n", qPrintable(error));
            return 1;
        }
    }
    return run(argc, argv, options, frontEnd.get());
}
