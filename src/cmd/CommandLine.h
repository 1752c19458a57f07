#pragma once
// nctcmd's command line: reading the options, building the request they describe, and
// the whole run (unlock, checks, start, send) with the lines it prints.

#include "core/IdleTaskRequest.h"
#include "core/TaskRequest.h"

#include <QString>
#include <QStringList>

namespace nct {

class TNCTController;

struct ParsedCommandLine {
    // 1 success; 0 unexpected error; -1 no task; -2 bad date, time or interval;
    // -3 more than one time option. Parsing stops at the first error, so the fields
    // after it keep their start values.
    int result = 1;
    bool usage = false;        // no arguments at all: print the usage lines
    bool help = false;         // "--help" or "-h" alone: print the help lines
    QString task;
    QString parameter;
    QString password;
    QString target;
    double date = -1.0;        // -1: no date given; 0: a time of day alone
    double time = 0.0;         // the time of day as a fraction of a day
    qint32 interval = 0;       // seconds of --in, minutes of --idle
    bool idle = false;
    int timeOptions = 0;

    friend bool operator==(const ParsedCommandLine &, const ParsedCommandLine &) = default;
};

// Linux has no single command line: the program's own name followed by the arguments,
// each after one space. The name loses any spaces, so the first space ends it.
QString rawCommandLine(const QStringList &arguments);
// The words of the argument text: split at spaces, runs of spaces count as one, quotes
// have no meaning.
QStringList splitWords(const QString &argumentText);
ParsedCommandLine parseCommandLine(const QString &rawCommandLine);

// The requests that a parsed command line sends.
TTaskRequest buildTaskRequest(const ParsedCommandLine &parsed);
TIdleTaskRequest buildIdleRequest(const ParsedCommandLine &parsed);

QStringList usageLines();
// The usage lines and what a person should know before the first run.
QStringList helpLines();
// The messages for the results; empty when the result prints nothing.
QString parseErrorMessage(int result);
QString taskResultMessage(int result);
QString idleResultMessage(int result);

// The whole run of one command line; returns the lines to print (none, one, the two
// usage lines or the help lines). UntrustedSocket from the controller passes through.
QStringList runCommandLine(const QString &rawCommandLine, TNCTController &controller);

} // namespace nct
