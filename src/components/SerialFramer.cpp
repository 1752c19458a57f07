/*
 * Splits bytes at CR or LF and carries an unended piece across feed calls in m_pending.
 * m_discarding marks an overlong message whose rest is thrown away up to the next line end or
 * pause.
 */
#include "components/SerialFramer.h"

namespace nct {

QList<QByteArray> SerialFramer::feed(QByteArrayView bytes)
{
    QList<QByteArray> messages;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = from;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArrayView piece = bytes.sliced(from, end - from);
        if (!m_discarding) {
            // For example, 4000 pending bytes plus a 100-byte piece exceed 4096, so both are
            // thrown away and the message counts once as dropped.
            if (m_pending.size() + piece.size() > kMaxMessage) {
                m_pending.clear();
                m_discarding = true;
                ++m_dropped;
            } else {
                m_pending.append(piece);
            }
        }
        // The rest of the bytes has no line end, so the piece waits for more bytes or a pause.
        if (end == bytes.size())
            break;
        // A line end: the message is complete (or the dropped one is over).
        if (!m_discarding && !m_pending.isEmpty())
            messages.append(m_pending);
        m_pending.clear();
        m_discarding = false;
        from = end + 1;
    }
    return messages;
}

QByteArray SerialFramer::quiet()
{
    QByteArray message;
    if (!m_discarding)
        message = m_pending;
    m_pending.clear();
    m_discarding = false;
    return message;
}

int SerialFramer::takeDropped()
{
    const int n = m_dropped;
    m_dropped = 0;
    return n;
}

} // namespace nct
