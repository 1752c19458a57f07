#pragma once
// Command lines in the form of an autostart entry's Exec= value (the Desktop Entry
// rules): words apart by blanks, double quotes group a word and take "\"", "\`", "\$" and
// "\\" inside, field codes such as "%U" stand for files the desktop would pass and are
// dropped, "%%" is a percent sign. Nothing is expanded or run: ";", "$( )" and back-ticks
// are plain characters.

#include <QString>
#include <QStringList>

#include <optional>

namespace nct {

// The words of an Exec= value as the file holds it; nothing when it cannot be split (a
// quote left open, a backslash at the end).
std::optional<QStringList> splitExec(const QString &value);

// The Exec= value that holds exactly these words, quoted and escaped where they need it.
QString execValue(const QStringList &words);

// A command line split by the Exec= rules whose first word names an existing program:
// an absolute path of an executable file, or a name found on PATH.
struct ExecCommand {
    QString program;      // absolute
    QStringList arguments;
};
std::optional<ExecCommand> execCommand(const QString &commandLine);

// An argument text that splitArguments() (actions/ShellOpen) reads back as `words`.
QString joinArguments(const QStringList &words);

} // namespace nct
