// nocturo: schedules and performs system tasks on this computer and on others of the
// local network.

#include "actions/TfrmDownload.h"
#include "app/Application.h"
#include "app/BackgroundService.h"
#include "app/ProgramOptions.h"
#include "app/TaskListLock.h"
#include "core/Engine.h"
#include "main/TfrmNocturo.h"
#include "main/WidgetPrompt.h"
#include "platform/Clock.h"
#include "platform/HeadlessPrompt.h"
#include "app/PlatformFactory.h"
#include "platform/TerminationWatcher.h"
#include "platform/sim/SimPlatform.h"
#include "settings/ConfigFolder.h"
#include "util/GuardedApplication.h"
#include "util/Version.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QSystemTrayIcon>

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

QSystemTrayIcon::MessageIcon trayIconOf(nct::platform::PromptIcon icon)
{
    switch (icon) {
    case nct::platform::PromptIcon::Warning: return QSystemTrayIcon::Warning;
    case nct::platform::PromptIcon::Error: return QSystemTrayIcon::Critical;
    case nct::platform::PromptIcon::Information:
    case nct::platform::PromptIcon::Question: break;
    }
    return QSystemTrayIcon::Information;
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

// Runs the engine inside an application object of the given kind.
template <class AppBase>
int run(int &argc, char **argv, const nct::ProgramOptions &options, bool headless)
{
    nct::GuardedApplication<AppBase> app(argc, argv);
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
                            {QCoreApplication::applicationDirPath(), args, headless, options.ownAddress});
    nct::Engine &engine = program.engine();
    // A restart really happens, on the real and the simulated platform alike: this
    // process ends in order and then becomes the program anew.
    bool restart = false;
    engine.setRestartFunction([&restart] {
        restart = true;
        QCoreApplication::quit();
    });
    const QByteArray executable = QFile::encodeName(QCoreApplication::applicationFilePath());
    app.setLog(&engine.log());

    nct::platform::HeadlessPrompt headlessPrompt(engine.log());
    std::unique_ptr<nct::WidgetPrompt> widgetPrompt;
    std::unique_ptr<nct::TfrmDownloadFactory> downloadWindows;   // headless downloads show none
    if (headless) {
        engine.setPrompt(&headlessPrompt);
    } else {
        widgetPrompt = std::make_unique<nct::WidgetPrompt>();
        widgetPrompt->setEngine(&engine);
        engine.setPrompt(widgetPrompt.get());
        downloadWindows = std::make_unique<nct::TfrmDownloadFactory>(engine.texts(), engine.settings());
        engine.setDownloadWindowFactory(downloadWindows.get());
    }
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
    std::unique_ptr<nct::TfrmNocturo> window;
    if (!headless) {
        // The program ends by Exit or by closing with nothing to do, never because a
        // dialog closed while the main window waits in the tray.
        QApplication::setQuitOnLastWindowClosed(false);
        // Wayland compositors find the window's icon and name through the desktop entry.
        QGuiApplication::setDesktopFileName(QStringLiteral("nocturo"));
        window = std::make_unique<nct::TfrmNocturo>(program);
        widgetPrompt->setParent(window.get());
        QSystemTrayIcon *tray = window->trayIcon();
        widgetPrompt->setBalloonFunction([tray](const QString &title, const QString &text, nct::platform::PromptIcon icon) {
            if (tray->isVisible() && QSystemTrayIcon::supportsMessages())
                tray->showMessage(title, text, trayIconOf(icon));
        });
        QObject::connect(window.get(), &nct::TfrmNocturo::programEnds, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        if (engine.startedAtLogon())
            window->minimizeToTray();
        else
            window->show();
    }
    QObject::connect(&termination, &nct::platform::TerminationWatcher::terminationRequested, &app, [&](int) {
        engine.sessionEnding();
        QCoreApplication::quit();
    });
    const int rc = QCoreApplication::exec();
    if (widgetPrompt) {
        widgetPrompt->setParent(nullptr);
        widgetPrompt->setBalloonFunction({});
    }
    window.reset();
    engine.setDownloadWindowFactory(nullptr);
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
    return headless ? run<QCoreApplication>(argc, argv, options, true)
                    : run<QApplication>(argc, argv, options, false);
}
