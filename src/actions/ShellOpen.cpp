/*
 * Turns a ShellCommand into one launcher call: existing folders and non-executable files are
 * opened as documents; anything else, even a missing file, is started as a program.
 */
#include "actions/ShellOpen.h"

#include "platform/Platform.h"

#include <QFileInfo>
#include <QProcess>

namespace nct {

QStringList splitArguments(const QString &text)
{
    return QProcess::splitCommand(text);
}

QString folderOfPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Example: "/home/u/a.sh" gives "/home/u/"; only "/" counts as a separator.
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool shellOpen(platform::Launcher &launcher, const ShellCommand &command)
{
    if (command.file.isEmpty())
        return false;
    const QFileInfo info(command.file);
    if (info.exists() && (info.isDir() || !info.isExecutable()))
        return launcher.openDocument(command.file);
    // A returned process id of 0 means the start failed.
    return launcher.startProgram(command.file, splitArguments(command.arguments), command.folder) != 0;
}

} // namespace nct
