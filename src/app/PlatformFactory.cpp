#include "app/PlatformFactory.h"

#include "platform/linux/LinuxInputControl.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/sim/SimPlatform.h"

namespace nct {

std::unique_ptr<platform::Platform> createPlatform(bool simulate)
{
    if (simulate) {
        // What the program only listens to stays real: hot keys are grabbed on the X
        // server (when the session has one), over a connection of their own.
        auto sim = std::make_unique<platform::SimPlatform>();
        sim->setHotKeyInput(std::make_unique<platform::LinuxInputControl>(*sim));
        return sim;
    }
    return std::make_unique<platform::LinuxPlatform>();
}

} // namespace nct
