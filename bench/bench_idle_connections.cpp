// Requests per second through the local socket of the real program, with no other
// connection open and with 60 idle connections open (below the cap of 64, within their
// 5 s to complete a frame). Each figure is the best of five runs of 1000 set-and-remove
// pairs, the runs of both cases taken in turn.

#include "RequestFrame.h"
#include "core/TaskRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace nct;

namespace {

// Opens a bare Unix-domain connection to the program's socket and sends nothing, so it stays open
// as an idle connection; returns the descriptor, or -1 when the socket or the connect fails,
// closing the descriptor in that case.
int rawConnection(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The name is copied without a terminator; the zeroed address supplies the closing NUL when
    // the path is shorter than sun_path.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Requests per second of `pairs` set-and-remove pairs on one connection; 0 on failure.
double requestsPerSecond(const QString &path, int pairs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(5000))
        return 0;
    // Writes one frame and blocks until a 4-byte little-endian answer is there or a 5 s wait
    // fails; no answer gives 0, which the loop below counts as a failure.
    const auto ask = [&](const QByteArray &bytes) {
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        while (socket.bytesAvailable() < 4 && socket.waitForReadyRead(5000)) {
        }
        return socket.bytesAvailable() >= 4 ? qFromLittleEndian<qint32>(socket.read(4).constData()) : 0;
    };
    TTaskRequest request = TTaskRequest::fresh(QDateTime::currentDateTime());
    request.name = QStringLiteral("Beep");
    request.kind = 2;
    request.hours = 5;
    const QByteArray add = test::requestFrame(0, 0, 0, request.pack());
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < pairs; ++i) {
        const qint32 id = ask(add);
        // The add answers with the new task's id, which must be positive; the remove frame names
        // that id and must answer 1, so any failed pair makes the whole run report 0.
        if (id <= 0 || ask(test::requestFrame(1, 0, id)) != 1)
            return 0;
    }
    // Each pair is two requests: 1000 pairs in 0.5 s give 2000 / 0.5 = 4000 requests/s.
    return 2 * pairs / (all.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    const QString path = runtime + QStringLiteral("/TfrmNocturo");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NOCTURO_RUNTIME_DIR"), runtime);
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/nocturo"),
                  {QStringLiteral("--headless"), QStringLiteral("--simulate"), QStringLiteral("--config"),
                   dir.filePath(QStringLiteral("config"))});
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms, for up to 20 s, until the program has created its socket file.
    while (!QFile::exists(path) && waited.elapsed() < 20000)
        QThread::msleep(20);
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "nocturo did not open its socket\n");
        return 1;
    }

    double best[2] = {0, 0};
    for (int run = 0; run < 5; ++run) {
        // Case 0 opens no idle connection and case 1 opens 60; taking both within each run spreads
        // the machine's changing load over both figures.
        for (int c = 0; c < 2; ++c) {
            std::vector<int> idle;
            for (int i = 0; i < (c == 0 ? 0 : 60); ++i)
                idle.push_back(rawConnection(path));
            QThread::msleep(50);   // accepted before the first request
            best[c] = std::max(best[c], requestsPerSecond(path, 1000));
            for (int fd : idle)
                if (fd >= 0)
                    ::close(fd);
        }
    }
    program.terminate();
    program.waitForFinished(20000);
    // The change is relative to the case with no other connection: 4000 and 3800 requests/s print
    // -5.0 %.
    std::printf("no other connection: %.0f requests/s; 60 idle connections open: %.0f requests/s (%+.1f %%)\n",
                best[0], best[1], best[0] > 0 ? 100.0 * (best[1] - best[0]) / best[0] : 0.0);
    return 0;
}
