#pragma once
// The command line of `nocturo`. Anything it does not know is refused before anything
// starts, so that a mistyped "--simulate" never turns a dry run into real actions.

#include <QString>
#include <QStringList>

#include <optional>

namespace nct {

struct ProgramOptions {
    bool headless = false;
    bool simulate = false;
    bool startedAtLogon = false;   // "/Startup"
    bool help = false;
    bool version = false;
    QString configFolder;          // empty: the default folder
    QString ownAddress;            // --own-address: the one address that is this computer's
    // --install-service [--user] [PROGRAM] / --remove-service [--user]: the background
    // service's systemd unit is written or deleted, and the program ends.
    enum class ServiceCommand { None, Install, Remove };
    ServiceCommand serviceCommand = ServiceCommand::None;
    bool serviceUser = false;      // --user: the user's manager even as root
    QString serviceProgram;        // PROGRAM; empty: nctservice beside this program
};

struct ParsedProgramOptions {
    std::optional<ProgramOptions> options;
    QString error;   // set when options is empty
};

// `arguments` is the whole command line, program first.
ParsedProgramOptions parseProgramOptions(const QStringList &arguments);

// The options a restart of the program keeps: the configuration folder (absolute),
// headless and simulated.
QStringList restartArguments(const ProgramOptions &options);

extern const char kProgramUsage[];

} // namespace nct
