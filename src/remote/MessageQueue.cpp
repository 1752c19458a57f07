#include "remote/MessageQueue.h"

#include <QDeadlineTimer>

#include <utility>

namespace nct {

TNCTMessageQueue::TNCTMessageQueue(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDeadlineTimer::current(Qt::PreciseTimer).deadline(); };
}

bool TNCTMessageQueue::isDecimal(QStringView id)
{
    if (id.startsWith(QLatin1Char('-')))
        id = id.mid(1);
    if (id.isEmpty())
        return false;
    for (const QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Held ids are ASCII digits and "-", so "/" between them keeps the pair unambiguous; an id
// too long for its field is cut where the field would cut it.
QByteArray TNCTMessageQueue::keyOf(const QString &id1, const QString &id2)
{
    return QStringView(id1).left(kMaxIdLength).toLatin1() + '/' + QStringView(id2).left(kMaxIdLength).toLatin1();
}

bool TNCTMessageQueue::Find(const QString &id1, const QString &id2)
{
    Purge();
    const QStringView a = QStringView(id1).left(kMaxIdLength);
    const QStringView b = QStringView(id2).left(kMaxIdLength);
    if (!isDecimal(a) || !isDecimal(b))
        return false;   // never held
    return m_newest.contains(keyOf(id1, id2));
}

void TNCTMessageQueue::Add(const QString &id1, const QString &id2)
{
    if (!isDecimal(QStringView(id1).left(kMaxIdLength)) || !isDecimal(QStringView(id2).left(kMaxIdLength)))
        return;
    if (count() >= kMaxEntries)
        dropOldest();
    const QByteArray key = keyOf(id1, id2);
    const quint64 serial = m_nextSerial++;
    m_order.push_back({key, m_clock(), serial});
    m_newest.insert(key, serial);
}

void TNCTMessageQueue::dropOldest()
{
    const Entry &oldest = m_order.front();
    const auto it = m_newest.find(oldest.key);
    // A younger entry with the same ids keeps the pair held.
    if (it != m_newest.end() && *it == oldest.serial)
        m_newest.erase(it);
    m_order.pop_front();
}

void TNCTMessageQueue::Purge()
{
    const qint64 now = m_clock();
    while (!m_order.empty() && now - m_order.front().receivedAt >= kHoldMs)
        dropOldest();
}

void TNCTMessageQueue::Clear()
{
    m_order.clear();
    m_newest.clear();
}

} // namespace nct
