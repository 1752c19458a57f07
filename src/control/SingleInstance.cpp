#include "control/SingleInstance.h"

#include "control/RequestServer.h"
#include "control/SocketFolder.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QtEndian>

namespace nct {

bool restoreRunningInstance(int timeoutMs)
{
    // Only a program of this user in a private folder counts as the first instance: a
    // stranger's socket must not end this one.
    QString reason;
    if (checkSocketFolder(RequestServer::socketFolder(), &reason) != FolderTrust::Private)
        return false;
    QLocalSocket socket;
    socket.connectToServer(RequestServer::socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;   // nothing listens: this is the first instance
    if (!isOwnPeer(socket.socketDescriptor(), &reason))
        return false;
    // The restore request: length 16, message 2, code 0, argument 0.
    QByteArray frame(20, '\0');
    qToLittleEndian<quint32>(16, frame.data());
    qToLittleEndian<quint32>(2, frame.data() + 4);
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 4)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return qFromLittleEndian<qint32>(socket.read(4).constData()) == 1;
}

} // namespace nct
