#pragma once
// The program's own modules (libnct*.so), loaded when first needed so that a run that
// never needs one never maps its libraries. A module is looked for in two fixed places
// only: <libdir>/nocturo of the prefix the program lies in (the build tree is laid out
// alike), then the configured installed folder; never in a path from the environment or
// the working folder. A loaded module stays loaded.

#include <QString>

namespace nct::platform {

// The C function `function` of the module `fileName` (e.g. "libnctsound.so"), or nullptr
// with `error` saying why. Usable before the application object exists.
QFunctionPointer resolveProgramModule(const QString &fileName, const char *function, QString *error);

} // namespace nct::platform
