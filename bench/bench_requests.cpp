// Requests per second through the local request socket: a client thread sets a task and
// removes it again, over and over, while the engine answers on the main thread.

#include "app/Application.h"
#include "core/Engine.h"
#include "core/TaskRequest.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cstdio>

using namespace nct;

namespace {

QByteArray frame(quint32 message, quint32 code, qint64 argument, const QByteArray &payload = {})
{
    QByteArray f(20, '\0');
    qToLittleEndian<quint32>(quint32(16 + payload.size()), f.data());
    qToLittleEndian<quint32>(message, f.data() + 4);
    qToLittleEndian<quint32>(code, f.data() + 8);
    qToLittleEndian<qint64>(argument, f.data() + 12);
    return f + payload;
}

class Client final : public QThread {
public:
    Client(QString path, int pairs) : m_path(std::move(path)), m_pairs(pairs) {}
    double addsPerSecond = 0, removesPerSecond = 0, pairsPerSecond = 0;

protected:
    void run() override
    {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        if (!socket.waitForConnected(5000))
            return;
        auto ask = [&](const QByteArray &bytes) {
            socket.write(bytes);
            socket.waitForBytesWritten(5000);
            while (socket.bytesAvailable() < 4 && socket.waitForReadyRead(5000)) {
            }
            return qFromLittleEndian<qint32>(socket.read(4).constData());
        };
        TTaskRequest request = TTaskRequest::fresh(QDateTime::currentDateTime());
        request.name = QStringLiteral("Beep");
        request.kind = 2;
        request.hours = 5;
        const QByteArray add = frame(0, 0, 0, request.pack() + '\0');
        qint64 addNs = 0, removeNs = 0;
        QElapsedTimer all;
        all.start();
        for (int i = 0; i < m_pairs; ++i) {
            QElapsedTimer t;
            t.start();
            const qint32 id = ask(add);
            addNs += t.nsecsElapsed();
            t.restart();
            ask(frame(1, 0, id));
            removeNs += t.nsecsElapsed();
        }
        const double seconds = all.nsecsElapsed() / 1e9;
        addsPerSecond = m_pairs / (addNs / 1e9);
        removesPerSecond = m_pairs / (removeNs / 1e9);
        pairsPerSecond = 2 * m_pairs / seconds;
    }

private:
    QString m_path;
    int m_pairs;
};

} // namespace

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

    Client client(dir.filePath(QStringLiteral("run/TfrmNocturo")), 2000);
    QObject::connect(&client, &QThread::finished, &app, &QCoreApplication::quit);
    client.start();
    app.exec();
    client.wait();
    std::printf("set task %.0f/s, remove task %.0f/s, both together %.0f requests/s\n", client.addsPerSecond,
                client.removesPerSecond, client.pairsPerSecond);
    return 0;
}
