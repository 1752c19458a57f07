#pragma once
#include <QString>

namespace nct {

// The program version, compared with the downloaded version file and shown as "5.20".
inline constexpr double kProgramVersion = 5.2;
inline QString programVersionText() { return QString::number(kProgramVersion, 'f', 2); }

} // namespace nct
