#pragma once
#include "platform/Platform.h"

#include <memory>

namespace nct {

// The simulated platform when asked for (--simulate or NOCTURO_SIMULATE=1), else the
// real one.
std::unique_ptr<platform::Platform> createPlatform(bool simulate);
bool simulationRequested(const QStringList &arguments);

} // namespace nct
