#pragma once
// Serial devices through termios: the list of present ports and opening one as a raw
// line. Opening only listens and answers, so the simulated platform uses it as well.

#include "platform/Platform.h"

namespace nct::platform {

// The present ports of `devFolder`, in "COMn" order: ttyS* whose `sysTtyFolder`/NAME/type
// is not 0 (a UART is behind it), then ttyUSB*, ttyACM*, rfcomm*; each group by number.
QStringList listSerialPorts(const QString &devFolder = QStringLiteral("/dev"),
                            const QString &sysTtyFolder = QStringLiteral("/sys/class/tty"));

std::unique_ptr<SerialLine> openSerialDevice(const QString &path, const SerialLineSetup &setup, QString *error);

} // namespace nct::platform
