#include "control/RequestServer.h"

#include "control/RequestFrame.h"
#include "control/SocketFolder.h"
#include "control/UnlockQueue.h"
#include "core/Engine.h"
#include "platform/PeerCredentials.h"
#include "platform/PrivateFolder.h"
#include "platform/ReadinessSet.h"
#include "platform/ResourceLimits.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <functional>


namespace nct {

namespace {
const QString kComponent = QStringLiteral("RequestServer");

// Hands each accepted descriptor on as it is, instead of making a socket of it at once.
class Listener final : public QLocalServer {
public:
    Listener(std::function<void(qintptr)> accepted, QObject *parent)
        : QLocalServer(parent), m_accepted(std::move(accepted))
    {
    }

protected:
    void incomingConnection(quintptr descriptor) override { m_accepted(qintptr(descriptor)); }

private:
    std::function<void(qintptr)> m_accepted;
};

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
    m_clock.start();
    m_waiting = new platform::ReadinessSet(this);
    connect(m_waiting, &platform::ReadinessSet::readable, this, &RequestServer::takeOver);
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &RequestServer::watch);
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
    // Each connection costs a descriptor; the soft limit a session starts with is small.
    if (!platform::raiseDescriptorLimit(&error))
        m_engine.log().handled(kComponent, error);
    error.clear();
    if (!m_unlock)
        m_unlock = std::make_unique<UnlockQueue>(m_engine.passwordLock(), m_engine.log());
    const QString path = socketPath();
    // A running instance keeps its socket: that is no fault of this one, so the log
    // stays quiet; deciding about a second instance is the caller's business.
    if (!privateFolderReady(socketFolder(), &error) || !clearStaleSocket(path, &error)) {
        if (!error.isEmpty())
            m_engine.log().handled(kComponent, error);
        return false;
    }
    auto *server = new Listener([this](qintptr descriptor) { accept(descriptor); }, this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        m_engine.log().handled(kComponent, server->errorString());
        delete server;
        return false;
    }
    // The folder already keeps others out; the socket's own mode says the same.
    platform::restrictToOwner(path);
    m_server = server;
    m_wanted = true;
    m_retryDelayMs = 0;
    if (!m_folderWatch) {
        m_folderWatch = new QFileSystemWatcher(this);
        connect(m_folderWatch, &QFileSystemWatcher::directoryChanged, this, &RequestServer::watch);
    }
    if (m_folderWatch->directories().isEmpty())
        m_folderWatch->addPath(socketFolder());
    m_watch.start(kQuietWatchIntervalMs);
    return true;
}

void RequestServer::stop()
{
    m_wanted = false;
    m_watch.stop();
    if (m_folderWatch && !m_folderWatch->directories().isEmpty())
        m_folderWatch->removePaths(m_folderWatch->directories());
    dropWaiting();
    if (!m_server)
        return;
    m_server->close();   // removes the socket file
    delete m_server;     // and the connections it owns
    m_server = nullptr;
}

void RequestServer::accept(qintptr descriptor)
{
    const std::optional<uint> uid = platform::peerUid(descriptor);
    if (!uid || *uid != platform::currentUid()) {
        m_engine.log().handled(kComponent, QStringLiteral("Connection refused from user id ")
                                               + (uid ? QString::number(*uid) : QStringLiteral("unknown")));
        QLocalSocket refused;   // closes the descriptor
        refused.setSocketDescriptor(descriptor);
        refused.abort();
        return;
    }
    if (m_connections.size() >= size_t(kMaxConnections))
        makeRoom();
    m_connections.push_back({nullptr, descriptor, m_clock.elapsed() + kFrameTimeoutMs, false});
    if (!m_waiting->add(descriptor))
        takeOver(descriptor);   // no readiness set: Qt's socket watches it from the start
    watchClosely();   // its time-out is watched from now on
}

void RequestServer::takeOver(qintptr descriptor)
{
    const auto c = std::find_if(m_connections.begin(), m_connections.end(),
                                [descriptor](const Connection &c) { return c.waiting == descriptor; });
    // A child of the server, as Qt's own sockets are: a lost server takes them along.
    auto *socket = new QLocalSocket(m_server ? static_cast<QObject *>(m_server) : this);
    const bool adopted = socket->setSocketDescriptor(descriptor);   // closed with the socket
    if (c == m_connections.end() || !adopted) {
        socket->abort();
        socket->deleteLater();
        if (c != m_connections.end())
            m_connections.erase(c);
        return;
    }
    c->socket = socket;
    c->waiting = -1;
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    // What is already there is reported by the socket's notifier in the next round.
}

