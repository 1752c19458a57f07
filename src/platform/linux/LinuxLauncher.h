#pragma once
// Starting programs and opening documents, never through a shell, and calling a function
// of a shared library.

#include "platform/Platform.h"

namespace nct::platform {

class LinuxLauncher final : public Launcher {
public:
    explicit LinuxLauncher(Platform &owner) : m_owner(owner) {}

    // An executable starts detached with its arguments; an existing file or folder that is
    // no program, and a URL, go to the desktop's opener instead.
    qint64 startProgram(const QString &program, const QStringList &arguments,
                        const QString &workingFolder) override;
    // `xdg-open` with the path or URL as its one argument.
    bool openDocument(const QString &pathOrUrl) override;
    bool callLibraryFunction(const QString &library, const QString &function) override;

    // Starts `program` detached, without a shell; its pid, or 0 with lastError() set.
    static qint64 startDetached(Platform &owner, const QString &program, const QStringList &arguments,
                                const QString &workingFolder = {});

private:
    qint64 openWithDesktop(const QString &pathOrUrl);

    Platform &m_owner;
};

} // namespace nct::platform
