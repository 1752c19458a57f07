#pragma once
// Everything this computer sends to other instances. Record-format messages go out on a
// thread of their own, as jobs: each job sends one datagram to a list of addresses for a
// number of rounds, every round in list order and 5 ms after each round, all copies with
// the same bytes (so the same message ids). Jobs under way advance side by side. Text-format datagrams go out on the main
// thread: requests after the format's 100 ms pause, replies spaced by a timer.
//
// Every datagram passes through the platform's network port, so the simulated platform
// decides what really leaves the computer.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace nct {

class Log;
namespace platform { class Network; }

class RemoteSender final : public QObject {
    Q_OBJECT
public:
    enum class Kind { Request, Reply };
    static constexpr int kMaxJobs = 256;         // waiting jobs; replies are dropped first
    static constexpr int kMaxActiveJobs = 64;    // jobs whose rounds go out together
    static constexpr int kRoundPauseMs = 5;
    static constexpr int kTextPauseMs = 100;     // the text format's pause before a send

    RemoteSender(platform::Network &network, const Log &log, QObject *parent = nullptr);
    ~RemoteSender() override;

    // Queues `rounds` rounds of `datagram` to each address of `hosts` (separated by ";";
    // an empty one fails and is skipped). Nothing for port 0 or no rounds. False when
    // nothing was queued.
    bool send(const QByteArray &datagram, const QString &hosts, quint16 port, int rounds, Kind kind);
    // Blocks until every job queued so far has gone out, at most `timeoutMs`; true when
    // they have. For the notice before sleep, which must be out before the system sleeps.
    bool waitUntilSent(int timeoutMs);

    // A text-format request: waits 100 ms with events flowing, then sends. False with
    // `error` set when the send failed.
    bool sendTextNow(const QByteArray &datagram, const QString &address, quint16 port, QString *error);
    // A text-format reply, sent 100 ms after the one before it without blocking anybody.
    void sendTextReply(const QByteArray &datagram, const QString &address, quint16 port);

    // How many datagrams the thread has handed to the network (sent or failed).
    quint64 datagramsOut() const;

private:
    struct Job {
        QByteArray datagram;
        QStringList hosts;
        quint16 port = 0;
        int rounds = 0;
        Kind kind = Kind::Request;
    };
    struct TextReply {
        QByteArray datagram;
        QString address;
        quint16 port = 0;
    };

    void run();
    void sendNextTextReply();

    platform::Network &m_network;
    const Log &m_log;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_progress;
    std::deque<Job> m_jobs;
    quint64 m_queued = 0;       // jobs taken in so far
    quint64 m_finished = 0;     // jobs done or dropped
    quint64 m_datagramsOut = 0;
    bool m_stop = false;
    std::thread m_thread;

    std::deque<TextReply> m_textReplies;
    QTimer m_textTimer;
};

} // namespace nct
