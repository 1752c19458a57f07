// nocturo: schedules and performs system tasks on this computer and on others of the
// local network.

#include "actions/TfrmDownload.h"
#include "control/SingleInstance.h"
#include "core/Engine.h"
#include "main/TfrmNocturo.h"
#include "main/WidgetPrompt.h"
#include "platform/Clock.h"
#include "platform/HeadlessPrompt.h"
#include "platform/PlatformFactory.h"
#include "platform/TerminationWatcher.h"
#include "platform/sim/SimPlatform.h"
#include "util/GuardedApplication.h"
#include "util/Version.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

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

// Runs the engine inside an application object of the given kind.
template <class AppBase>
int run(int &argc, char **argv, bool headless)
{
    nct::GuardedApplication<AppBase> app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nocturo"));
    QCoreApplication::setApplicationVersion(nct::programVersionText());
    const QStringList args = QCoreApplication::arguments();

    // A second start brings the first one to the front and ends.
    if (nct::restoreRunningInstance()) {
        std::fputs("nocturo: already running; its window was brought to the front.\n", stderr);
        return 0;
    }

    nct::platform::TerminationWatcher termination;
    const auto platform = nct::platform::createPlatform(nct::platform::simulationRequested(args));
    const nct::platform::SystemClock clock;
    nct::Engine engine(*platform, clock, {QCoreApplication::applicationDirPath(), args, headless});
    app.setLog(&engine.log());

    nct::platform::HeadlessPrompt headlessPrompt(engine.log());
    std::unique_ptr<nct::WidgetPrompt> widgetPrompt;
    std::unique_ptr<nct::TfrmDownloadFactory> downloadWindows;   // headless downloads show none
    if (headless) {
        engine.setPrompt(&headlessPrompt);
    } else {
        widgetPrompt = std::make_unique<nct::WidgetPrompt>();
        engine.setPrompt(widgetPrompt.get());
        downloadWindows = std::make_unique<nct::TfrmDownloadFactory>(engine.texts(), engine.settings());
        engine.setDownloadWindowFactory(downloadWindows.get());
    }
    if (auto *sim = qobject_cast<nct::platform::SimPlatform *>(platform.get()))
        sim->setReporter([&engine](const QString &line) { engine.log().write(line); });

    if (engine.start() == nct::Engine::StartResult::EndProgram) {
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
        window = std::make_unique<nct::TfrmNocturo>(engine);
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
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (hasArgument(args, {"-h", "--help"})) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (hasArgument(args, {"-v", "--version"})) {
        std::printf("nocturo %s\n", qPrintable(nct::programVersionText()));
        return 0;
    }
    // Without a display there is nobody to show a window to: start headless.
    const bool headless = hasArgument(args, {"--headless"})
                          || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    settleSessionBus();
    return headless ? run<QCoreApplication>(argc, argv, true) : run<QApplication>(argc, argv, false);
}
