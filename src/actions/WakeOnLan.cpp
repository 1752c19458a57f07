/*
 * Builds a wake-on-LAN datagram from a MAC text and sends it through the platform's network.
 * wakeOnLanDatagram can be used alone; sendWakeOnLan builds the datagram first and sends only when
 * the text was long enough.
 */
#include "actions/WakeOnLan.h"

#include "util/TextRoutines.h"

#include <algorithm>

#include <QThread>

namespace nct {

namespace {
constexpr int kMacChars = 12;
constexpr int kMacBytes = 6;
constexpr int kMacRepeats = 16;
constexpr int kSends = 2;
constexpr unsigned long kPauseMs = 10;

// A character that is no hexadecimal digit counts as 0.
int hexNibble(QChar c)
{
    return std::max(0, hexDigitValue(c));
}
} // namespace

std::optional<QByteArray> wakeOnLanDatagram(const QString &mac)
{
    if (mac.size() < kMacChars)
        return std::nullopt;
    QByteArray address(kMacBytes, '\0');
    for (int i = 0; i < kMacBytes; ++i)
        address[i] = char((hexNibble(mac.at(2 * i)) << 4) | hexNibble(mac.at(2 * i + 1)));

    QByteArray datagram;
    datagram.reserve(kWakeOnLanDatagramSize);
    datagram += address;                                   // 0: the target
    datagram += '\0';                                      // 6
    datagram += char(kWakeOnLanDatagramSize);              // 7: the datagram's length
    datagram += QByteArray(6, char(0xFF));                 // 8: synchronisation stream
    for (int i = 0; i < kMacRepeats; ++i)                  // 14: the target 16 times
        datagram += address;
    datagram += QByteArray(6, '\0');                       // 110: the password field, unused
    // 6 + 1 + 1 + 6 + 16 × 6 + 6 = 116, which also fits the one-byte length field.
    Q_ASSERT(datagram.size() == kWakeOnLanDatagramSize);
    return datagram;
}

bool sendWakeOnLan(platform::Network &net, const QString &mac, const QString &address, quint16 port)
{
    const auto datagram = wakeOnLanDatagram(mac);
    if (!datagram)
        return false;
    const QString host = address.trimmed();
    for (int i = 0; i < kSends; ++i) {
        if (i > 0)
            QThread::msleep(kPauseMs);
        // The first failed send ends the loop, so no second copy is sent after an error.
        if (!net.sendDatagram(*datagram, host, port))
            return false;
    }
    return true;
}

} // namespace nct
