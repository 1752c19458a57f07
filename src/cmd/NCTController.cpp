/*
 * Carries nctcmd's requests to the running main program over a local socket, and finds and starts
 * that program when nothing listens. Every send goes through sendCopyData, which opens a fresh
 * connection through connectTo, checks that the socket folder and the peer are this user's, writes
 * one framed message and waits for a four-byte answer. The checks in sendTaskRequest and
 * sendIdleRequest run before any connection, so their -2, -3 and -4 answers never reach the
 * socket.
 */
#include "cmd/NCTController.h"

#include "control/SocketFolder.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Win1252.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace nct {

namespace {

// Used both to connect and to wait for the written frame to go out.
constexpr int kConnectTimeoutMs = 2000;
// A request may wait on the program's own work (setting a task, asking the user): be patient.
constexpr int kAnswerTimeoutMs = 60000;
// startMainProgram polls for a listener every 50 ms for at most 5 s, which is about 100 tries.
constexpr int kStartWaitMs = 5000;
constexpr int kStartPollMs = 50;

// False when nothing listens. Throws UntrustedSocket, before anything is written, when the
// folder or the program at the other end is not this user's alone.
bool connectTo(QLocalSocket &socket)
{
    QString reason;
    // The folder is checked before connecting, so an unsafe folder throws without touching the
    // socket, and a missing folder simply means no program runs.
    switch (checkSocketFolder(socketFolder(), &reason)) {
    case FolderTrust::Missing:
        return false;
    case FolderTrust::Unsafe:
        throw UntrustedSocket{reason};
    case FolderTrust::Private:
        break;
    }
    socket.connectToServer(TNCTController::socketPath());
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    // After connecting, the peer's user is checked too; abort drops the connection before the
    // throw, so nothing is written to a foreign program.
    if (!isOwnPeer(socket.socketDescriptor(), &reason)) {
        socket.abort();
        throw UntrustedSocket{reason};
    }
    return true;
}

QString machineStorePath()
{
    // NOCTURO_MACHINE_DIR, when set, replaces /etc/nocturo as the folder of the HKLM.reg store.
    QString folder = qEnvironmentVariable("NOCTURO_MACHINE_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral("/etc/nocturo");
    return QDir(folder).filePath(QStringLiteral("HKLM.reg"));
}

bool isProgramFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Starts `program` without arguments, its standard input, output and error on /dev/null
// and in a new session, so that it holds none of our pipes (a script's `$(nctcmd …)` ends
// with nctcmd) and no terminal of ours.
bool startDetached(const QString &program)
{
    const QByteArray path = QFile::encodeName(program);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // The child gets an empty signal mask and default handling for every signal, so signals this
    // process blocks or ignores do not carry over.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0
              && posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0
              && posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0
              && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK
                                                           | POSIX_SPAWN_SETSIGDEF) == 0
              && posix_spawnattr_setsigmask(&attributes, &none) == 0
              && posix_spawnattr_setsigdefault(&attributes, &all) == 0;
    if (ok) {
        // argv holds only the program path, and the child's pid is neither kept nor waited for.
        char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
        pid_t pid = 0;
        ok = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ) == 0;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

} // namespace

TNCTController::TNCTController(QObject *parent) : QObject(parent) {}

TTaskRequest TNCTController::initTaskRequest()
{
    return TTaskRequest::fresh(QDateTime::currentDateTime());
}

TIdleTaskRequest TNCTController::initIdleRequest()
{
    return TIdleTaskRequest{};
}

int TNCTController::sendTaskRequest(const TTaskRequest &request)
{
    // These checks happen locally, so a bad kind or a missing parameter is answered without a
    // connection.
    if (request.kind < 0 || request.kind > 10)
        return -2;
    if (taskNeedsParameter(request.name) && request.parameter.trimmed().isEmpty())
        return -4;
    // The record is followed by one zero byte, as the program's older clients send it.
    return sendCopyData(kAddTask, request.pack() + QByteArray(1, '\0'));
}

int TNCTController::sendIdleRequest(const TIdleTaskRequest &request)
{
    if (!isKnownTaskName(request.name))
        return -3;
    if (taskNeedsParameter(request.name) && request.parameter.trimmed().isEmpty())
        return -4;
    return sendCopyData(kSetIdleTask, request.pack() + QByteArray(1, '\0'));
}

int TNCTController::sendUnlock(const QString &password)
{
    // The password is sent as Windows-1252 bytes ending in one zero byte.
    return sendCopyData(kUnlock, toWin1252(password) + QByteArray(1, '\0'));
}

bool TNCTController::isMainProgramRunning()
{
    QLocalSocket socket;
    return connectTo(socket);
}

int TNCTController::startMainProgram()
{
    QString installed;
    try {
        const RegStore store(machineStorePath(), QStringLiteral("HKEY_LOCAL_MACHINE"));
        installed = store.readString(kMachineSettingsKey, QStringLiteral("Path"));
    } catch (const RegistryError &) {
        // An unreadable machine store ends the start with 0 before any search.
        return 0;
    }
    const QString program = findMainProgram(installed);
    if (program.isEmpty())
        return -1;
    // Whether it really starts shows in the request that follows.
    startDetached(program);
    // The wait ends early once the socket answers; after 5 s the result is still 1. Each poll may
    // throw UntrustedSocket.
    const QDeadlineTimer deadline(kStartWaitMs);
    while (!deadline.hasExpired() && !isMainProgramRunning())
        QThread::msleep(kStartPollMs);
    return 1;
}

QString TNCTController::findMainProgram(const QString &installedFolder)
{
    const QString name = QStringLiteral("nocturo");
    QStringList folders;
    // A relative or empty "Path" is never tried, which keeps the current folder out of the search.
    if (QDir::isAbsolutePath(installedFolder))
        folders << installedFolder;
    folders << QCoreApplication::applicationDirPath();
    for (const QString &folder : std::as_const(folders)) {
        const QString program = QDir(folder).filePath(name);
        if (isProgramFile(program))
            return program;
    }
    QStringList path;
    // Relative PATH entries, empty ones included, are dropped for the same reason.
    const QStringList entries = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &entry : entries)
        if (QDir::isAbsolutePath(entry))
            path << entry;
    // The empty check matters because findExecutable given no folders searches the system PATH,
    // relative entries included.
    return path.isEmpty() ? QString() : QStandardPaths::findExecutable(name, path);
}

