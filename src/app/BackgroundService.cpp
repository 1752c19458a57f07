/*
 * Starts the background service at the program's start, and installs or removes its systemd unit
 * on command. The first goes through the platform's system settings; the second goes through
 * ServiceUnit, with its report on standard output.
 */
#include "app/BackgroundService.h"

#include "platform/Platform.h"
#include "platform/linux/ServiceUnit.h"
#include "util/Log.h"

#include <cstdio>
#include <unistd.h>

namespace nct {

const char kBackgroundServiceName[] = "nctservice";

void startBackgroundService(platform::Platform &platform, const Log &log)
{
    if (platform.system().versionCode() < 10)
        return;
    platform::SystemSettings &settings = platform.settings();
    const QString name = QLatin1String(kBackgroundServiceName);
    // Only an installed, stopped service is started; a missing or running one leaves nothing to
    // do.
    if (!settings.serviceInstalled(name) || settings.serviceRunning(name))
        return;
    if (!settings.startService(name))
        log.handled(QStringLiteral("Service"), platform.lastError());
}

int runServiceCommand(const ProgramOptions &options, const QString &programFolder)
{
    // A system-wide unit is chosen only for root without --user; any other user gets a user unit.
    const bool system = ::geteuid() == 0 && !options.serviceUser;
    const platform::ServiceUnit unit(system);
    platform::ServiceUnit::Outcome outcome;
    if (options.serviceCommand == ProgramOptions::ServiceCommand::Install) {
        const QString program = options.serviceProgram.isEmpty()
                                    ? programFolder + QLatin1Char('/') + QLatin1String(kBackgroundServiceName)
                                    : options.serviceProgram;
        outcome = unit.install(program);
    } else {
        outcome = unit.remove();
    }
    // The outcome's lines are printed even when it failed, before the error.
    for (const QString &line : std::as_const(outcome.lines))
        std::printf("%s\n", qPrintable(line));
    if (!outcome.ok) {
        std::fprintf(stderr, "nocturo: %s\n", qPrintable(outcome.error));
        return 1;
    }
    return 0;
}

} // namespace nct
