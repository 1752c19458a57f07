#pragma once
// Limits the kernel sets on this process.

#include <QString>

namespace nct::platform {

// Raises the soft limit of open descriptors to the hard limit, so that a burst of local
// connections cannot use up the few hundred a session starts with. True when the soft
// limit now equals the hard one; false with the reason otherwise.
bool raiseDescriptorLimit(QString *error);

} // namespace nct::platform
