#pragma once
// The socket through which local programs of the same user send requests to the running
// program. Frames are read as they arrive; each complete one is handled on the main
// thread and answered with the int32 result.

#include "control/RequestHandler.h"

#include <QObject>
#include <QSet>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace nct {

class Engine;

class RequestServer final : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kMinLength = 16;
    static constexpr quint32 kMaxLength = 65536;
    static constexpr int kHeaderSize = 4;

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
    void accept();
    void readFrames(QLocalSocket *socket);

    Engine &m_engine;
    RequestHandler m_handler;
    QLocalServer *m_server = nullptr;
    // Connections whose request is being handled: a nested event loop (a dialog the
    // request opens) must not answer their next frame first.
    QSet<const QLocalSocket *> m_busy;
};

} // namespace nct
