#pragma once
// The connection to the infrared server at 127.0.0.1:8765 (WinLIRC, or lircd started with
// --listen). That the server accepts the connection is what tells that it is there: a
// refused connection is reported nowhere and not tried again, nor is a lost one. Only
// listens: under --simulate it stays real.
//
// The stream is read line by line, so quick presses that arrive together are all seen
// and a line cut in two by the network is joined again. Presses are handed on one at a
// time from the event loop, never from inside the socket's read notice: a press whose
// handling opens a modal box lets the next presses through to the trigger gate, which
// drops them, instead of holding them back until the box closes.

#include "triggers/WinLircLine.h"

#include <QObject>
#include <QTcpSocket>

#include <deque>

namespace nct {

class Log;

class InfraredClient final : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 8765;
    // Presses read but not yet handed on; more are dropped with a log line.
    static constexpr size_t kMaxWaiting = 256;

    explicit InfraredClient(const Log &log, QObject *parent = nullptr);
    ~InfraredClient() override;

    // Connects unless connected or connecting already.
    void open();
    // Closes the connection; presses read but not yet handed on are dropped.
    void close();
    // The setting "WinLirc" applied: off closes the connection; on opens it when closed.
    void apply(bool on);
    // Connected or connecting.
    bool isOpen() const;

Q_SIGNALS:
    // The first signal of a button press, in the order the lines arrived.
    void pressed(const nct::WinLircPress &press);

private:
    void readLines();
    void handOnNext();
    void scheduleHandOn();
    void failed(QAbstractSocket::SocketError error);

    const Log &m_log;
    QTcpSocket m_socket;
    WinLircLineReader m_reader;
    std::deque<WinLircPress> m_waiting;
    bool m_handOnScheduled = false;
};

} // namespace nct
