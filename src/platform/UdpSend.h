#pragma once
#include "platform/Platform.h"

#include <QByteArray>
#include <QString>

class QUdpSocket;

namespace nct::platform {

// Sends one UDP datagram from a fresh socket; an empty host is the limited broadcast.
// Returns false and fills *error on any failure.
bool sendUdpDatagram(const QByteArray &data, const QString &host, quint16 port, QString *error);
// True when the host text names a loopback address (127.0.0.0/8, ::1, "localhost").
bool isLoopbackHost(const QString &host);

// A DatagramChannel over one QUdpSocket, opened on first use on the calling thread.
class UdpChannel final : public DatagramChannel {
public:
    UdpChannel();
    ~UdpChannel() override;
    bool send(const QByteArray &data, const QString &address, quint16 port, QString *error) override;

private:
    std::unique_ptr<QUdpSocket> m_socket;
};

} // namespace nct::platform
