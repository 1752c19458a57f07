#pragma once
// A user's password checked with PAM through our own service "nocturo" (its auth and
// account stacks). The password goes to PAM's conversation only: it is never stored,
// logged or kept after the check. Blocking (PAM may wait seconds after a wrong password):
// call it off the main thread.

#include <QString>

namespace nct::platform {

// NOCTURO_PAM_DIR names another folder of service files (tests); else PAM's own.
bool checkPasswordWithPam(const QString &user, const QString &password, QString *error);

} // namespace nct::platform
