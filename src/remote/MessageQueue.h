#pragma once
// The duplicate filter of received record-format messages: a sender sends each message
// several times with the same two ids, and the receiver acts on the first copy only.
//
// An entry is the pair of ids and the time it was taken in, nothing of the message. It is
// held for 0.2 days; the filter holds at most kMaxEntries, dropping the oldest beyond.
// Every operation takes constant time: a hash of the id pairs for lookups, a queue in
// order of arrival for purging.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>

namespace nct {

class TNCTMessageQueue {
public:
    // Milliseconds of a clock that never goes back.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kHoldMs = 17'280'000;   // 0.2 days
    static constexpr qsizetype kMaxEntries = 65536;
    static constexpr qsizetype kMaxIdLength = 255;   // ids are string[255]

    // Without a clock the filter uses the system's monotonic clock.
    explicit TNCTMessageQueue(Clock clock = {});

    // Whether a message with these ids was taken in within the hold time (purges first).
    bool Find(const QString &id1, const QString &id2);
    // Takes the ids in when both are decimal integers (digits, optionally after one
    // leading "-"); otherwise nothing is held.
    void Add(const QString &id1, const QString &id2);
    // Drops the entries taken in kHoldMs or longer ago.
    void Purge();
    void Clear();
    qsizetype count() const { return qsizetype(m_order.size()); }

private:
    struct Entry {
        QByteArray key;
        qint64 receivedAt;
        quint64 serial;
    };
    static bool isDecimal(QStringView id);
    static QByteArray keyOf(const QString &id1, const QString &id2);
    void dropOldest();

    Clock m_clock;
    std::deque<Entry> m_order;          // oldest first
    QHash<QByteArray, quint64> m_newest; // id pair -> serial of its newest entry
    quint64 m_nextSerial = 0;
};

} // namespace nct
