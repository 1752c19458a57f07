#pragma once
// The background service "nctservice": started at the program's start when it is
// installed and not running, and installed or removed from the command line.

#include "app/ProgramOptions.h"

namespace nct {

class Log;
namespace platform { class Platform; }

extern const char kBackgroundServiceName[];   // "nctservice"

// The start step (administrators only, as the engine calls it): on Windows 2000 or later
// versions, the service is started when it is installed and not running. Only a failed
// start is logged; a missing service is no failure.
void startBackgroundService(platform::Platform &platform, const Log &log);

// --install-service / --remove-service: what was done goes to standard output, an error to
// standard error. Returns the program's exit code. `programFolder` holds our own binary.
int runServiceCommand(const ProgramOptions &options, const QString &programFolder);

} // namespace nct