// Closes one connection so that a new one fits: the oldest that has not completed a
// frame (an idle or slow client), else the oldest whose request is not being handled.
void RequestServer::makeRoom()
{
    const auto idle = [this](const Connection &c) { return !m_busy.contains(c.socket); };
    auto victim = std::find_if(m_connections.begin(), m_connections.end(),
                               [&](const Connection &c) { return !c.completedFrame && idle(c); });
    if (victim == m_connections.end())
        victim = std::find_if(m_connections.begin(), m_connections.end(), idle);
    if (victim == m_connections.end())
        victim = m_connections.begin();
    const qint64 now = m_clock.elapsed();
    if (m_lastEviction < 0 || now - m_lastEviction > kFrameTimeoutMs)
        m_engine.log().handled(kComponent, QStringLiteral("More than %1 connections: closing the oldest idle ones")
                                               .arg(kMaxConnections));
    m_lastEviction = now;
    drop(size_t(victim - m_connections.begin()));
}

void RequestServer::drop(size_t i)
{
    const Connection c = m_connections[i];
    m_connections.erase(m_connections.begin() + qsizetype(i));
    if (c.socket) {
        c.socket->abort();
        c.socket->deleteLater();
    } else {
        m_waiting->close(c.waiting);
    }
}

void RequestServer::dropWaiting()
{
    for (size_t i = m_connections.size(); i-- > 0;)
        if (!m_connections[i].socket)
            drop(i);
}

// Closes connections past their time-out, and listens again when the server was lost.
void RequestServer::watch()
{
    watchOnce();
    // Quick while a connection waits for a frame or the server is to listen again.
    const bool waiting = std::any_of(m_connections.begin(), m_connections.end(),
                                     [](const Connection &c) { return c.deadline != 0; });
    const bool lost = m_wanted && !isListening();
    const int interval = waiting || lost ? kWatchIntervalMs : kQuietWatchIntervalMs;
    if (m_watch.isActive() && m_watch.interval() != interval)
        m_watch.start(interval);
}

void RequestServer::watchClosely()
{
    if (m_watch.isActive() && m_watch.interval() != kWatchIntervalMs)
        m_watch.start(kWatchIntervalMs);
}

void RequestServer::watchOnce()
{
    const qint64 now = m_clock.elapsed();
    for (size_t i = 0; i < m_connections.size();) {
        const Connection &c = m_connections[i];
        if (c.deadline != 0 && now >= c.deadline) {
            drop(i);
        } else {
            ++i;
        }
    }
    if (!m_wanted)
        return;
    const bool fileGone = m_server && platform::pathKind(socketPath()) == platform::PathKind::Missing;
    if (m_server && m_server->isListening() && !fileGone)
        return;
    if (m_server) {
        const QString why = m_server->isListening() ? socketPath() + QStringLiteral(" was removed")
                                                    : QStringLiteral("Stopped listening: ") + m_server->errorString();
        m_engine.log().handled(kComponent, why + QStringLiteral("; listening again"));
        dropWaiting();
        delete m_server;   // with the connections it still had
        m_server = nullptr;
        m_nextRetry = now;
    }
    if (now < m_nextRetry)
        return;
    if (!start()) {
        m_retryDelayMs = std::min(std::max(kWatchIntervalMs, m_retryDelayMs * 2), 30000);
        m_nextRetry = now + m_retryDelayMs;
    }
}

RequestServer::Connection *RequestServer::connectionOf(const QLocalSocket *socket)
{
    for (Connection &c : m_connections)
        if (c.socket == socket)
            return &c;
    return nullptr;
}

void RequestServer::forget(const QObject *socket)
{
    std::erase_if(m_connections, [socket](const Connection &c) { return c.socket && c.socket == socket; });
}

// Writes the answer to a request; the connection then has kFrameTimeoutMs for its next.
void RequestServer::answer(QLocalSocket *socket, qint32 result)
{
    if (Connection *c = connectionOf(socket)) {
        c->deadline = m_clock.elapsed() + kFrameTimeoutMs;
        watchClosely();
    }
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    char out[4];
    qToLittleEndian<qint32>(result, out);
    socket->write(out, sizeof out);
    socket->flush();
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
        if (Connection *c = connectionOf(socket)) {
            c->completedFrame = true;
            c->deadline = 0;   // no time-out while its request is being handled
        }
        m_busy.insert(socket);
        if (request.message == LocalRequest::CopyData && request.code == RequestHandler::Unlock) {
            // Answered later: the check runs on a worker, a wrong password after a delay.
            m_unlock->submit(RequestHandler::zeroTerminatedText(request.payload), socket, [this, guard](int result) {
                if (!guard)
                    return;
                m_busy.remove(guard);
                answer(guard, result);
                QMetaObject::invokeMethod(
                    this, [this, guard] { if (guard) readFrames(guard); }, Qt::QueuedConnection);
            });
            return;
        }
        const qint32 result = m_handler.handle(request);
        m_busy.remove(socket);
        if (!guard)
            return;   // the sender went away while its request was handled
        answer(guard, result);
    }
}

} // namespace nct
