#pragma once
#include "platform/Platform.h"

#include <memory>

namespace nct {

// The simulated platform when asked for (--simulate or NOCTURO_SIMULATE=1, read by the
// command line), with real hot keys; else the real one.
std::unique_ptr<platform::Platform> createPlatform(bool simulate);

} // namespace nct
