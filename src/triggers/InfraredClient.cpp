#include "triggers/InfraredClient.h"

#include "util/Log.h"

#include <QHostAddress>
#include <QMetaObject>

namespace nct {

namespace {
const QString kComponent = QStringLiteral("Infrared remote:");
// What one read takes from the socket.
constexpr qint64 kChunk = 16 * 1024;
} // namespace

InfraredClient::InfraredClient(const Log &log, QObject *parent) : QObject(parent), m_log(log)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &InfraredClient::readLines);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &InfraredClient::failed);
}

InfraredClient::~InfraredClient()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

void InfraredClient::open()
{
    if (isOpen())
        return;
    m_reader = WinLircLineReader();
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), kPort);
}

void InfraredClient::close()
{
    m_socket.abort();
    m_reader = WinLircLineReader();
    m_waiting.clear();
}

void InfraredClient::apply(bool on)
{
    if (on)
        open();
    else
        close();
}

bool InfraredClient::isOpen() const
{
    return m_socket.state() != QAbstractSocket::UnconnectedState;
}

void InfraredClient::readLines()
{
    int overlong = 0;
    int dropped = 0;
    while (m_socket.bytesAvailable() > 0) {
        const QByteArray bytes = m_socket.read(kChunk);
        if (bytes.isEmpty())
            break;
        const WinLircLineReader::Output out = m_reader.feed(bytes);
        overlong += out.overlong;
        for (const QByteArray &line : out.lines) {
            std::optional<WinLircPress> press = winLircPressOf(line);
            if (!press)
                continue;   // a repeat signal, a reply of the server, anything else
            if (m_waiting.size() >= kMaxWaiting)
                ++dropped;
            else
                m_waiting.push_back(std::move(*press));
        }
    }
    for (int i = 0; i < overlong; ++i)
        m_log.write(kComponent + QStringLiteral(" a line of more than %1 bytes from the server was dropped")
                                     .arg(WinLircLineReader::kMaxLineLength));
    if (dropped > 0)
        m_log.write(kComponent + QStringLiteral(" %1 presses were dropped: too many arrived at once").arg(dropped));
    if (!m_waiting.empty())
        scheduleHandOn();
}

void InfraredClient::scheduleHandOn()
{
    if (m_handOnScheduled)
        return;
    m_handOnScheduled = true;
    QMetaObject::invokeMethod(this, &InfraredClient::handOnNext, Qt::QueuedConnection);
}

void InfraredClient::handOnNext()
{
    m_handOnScheduled = false;
    if (m_waiting.empty())
        return;
    const WinLircPress press = std::move(m_waiting.front());
    m_waiting.pop_front();
    // The next one is on its way before this one is handled: should this one open a
    // box, the next reaches the gate while the box is open.
    if (!m_waiting.empty())
        scheduleHandOn();
    Q_EMIT pressed(press);
}

void InfraredClient::failed(QAbstractSocket::SocketError error)
{
    // Refused: no server is there, which is not worth a line.
    if (error == QAbstractSocket::ConnectionRefusedError)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError)
        m_log.write(kComponent + QStringLiteral(" the server closed the connection"));
    else
        m_log.handled(kComponent, m_socket.errorString());
}

} // namespace nct
