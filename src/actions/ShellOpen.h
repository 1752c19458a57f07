#pragma once
// Opening a file the way a desktop does, without a shell: a program is started with its
// arguments in a folder; any other existing file is handed to the desktop's opener.
// Argument text is split like a command line (double quotes group words); nothing in it
// is expanded, globbed or run: ";", "$( )" and back-ticks are plain characters.

#include <QString>
#include <QStringList>

namespace nct {

namespace platform { class Launcher; }

// What to open: a program or document, its argument text, its working folder.
struct ShellCommand {
    QString file;
    QString arguments;
    QString folder;
    friend bool operator==(const ShellCommand &, const ShellCommand &) = default;
};

// The words of an argument text: split at blanks, double quotes group, and three double
// quotes in a row stand for one literal quote.
QStringList splitArguments(const QString &text);

// The folder part of a path, with its trailing "/"; empty when the path has none.
QString folderOfPath(const QString &path);

// Starts `command.file` with its arguments in its folder, or opens it with the desktop's
// opener when it is an existing file that is not executable (or a folder). False when
// nothing could be started.
bool shellOpen(platform::Launcher &launcher, const ShellCommand &command);

} // namespace nct
