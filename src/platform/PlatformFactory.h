#pragma once
#include "platform/Platform.h"

#include <memory>

namespace nct::platform {

// The simulated platform when asked for (--simulate or NOCTURO_SIMULATE=1), else the
// real one.
std::unique_ptr<Platform> createPlatform(bool simulate);
bool simulationRequested(const QStringList &arguments);

} // namespace nct::platform
