/*
 * Turns the command line into ProgramOptions, or into the message of its first error, and turns
 * options back into the arguments a restarted program needs. Parsing walks the arguments once,
 * each option setting one field. It then checks the combinations that depend on all of them:
 * --user needs a service command, and a simulated run, from the switch or NOCTURO_SIMULATE,
 * refuses one.
 */
#include "app/ProgramOptions.h"

#include "util/IpText.h"

#include "core/Engine.h"

#include <QFileInfo>

namespace nct {

const char kProgramUsage[] =
    "Usage: nocturo [options] [/Startup]\n"
    "Schedules and performs system tasks on this computer and on other computers\n"
    "of the local network.\n"
    "\n"
    "Options:\n"
    "  --headless      run without any window; questions are answered No and logged\n"
    "  --simulate      perform no system action, only log what would be done\n"
    "                  (also NOCTURO_SIMULATE=1)\n"
    "  --config DIR    keep settings, lists and the log in DIR\n"
    "                  (default: $XDG_CONFIG_HOME/nocturo, or NOCTURO_CONFIG_DIR)\n"
    "  --own-address ADDR  this computer's IPv4 address for remote control; only\n"
    "                  datagrams from it count as this computer's own\n"
    "  /Startup        started at logon: start hidden, honour \"Autorun only for\n"
    "                  current user\"\n"
    "  --install-service [--user] [PROGRAM]\n"
    "                  write the background service's systemd unit\n"
    "                  nctservice.service (system-wide as root, else the user's;\n"
    "                  --user: the user's) with PROGRAM as ExecStart (default:\n"
    "                  nctservice beside nocturo), enable and start it, and exit\n"
    "  --remove-service [--user]\n"
    "                  stop, disable and delete that unit, and exit\n"
    "  -h, --help      show this help and exit\n"
    "  -v, --version   show the version and exit\n"
    "\n"
    "Scripts and other programs set tasks in the running program with nctcmd\n"
    "(nctcmd --help); it starts the program when none runs.\n";

ParsedProgramOptions parseProgramOptions(const QStringList &arguments)
{
    ProgramOptions o;
    // Entry 0 is skipped; parsing starts at the argument after it.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--headless")) {
            o.headless = true;
        } else if (a == QLatin1String("--simulate")) {
            o.simulate = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            o.help = true;
        } else if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
            o.version = true;
        } else if (a == QLatin1String("--config") || a.startsWith(QLatin1String("--config="))) {
            // "--config" has 8 characters, so a longer argument is the joined form and mid(9)
            // drops "--config=": "--config=/tmp/n" gives "/tmp/n", while "--config=" alone gives
            // an empty folder and the error.
            const bool joined = a.size() > 8;
            if (!joined && i + 1 >= arguments.size())
                return {std::nullopt, QStringLiteral("option --config needs a folder")};
            // The separate form takes the next argument, whatever it is, and moves past it.
            const QString folder = joined ? a.mid(9) : arguments[++i];
            if (folder.isEmpty())
                return {std::nullopt, QStringLiteral("option --config needs a folder")};
            o.configFolder = folder;
        } else if (a == QLatin1String("--own-address") || a.startsWith(QLatin1String("--own-address="))) {
            // The same split for the 13 characters of "--own-address"; the address is checked,
            // then stored in its normal form.
            const bool joined = a.size() > 13;
            if (!joined && i + 1 >= arguments.size())
                return {std::nullopt, QStringLiteral("option --own-address needs an IPv4 address")};
            const QString address = joined ? a.mid(14) : arguments[++i];
            if (!isValidIpText(address))
                return {std::nullopt, QStringLiteral("option --own-address: not an IPv4 address: ") + address};
            o.ownAddress = normalIpText(address);
        } else if (a == QLatin1String("--install-service") || a == QLatin1String("--remove-service")) {
            const auto command = a == QLatin1String("--install-service") ? ProgramOptions::ServiceCommand::Install
                                                                         : ProgramOptions::ServiceCommand::Remove;
            // Repeating the same command is allowed; only the other one is an error.
            if (o.serviceCommand != ProgramOptions::ServiceCommand::None && o.serviceCommand != command)
                return {std::nullopt, QStringLiteral("--install-service and --remove-service exclude each other")};
            o.serviceCommand = command;
        } else if (a == QLatin1String("--user")) {
            o.serviceUser = true;
        } else if (Engine::hasStartupSwitch({QString(), a})) {
            o.startedAtLogon = true;
        } else if (o.serviceCommand == ProgramOptions::ServiceCommand::Install && o.serviceProgram.isEmpty()
                   && !a.startsWith(QLatin1Char('-'))) {
            o.serviceProgram = a;
        } else if (a.startsWith(QLatin1Char('-'))) {
            return {std::nullopt, QStringLiteral("unknown option: ") + a};
        } else {
            return {std::nullopt, QStringLiteral("unexpected argument: ") + a};
        }
    }
    // Checked after the loop, so --user may come before or after its command.
    if (o.serviceUser && o.serviceCommand == ProgramOptions::ServiceCommand::None)
        return {std::nullopt, QStringLiteral("option --user goes with --install-service or --remove-service")};
    // Only the exact value "1" turns simulation on, and it counts for the service check below as
    // the switch does.
    if (!o.simulate && qEnvironmentVariable("NOCTURO_SIMULATE") == QLatin1String("1"))
        o.simulate = true;
    // Installing a unit changes the system: a dry run must not do it.
    if (o.simulate && o.serviceCommand != ProgramOptions::ServiceCommand::None)
        return {std::nullopt, QStringLiteral("--install-service and --remove-service do not run simulated")};
    return {o, QString()};
}

QStringList restartArguments(const ProgramOptions &options)
{
    // Only settings that shape the run are passed on; help, version, /Startup and the service
    // options are left out.
    QStringList args;
    if (!options.configFolder.isEmpty())
        args << QStringLiteral("--config") << QFileInfo(options.configFolder).absoluteFilePath();
    if (!options.ownAddress.isEmpty())
        args << QStringLiteral("--own-address") << options.ownAddress;
    if (options.headless)
        args << QStringLiteral("--headless");
    if (options.simulate)
        args << QStringLiteral("--simulate");
    return args;
}

} // namespace nct
