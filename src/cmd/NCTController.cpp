#include "cmd/NCTController.h"

#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Win1252.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QtEndian>

#include <unistd.h>

namespace nct {

namespace {

constexpr int kConnectTimeoutMs = 2000;
// A request may wait on the program's own work (setting a task, asking the user): be patient.
constexpr int kAnswerTimeoutMs = 60000;
constexpr int kStartWaitMs = 5000;
constexpr int kStartPollMs = 50;

bool connectTo(QLocalSocket &socket)
{
    socket.connectToServer(TNCTController::socketPath());
    return socket.waitForConnected(kConnectTimeoutMs);
}

QString machineStorePath()
{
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
        return 0;
    }
    const QString name = QStringLiteral("nocturo");
    QStringList candidates;
    if (!installed.isEmpty())
        candidates << QDir(installed).filePath(name);
    candidates << QDir::current().filePath(name)
               << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    for (const QString &program : std::as_const(candidates)) {
        if (!isProgramFile(program))
            continue;
        // Whether it really starts shows in the request that follows.
        QProcess::startDetached(program, {});
        const QDeadlineTimer deadline(kStartWaitMs);
        while (!deadline.hasExpired() && !isMainProgramRunning())
            QThread::msleep(kStartPollMs);
        return 1;
    }
    return -1;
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
    QString folder = qEnvironmentVariable("NOCTURO_RUNTIME_DIR");
    if (folder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        folder = runtime.isEmpty() ? QStringLiteral("/tmp/nocturo-") + QString::number(::getuid())
                                   : runtime + QStringLiteral("/nocturo");
    }
    return QDir(folder).filePath(QStringLiteral("TfrmNocturo"));
}

int TNCTController::sendCopyData(quint32 code, const QByteArray &payload)
{
    QLocalSocket socket;
    if (!connectTo(socket))
        return -1;
    QByteArray frame(20, '\0');
    qToLittleEndian<quint32>(quint32(16 + payload.size()), frame.data());
    qToLittleEndian<quint32>(0, frame.data() + 4);      // WM_COPYDATA
    qToLittleEndian<quint32>(code, frame.data() + 8);
    qToLittleEndian<qint64>(0, frame.data() + 12);
    frame += payload;
    socket.write(frame);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    while (socket.bytesAvailable() < 4 && !deadline.hasExpired()
           && socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    if (socket.bytesAvailable() < 4)
        return 0;
    const QByteArray answer = socket.read(4);
    return qFromLittleEndian<qint32>(answer.constData());
}

} // namespace nct
