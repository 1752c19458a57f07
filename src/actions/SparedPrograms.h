#pragma once
// The programs that Close Application never ends and whose windows never count as a
// running exempt application of the idle time manager: this program (under any file
// name it runs as) and its background service.

#include <QString>

namespace nct {

// `exePath` is a program file's path or bare file name; compared without regard to case.
bool isSparedProgram(const QString &exePath);

} // namespace nct
