#pragma once
// Every "now" of the engine comes from one clock object, so that tests can set it.

#include <QDateTime>

namespace nct::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;   // local time
    // The same instant in ms since the epoch, without asking for the local time zone.
    virtual qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

// A clock that stands still until it is set or advanced.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime at = QDateTime::currentDateTime()) { set(at); }
    QDateTime now() const override { return m_now; }
    qint64 nowMs() const override { return m_nowMs; }
    void set(const QDateTime &at)
    {
        m_now = at;
        m_nowMs = at.toMSecsSinceEpoch();
    }
    void advanceMs(qint64 ms) { set(m_now.addMSecs(ms)); }

private:
    QDateTime m_now;
    qint64 m_nowMs = 0;
};

} // namespace nct::platform
