#pragma once
// Servers that a test starts (Xvfb, dbus-daemon, mocks) end with the test, also when the
// test itself ends abnormally.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace nct::test {

inline void endWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

} // namespace nct::test
