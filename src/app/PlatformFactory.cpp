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

} // namespace nct
