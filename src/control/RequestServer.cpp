#include "control/RequestServer.h"

#include "control/RequestFrame.h"
#include "control/SocketFolder.h"
#include "core/Engine.h"
#include "platform/PeerCredentials.h"
#include "platform/PrivateFolder.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>


namespace nct {

namespace {
const QString kComponent = QStringLiteral("RequestServer");

// The socket's folder, made 0700 when missing. One that another user owns or may reach
// is never used (false with the reason): whoever controls it could stand in for this
// program or read what local programs send.
bool privateFolderReady(const QString &folder, QString *error)
{
    switch (checkSocketFolder(folder, error)) {
    case FolderTrust::Private:
        return true;
    case FolderTrust::Unsafe:
        return false;
    case FolderTrust::Missing:
        break;
    }
    return platform::preparePrivateFolder(folder, error) && checkSocketFolder(folder, error) == FolderTrust::Private;
}

// Removes a socket file that nobody accepts on any more. False when a running instance
// answers there (`error` stays empty) or the file is something else.
bool clearStaleSocket(const QString &path, QString *error)
{
    const platform::PathKind kind = platform::pathKind(path);
    if (kind == platform::PathKind::Missing)
        return true;   // nothing there
    if (kind != platform::PathKind::Socket) {
        *error = path + QStringLiteral(" is no socket");
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(1000)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(path);
    return true;
}
} // namespace

RequestServer::RequestServer(Engine &engine, QObject *parent)
    : QObject(parent), m_engine(engine), m_handler(engine)
{
}

RequestServer::~RequestServer()
{
    stop();
}

QString RequestServer::socketFolder()
{
    return nct::socketFolder();
}

bool RequestServer::isListening() const
{
    return m_server && m_server->isListening();
}

bool RequestServer::start()
{
    if (isListening())
        return true;
    QString error;
    const QString path = socketPath();
    // A running instance keeps its socket: that is no fault of this one, so the log
    // stays quiet; deciding about a second instance is the caller's business.
    if (!privateFolderReady(socketFolder(), &error) || !clearStaleSocket(path, &error)) {
        if (!error.isEmpty())
            m_engine.log().handled(kComponent, error);
        return false;
    }
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        m_engine.log().handled(kComponent, server->errorString());
        delete server;
        return false;
    }
    // The folder already keeps others out; the socket's own mode says the same.
    platform::restrictToOwner(path);
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &RequestServer::accept);
    return true;
}

void RequestServer::stop()
{
    if (!m_server)
        return;
    m_server->close();   // removes the socket file
    delete m_server;     // and the connections it owns
    m_server = nullptr;
}

void RequestServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const std::optional<uint> uid = platform::peerUid(socket->socketDescriptor());
        if (!uid || *uid != platform::currentUid()) {
            m_engine.log().handled(kComponent, QStringLiteral("Connection refused from user id ")
                                                   + (uid ? QString::number(*uid) : QStringLiteral("unknown")));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            readFrames(socket);
    }
}

// Handles every complete frame in the buffer; a partial one waits for more bytes.
void RequestServer::readFrames(QLocalSocket *socket)
{
    if (m_busy.contains(socket))
        return;   // the outer call reads on once its answer is out
    QPointer<QLocalSocket> guard(socket);
    while (guard && guard->state() == QLocalSocket::ConnectedState) {
        const qsizetype size = RequestFrame::frameSize(guard->peek(RequestFrame::kHeaderSize));
        if (size < 0) {
            guard->abort();   // closed without an answer
            guard->deleteLater();
            return;
        }
        if (size == 0 || guard->bytesAvailable() < size)
            return;
        const LocalRequest request = RequestFrame::decode(guard->read(size));
        m_busy.insert(socket);
        const qint32 answer = m_handler.handle(request);
        m_busy.remove(socket);
        if (!guard || guard->state() != QLocalSocket::ConnectedState)
            return;   // the sender went away while its request was handled
        char out[4];
        qToLittleEndian<qint32>(answer, out);
        guard->write(out, sizeof out);
        guard->flush();
    }
}

} // namespace nct
