#include "app/PlatformFactory.h"

#include "platform/linux/LinuxPlatform.h"
#include "platform/sim/SimPlatform.h"

namespace nct {

std::unique_ptr<platform::Platform> createPlatform(bool simulate)
{
    if (simulate)
        return std::make_unique<platform::SimPlatform>();
    return std::make_unique<platform::LinuxPlatform>();
}

bool simulationRequested(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--simulate"))
           || qEnvironmentVariable("NOCTURO_SIMULATE") == QLatin1String("1");
}

} // namespace nct
