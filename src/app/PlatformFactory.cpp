#include "app/PlatformFactory.h"

#include "platform/linux/BatteryWatcher.h"
#include "platform/linux/LinuxIdleTime.h"
#include "platform/linux/LinuxInputControl.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PowerStatusReader.h"
#include "platform/sim/SimPlatform.h"

namespace nct {

std::unique_ptr<platform::Platform> createPlatform(bool simulate)
{
    if (simulate) {
        // What the program only listens to or reads stays real: hot keys are grabbed on
        // the X server (when the session has one) and the idle time is the session's,
        // each over a connection of its own.
        auto sim = std::make_unique<platform::SimPlatform>();
        sim->setHotKeyInput(std::make_unique<platform::LinuxInputControl>(*sim));
        sim->setIdleTime(std::make_unique<platform::LinuxIdleTime>());
        readPowerForReal(*sim);
        return sim;
    }
    return std::make_unique<platform::LinuxPlatform>();
}

void readPowerForReal(platform::SimPlatform &sim)
{
    sim.setPowerStatusReader(&platform::PowerStatusReader::read);
    auto *watcher = new platform::BatteryWatcher(&sim);
    if (watcher->start())
        QObject::connect(watcher, &platform::BatteryWatcher::powerSourceChanged, &sim,
                         &platform::SimPlatform::simulatePowerSourceChange);
}

} // namespace nct
