#pragma once
#include <QByteArray>
#include <QString>

namespace nct::platform {

// Sends one UDP datagram from a fresh socket; an empty host is the limited broadcast.
// Returns false and fills *error on any failure.
bool sendUdpDatagram(const QByteArray &data, const QString &host, quint16 port, QString *error);
// True when the host text names a loopback address (127.0.0.0/8, ::1, "localhost").
bool isLoopbackHost(const QString &host);

} // namespace nct::platform
