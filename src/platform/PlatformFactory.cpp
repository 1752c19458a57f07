/*
 * Picks the platform implementation at startup: the simulated one when asked for on the command
 * line or in the environment, otherwise the Linux one.
 */
#include "platform/PlatformFactory.h"

#include "platform/linux/LinuxPlatform.h"
#include "platform/sim/SimPlatform.h"

namespace nct::platform {

std::unique_ptr<Platform> createPlatform(bool simulate)
{
    if (simulate)
        return std::make_unique<SimPlatform>();
    return std::make_unique<LinuxPlatform>();
}

bool simulationRequested(const QStringList &arguments)
{
    // Only the exact value 1 turns simulation on; any other value of the variable leaves it off.
    return arguments.contains(QStringLiteral("--simulate"))
           || qEnvironmentVariable("NOCTURO_SIMULATE") == QLatin1String("1");
}

} // namespace nct::platform
