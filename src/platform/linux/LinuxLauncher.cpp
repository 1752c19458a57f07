/*
 * Starts programs detached and hands URLs, documents and non-executable files to xdg-open, always
 * as argument lists and never through a shell. startProgram chooses between the two paths,
 * openDocument always takes the opener path, and both end in startDetached, which returns the pid
 * or 0 with the owner's last error set. callLibraryFunction keeps one table of dlopen handles for
 * the whole process, so each library path is loaded once and its handle is never closed.
 */
#include "platform/linux/LinuxLauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <dlfcn.h>

namespace nct::platform {

namespace {
// "scheme://…" or "mailto:…": something the desktop's opener knows how to show.
bool isUrl(const QString &text)
{
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://|^mailto:"));
    return url.match(text).hasMatch();
}
} // namespace

qint64 LinuxLauncher::startDetached(Platform &owner, const QString &program, const QStringList &arguments,
                                    const QString &workingFolder)
{
    if (program.isEmpty()) {
        owner.setLastError(QStringLiteral("No program named"));
        return 0;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // The child reads end of file from standard input instead of sharing this program's input.
    process.setStandardInputFile(QProcess::nullDevice());
    // "disabled:" only tells this program that there is no session bus; a program we
    // start looks for a bus as it would have without us.
    if (qgetenv("DBUS_SESSION_BUS_ADDRESS") == "disabled:") {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(environment);
    }
    qint64 pid = 0;
    // A start that reports success without a positive pid also counts as failure, so callers only
    // need to compare the result with 0.
    if (!process.startDetached(&pid) || pid <= 0) {
        owner.setLastError(QStringLiteral("Cannot start ") + program
                           + (process.errorString().isEmpty() ? QString() : QStringLiteral(": ") + process.errorString()));
        return 0;
    }
    return pid;
}

qint64 LinuxLauncher::openWithDesktop(const QString &pathOrUrl)
{
    // The opener is looked up on PATH at each call; without it, nothing starts and the result is
    // 0.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        m_owner.setLastError(QStringLiteral("xdg-open not found: no opener for ") + pathOrUrl);
        return 0;
    }
    return startDetached(m_owner, opener, {pathOrUrl});
}

qint64 LinuxLauncher::startProgram(const QString &program, const QStringList &arguments,
                                   const QString &workingFolder)
{
    const QFileInfo file(program);
    // "/home/u/report.pdf" exists but is no executable file, so it goes to the opener, as does any
    // folder. "/usr/bin/gimp" starts directly, and a bare "gimp" is not an existing path, so
    // QProcess has to find it. On the opener path, the arguments and working folder are dropped.
    if (isUrl(program) || (file.exists() && !(file.isFile() && file.isExecutable())))
        return openWithDesktop(program);
    return startDetached(m_owner, program, arguments, workingFolder);
}

bool LinuxLauncher::openDocument(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty()) {
        m_owner.setLastError(QStringLiteral("Nothing to open"));
        return false;
    }
    return openWithDesktop(pathOrUrl) != 0;
}

// Loads `library` once for the whole run (later calls reuse the handle), finds the
// exported `function` and calls it without arguments.
bool LinuxLauncher::callLibraryFunction(const QString &library, const QString &function)
{
    // This table is shared by every LinuxLauncher and never pruned.
    static QHash<QString, void *> loaded;
    const auto dlError = [] {
        const char *text = ::dlerror();
        return text ? QString::fromLocal8Bit(text) : QStringLiteral("Unknown error");
    };
    void *handle = loaded.value(library);
    if (!handle) {
        if (library.isEmpty()) {
            m_owner.setLastError(QStringLiteral("No library named"));
            return false;
        }
        // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here
        // rather than at the call. RTLD_LOCAL keeps the library's symbols out of the global
        // namespace.
        handle = ::dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            m_owner.setLastError(dlError());
            return false;
        }
        loaded.insert(library, handle);
    }
    ::dlerror();
    // The dlerror() call just above clears any stale error, so a failed lookup reports its own
    // text.
    void *symbol = function.isEmpty() ? nullptr : ::dlsym(handle, function.toUtf8().constData());
    if (!symbol) {
        m_owner.setLastError(function.isEmpty() ? QStringLiteral("No function named") : dlError());
        return false;
    }
    // A C++ exception thrown by the function becomes a false result with lastError set.
    try {
        reinterpret_cast<void (*)()>(symbol)();
    } catch (...) {
        m_owner.setLastError(QStringLiteral("The function ") + function + QStringLiteral(" raised an error"));
        return false;
    }
    return true;
}

} // namespace nct::platform
