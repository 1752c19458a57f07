// nctcmd: the console controller. Sets one task in the running main program.
#include "cmd/CommandLine.h"
#include "cmd/NCTController.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    nct::TNCTController controller;
    QStringList lines;
    try {
        lines = nct::runCommandLine(nct::rawCommandLine(app.arguments()), controller);
    } catch (const nct::UntrustedSocket &refusal) {
        // Not one of the answers of the program: a script must be able to tell it apart.
        std::fprintf(stderr, "Error - Refused to talk to Nocturo: %s; nothing was sent.\n",
                     refusal.reason.toLocal8Bit().constData());
        return 1;
    }
    for (const QString &line : lines)
        std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
    // The outcome of a request is told only by the printed message.
    return 0;
}
