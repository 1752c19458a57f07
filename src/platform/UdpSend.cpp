/*
 * Sends UDP datagrams in two ways. sendUdpDatagram resolves a host name or address text and writes
 * from a socket made for that one call, while UdpChannel accepts only an IPv4 literal and reuses
 * one socket it creates on the first send. isLoopbackHost tests host text without any name lookup.
 */
#include "platform/UdpSend.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QUdpSocket>

namespace nct::platform {

namespace {
QHostAddress resolve(const QString &host)
{
    const QString h = host.trimmed();
    // Empty or blank host text means the limited broadcast address, 255.255.255.255.
    if (h.isEmpty())
        return QHostAddress(QHostAddress::Broadcast);
    QHostAddress address;
    // Address text is taken as is, IPv6 included; only names go to the resolver.
    if (address.setAddress(h))
        return address;
    // A blocking lookup on the calling thread.
    const QHostInfo info = QHostInfo::fromName(h);
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    // Falls back to the first non-IPv4 address; with no addresses at all the result is null, which
    // the caller reports as an unknown host.
    return info.addresses().isEmpty() ? QHostAddress() : info.addresses().first();
}
} // namespace

bool isLoopbackHost(const QString &host)
{
    const QString h = host.trimmed();
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(h) && address.isLoopback();
}

bool sendUdpDatagram(const QByteArray &data, const QString &host, quint16 port, QString *error)
{
    const QHostAddress address = resolve(host);
    if (address.isNull()) {
        if (error)
            *error = QStringLiteral("Unknown host ") + host;
        return false;
    }
    QUdpSocket socket;
    // Qt opens UDP sockets with SO_BROADCAST set, so the broadcast address works as is.
    const qint64 written = socket.writeDatagram(data, address, port);
    // Both a failed write (-1) and a short one count as failure.
    if (written != data.size()) {
        if (error)
            *error = socket.errorString();
        return false;
    }
    return true;
}

UdpChannel::UdpChannel() = default;
UdpChannel::~UdpChannel() = default;

bool UdpChannel::send(const QByteArray &data, const QString &address, quint16 port, QString *error)
{
    QHostAddress to;
    // Names and IPv6 addresses are refused here, unlike in sendUdpDatagram.
    if (!to.setAddress(address.trimmed()) || to.protocol() != QAbstractSocket::IPv4Protocol) {
        if (error)
            *error = QStringLiteral("Invalid address \"") + address + QLatin1Char('"');
        return false;
    }
    if (!m_socket)
        m_socket = std::make_unique<QUdpSocket>();
    if (m_socket->writeDatagram(data, to, port) != data.size()) {
        if (error)
            *error = m_socket->errorString();
        return false;
    }
    return true;
}

} // namespace nct::platform
