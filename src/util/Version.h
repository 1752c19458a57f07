#pragma once
#include "NocturoVersion.h"   // generated from the CMake project version

#include <QString>

namespace nct {

// The program version, compared with the downloaded version file and shown as "5.20".
inline constexpr double kProgramVersion = NOCTURO_VERSION_NUMBER;
inline QString programVersionText() { return QString::number(kProgramVersion, 'f', 2); }

} // namespace nct
