#pragma once
// The listener for other instances (`ServerSocket`) and the handling of every datagram
// that arrives (`ServerSocketUDPRead`): who may act here, what is done, what is answered.
// Everything runs on the main thread, one datagram at a time. A question to the person
// ("may this computer control us?") never blocks: requests that need one wait in a short
// queue while authorized senders are still served.

#include "remote/MessageQueue.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QString>
#include <QUdpSocket>

#include <deque>
#include <functional>
#include <memory>

namespace nct {

class RemoteControl;
struct Services;
struct TRemoteMessage;

class RemoteServer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWaitingForConsent = 32;
    // Replies (and the work behind them) per sender: a burst of 200, then 50 a second;
    // and 500 a second in all.
    static constexpr double kSenderBurst = 200, kSenderRate = 50, kTotalBurst = 500, kTotalRate = 500;
    static constexpr qint64 kMaxDatagram = 65536;

    RemoteServer(RemoteControl &control, Services &services, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Listens exactly while "Remote" is on, on "RemotePort" of every IPv4 address; a
    // changed port rebinds at once. A failed bind is logged and shown once and retried
    // quietly after a pause that grows from half a second to 16 seconds.
    void sync();
    bool isListening() const { return m_socket.state() == QAbstractSocket::BoundState; }
    quint16 listeningPort() const { return m_socket.localPort(); }
    void stop();

    // One datagram as it arrived from `sender` (the handling of the socket's read event,
    // and the seam of the tests).
    void handleDatagram(const QByteArray &datagram, const QString &sender);

    TNCTMessageQueue &duplicates() { return m_duplicates; }
    // Requests waiting for the person's answer.
    int waitingForConsent() const { return int(m_waiting.size()); }

private:
    void closeSocket();

    QTimer m_bindRetry;   // runs only while a wanted bind failed
    std::unique_ptr<QSocketNotifier> m_readNotice;
    bool m_reading = false;
    int m_bindRetryMs = 0;
    struct Waiting {
        QString sender;
        QString requestText;
        std::function<void(bool granted)> then;
    };
    struct Bucket {
        double tokens = 0;
        qint64 at = 0;
    };

    void readPending();
    void handleRecord(const QByteArray &datagram, const QString &sender, bool authorized);
    void handleText(const QByteArray &datagram, const QString &sender, bool authorized);
    void handleRecordCommand(const TRemoteMessage &message, const QString &sender);
    void handleTextCommand(const QByteArray &datagram, const QString &sender);

    // Runs `then` with the decision: at once for an authorized sender or when nobody may
    // be asked, else after the person's answer.
    void authorize(const QString &sender, const QString &requestText, std::function<void(bool)> then);
    void askNext();
    void answered(bool yes, bool dontAskAgain);
    void grant(const QString &sender);
    bool isAuthorized(const QString &sender) const;
    bool isActiveClient(const QString &sender) const;

    // Whether a reply (and the request's work) to `sender` is within the limits.
    bool withinLimits(const QString &sender);
    bool take(Bucket &bucket, double burst, double rate, qint64 now);
    void replyRecord(const QString &tag, const QString &text, const QString &to);
    void replyText(const QString &tag, const QString &text, const QString &to);
    void showPrivateMessage(const QString &sender, const QString &message);
    QString taskText(const QString &name, const QString &parameter) const;
    QString text(int slot) const;
    void toPane(const QString &line, int color);
    void logHandled(const QString &error) const;

    RemoteControl &m_control;
    Services &m_s;
    QUdpSocket m_socket;
    quint16 m_boundPort = 0;
    bool m_bindFailureShown = false;
    TNCTMessageQueue m_duplicates;
    std::deque<Waiting> m_waiting;
    bool m_asking = false;
    QString m_askingSender;
    QElapsedTimer m_clock;
    QHash<QString, Bucket> m_buckets;
    Bucket m_total;
    qint64 m_lastDropNote = -1;
};

} // namespace nct
