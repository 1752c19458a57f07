// nctcmd: the console controller. Sets tasks in the running main program.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs("nctcmd: the local request interface is not built yet.\n", stderr);
    return 0;
}
