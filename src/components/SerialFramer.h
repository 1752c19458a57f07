#pragma once
// Cuts the bytes of a serial line into messages. A message ends at CR or LF, or after a
// pause (the port's Delay) with nothing new; empty messages are none. A message that
// grows past kMaxMessage bytes without an end is dropped, and so is the rest of it up to
// its end, so that its tail is never taken for a message of its own.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace nct {

class SerialFramer {
public:
    static constexpr qsizetype kMaxMessage = 4096;

    // The messages that `bytes` ended, in order.
    QList<QByteArray> feed(QByteArrayView bytes);
    // The line was quiet for the pause: the unended rest, if any, is a message.
    QByteArray quiet();
    // An unended message is waiting, or an overlong one is being dropped (a pause ends both).
    bool hasPending() const { return !m_pending.isEmpty() || m_discarding; }
    // Overlong messages dropped since the last call.
    int takeDropped();

private:
    QByteArray m_pending;
    bool m_discarding = false;
    int m_dropped = 0;
};

} // namespace nct
