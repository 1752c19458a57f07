// nctautologon: switches the display manager's automatic logon on or off for the user who
// started it through pkexec (PKEXEC_UID), nobody else. Two fixed verbs and no other input:
// no path or user name reaches it from its caller. pkexec runs it as root in a clean
// environment, so NOCTURO_SYSTEM_ROOT (the tests' temporary root) never comes through it.

#include "platform/linux/DisplayManagerConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>

int main(int argc, char *argv[])
{
    const bool on = argc == 2 && std::strcmp(argv[1], "on") == 0;
    const bool off = argc == 2 && std::strcmp(argv[1], "off") == 0;
    if (!on && !off) {
        std::fputs("Usage: nctautologon on|off (started through pkexec)\n", stderr);
        return 2;
    }
    const char *uidText = std::getenv("PKEXEC_UID");
    if (!uidText || !*uidText || std::strspn(uidText, "0123456789") != std::strlen(uidText)
        || std::strlen(uidText) > 10) {
        std::fputs("nctautologon: to be started through pkexec\n", stderr);
        return 2;
    }
    errno = 0;
    const unsigned long uid = std::strtoul(uidText, nullptr, 10);
    const passwd *pw = errno == 0 && uid <= 0xFFFFFFFEul ? ::getpwuid(static_cast<uid_t>(uid)) : nullptr;
    if (!pw || !pw->pw_name) {
        std::fprintf(stderr, "nctautologon: no user with the id %s\n", uidText);
        return 1;
    }
    const nct::platform::DisplayManagerConfig config(nct::platform::DisplayManagerConfig::rootFromEnvironment());
    QString error;
    const bool ok = on ? config.switchOn(QString::fromLocal8Bit(pw->pw_name), &error) : config.switchOff(&error);
    if (!ok) {
        std::fprintf(stderr, "nctautologon: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
