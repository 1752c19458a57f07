#pragma once
// The socket through which local programs of the same user send requests to the running
// program. Frames are read as they arrive; each complete one is handled on the main
// thread and answered with the int32 result. A new connection waits in a readiness set
// (platform/ReadinessSet.h) until it sends something, so that quiet connections do not
// slow the event loop that runs the tasks.
//
// No client can shut it off: at most kMaxConnections are open at once (a new one beyond
// that closes the oldest that has not completed a frame), a connection that does not
// complete a frame within kFrameTimeoutMs of being opened or answered is closed, and a
// server that stops listening for any reason (a failed accept closes Qt's server and
// removes the socket file) is logged and listens again.

#include "control/RequestHandler.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace nct {

class Engine;
class UnlockQueue;
namespace platform {
class ReadinessSet;
}

class RequestServer final : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kMinLength = 16;
    static constexpr quint32 kMaxLength = 65536;
    static constexpr int kHeaderSize = 4;
    static constexpr int kMaxConnections = 64;
    static constexpr int kFrameTimeoutMs = 5000;
    // How often connections are checked against their time-out and the server against
    // the loss of its socket, while a connection waits for a frame or the server is lost.
    static constexpr int kWatchIntervalMs = 250;
    // The check while all is quiet: the folder's change notices report a removed socket
    // at once; this finds a server that stopped listening by itself.
    static constexpr int kQuietWatchIntervalMs = 60'000;

    explicit RequestServer(Engine &engine, QObject *parent = nullptr);
    ~RequestServer() override;

    // The folder nctcmd looks in too (control/SocketFolder.h).
    static QString socketFolder();
    static QString socketPath() { return socketFolder() + QStringLiteral("/TfrmNocturo"); }

    // Creates the folder (0700) and listens; a folder of another user or with access for
    // others is refused (logged as handled, false). A socket file left by an ended instance is
    // replaced; one a running instance answers on is not (false, not logged). Any other
    // failure is logged as handled and gives false.
    bool start();
    void stop();
    bool isListening() const;

private:
    struct Connection {
        QLocalSocket *socket = nullptr;   // null while it waits for its first bytes
        qintptr waiting = -1;             // its descriptor while it waits, else -1
        qint64 deadline = 0;          // on m_clock; 0 while a request of it is being handled
        bool completedFrame = false;  // at least one frame read whole
    };

    void accept(qintptr descriptor);
    // Its first bytes (or its end) have come: from now on a socket of Qt's reads it.
    void takeOver(qintptr descriptor);
    void makeRoom();
    // Closes and forgets connections[i].
    void drop(size_t i);
    // Closes the connections that never sent anything (the server's sockets go with it).
    void dropWaiting();
    void watch();
    void watchOnce();
    // A connection waits for a frame: the quick watch runs.
    void watchClosely();
    void readFrames(QLocalSocket *socket);
    void answer(QLocalSocket *socket, qint32 result);
    Connection *connectionOf(const QLocalSocket *socket);
    void forget(const QObject *socket);

    Engine &m_engine;
    RequestHandler m_handler;
    QLocalServer *m_server = nullptr;
    platform::ReadinessSet *m_waiting = nullptr;   // connections that have sent nothing yet
    // Connections whose request is being handled: a nested event loop (a dialog the
    // request opens) must not answer their next frame first.
    QSet<const QLocalSocket *> m_busy;
    std::vector<Connection> m_connections;   // in the order they were opened
    QElapsedTimer m_clock;
    qint64 m_lastEviction = -1;   // when a full table last made room; one log line per burst
    QTimer m_watch;
    QFileSystemWatcher *m_folderWatch = nullptr;
    bool m_wanted = false;        // started and not stopped: a lost server listens again
    int m_retryDelayMs = 0;       // after a failed attempt to listen again; doubles
    qint64 m_nextRetry = 0;
    std::unique_ptr<UnlockQueue> m_unlock;
};

} // namespace nct
