// nctcmd: the console controller. Sets one task in the running main program.
#include "cmd/CommandLine.h"
#include "cmd/NCTController.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    nct::TNCTController controller;
    const QStringList lines = nct::runCommandLine(nct::rawCommandLine(app.arguments()), controller);
    for (const QString &line : lines)
        std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
    // The outcome is told only by the printed message.
    return 0;
}
