#pragma once
// Every "now" of the engine comes from one clock object, so that tests can set it.

#include <QDateTime>

namespace nct::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;   // local time
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is set or advanced.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime at = QDateTime::currentDateTime()) : m_now(std::move(at)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &at) { m_now = at; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace nct::platform