const QStringList &TNCTController::taskNames()
{
    static const QStringList names = {
        QStringLiteral("Turn Off"), QStringLiteral("Restart"), QStringLiteral("Log Off"),
        QStringLiteral("Lock Computer"), QStringLiteral("Block Input"),
        QStringLiteral("Unblock Input"), QStringLiteral("Turn Off Monitor"),
        QStringLiteral("Screen Saver"), QStringLiteral("Standby"), QStringLiteral("Hibernate"),
        QStringLiteral("Wake Up"), QStringLiteral("Wake On LAN"),
        QStringLiteral("Start_Application"), QStringLiteral("Close Application"),
        QStringLiteral("Defragmenter"), QStringLiteral("Empty Recycle Bin"),
        QStringLiteral("Empty Clipboard"), QStringLiteral("Eject CD-ROM"),
        QStringLiteral("Close CD-ROM"), QStringLiteral("Capture Screen"),
        QStringLiteral("Message"), QStringLiteral("Beep"), QStringLiteral("Sound"),
        QStringLiteral("Sound Off"), QStringLiteral("Sound On"), QStringLiteral("Send Message"),
        QStringLiteral("Download"),
    };
    return names;
}

bool TNCTController::isKnownTaskName(const QString &name)
{
    // The match ignores case, so "turn off" is accepted as "Turn Off".
    return taskNames().contains(name, Qt::CaseInsensitive);
}

bool TNCTController::taskNeedsParameter(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("Start_Application"), QStringLiteral("Close Application"),
        QStringLiteral("Message"), QStringLiteral("Send Message"), QStringLiteral("Download"),
        QStringLiteral("Sound"), QStringLiteral("Defragmenter"), QStringLiteral("Wake On LAN"),
    };
    return names.contains(name, Qt::CaseInsensitive);
}

QString TNCTController::socketPath()
{
    return socketFilePath();
}

int TNCTController::sendCopyData(quint32 code, const QByteArray &payload)
{
    QLocalSocket socket;
    if (!connectTo(socket))
        return -1;
    // The 20-byte header holds the total length, message 0, the request code and eight zero bytes.
    // The length counts everything after its own four bytes: a 10-byte payload gives 16 + 10 = 26,
    // and the frame is 30 bytes.
    QByteArray frame(20, '\0');
    qToLittleEndian<quint32>(quint32(16 + payload.size()), frame.data());
    qToLittleEndian<quint32>(0, frame.data() + 4);      // WM_COPYDATA
    qToLittleEndian<quint32>(code, frame.data() + 8);
    qToLittleEndian<qint64>(0, frame.data() + 12);
    frame += payload;
    socket.write(frame);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    // Waits until four answer bytes have arrived, the 60 s deadline passes, or waitForReadyRead
    // fails because the connection closed.
    while (socket.bytesAvailable() < 4 && !deadline.hasExpired()
           && socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    // Fewer than four bytes means no answer, and the result 0 is printed as an unknown error.
    if (socket.bytesAvailable() < 4)
        return 0;
    const QByteArray answer = socket.read(4);
    // The answer is read as a little-endian signed 32-bit number, so negative error codes come
    // through.
    return qFromLittleEndian<qint32>(answer.constData());
}

} // namespace nct
