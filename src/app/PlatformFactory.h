#pragma once
#include "platform/Platform.h"

#include <memory>

namespace nct {

namespace platform { class SimPlatform; }

// The simulated platform when asked for (--simulate or NOCTURO_SIMULATE=1, read by the
// command line), with real hot keys; else the real one.
std::unique_ptr<platform::Platform> createPlatform(bool simulate);

// The simulated platform reads the power status for real (UPower, else the kernel's power
// supply folder) and passes on the system's notices of a power source change.
void readPowerForReal(platform::SimPlatform &sim);

} // namespace nct
