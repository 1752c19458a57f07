#pragma once
// The wake-on-LAN sender: a 116-byte magic-packet datagram built from a MAC text and
// sent twice through the platform's network concern.

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nct {

// Size of the wake-up datagram in bytes.
inline constexpr qsizetype kWakeOnLanDatagramSize = 116;

// The datagram for the first 12 characters of `mac` (a non-hex character counts as 0); nullopt for fewer than 12.
std::optional<QByteArray> wakeOnLanDatagram(const QString &mac);
// Sends the datagram twice, 10 ms apart, to the trimmed `address` (empty: broadcast); false on a short MAC or any send error.
bool sendWakeOnLan(platform::Network &net, const QString &mac, const QString &address, quint16 port);

} // namespace nct
