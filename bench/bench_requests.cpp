// Requests per second through the local request socket: a client thread sets a task and
// removes it again, over and over, while the engine answers on the main thread.

#include "RequestStream.h"
#include "app/Application.h"
#include "core/Engine.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace nct;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    platform::SimPlatform sim;
    const platform::SystemClock clock;
    Application program(sim, clock,
                        {QCoreApplication::applicationDirPath(),
                         {QStringLiteral("bench"), QStringLiteral("--config"), dir.filePath(QStringLiteral("config"))}, true, {}});
    program.start();

    constexpr int kPairs = 2000;
    bench::RequestStream client(dir.filePath(QStringLiteral("run/TfrmNocturo")), kPairs);
    QObject::connect(&client, &QThread::finished, &app, &QCoreApplication::quit);
    client.start();
    app.exec();
    client.wait();
    std::printf("set task %.0f/s, remove task %.0f/s, both together %.0f requests/s\n", kPairs / (client.addNs / 1e9),
                kPairs / (client.removeNs / 1e9), 2 * kPairs / (client.allNs / 1e9));
    return 0;
}
