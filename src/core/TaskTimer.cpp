#include "core/TaskTimer.h"

#include <algorithm>

namespace nct {

TaskTimer::TaskTimer(int id, bool active, QObject *parent, qint64 longestStepMs)
    : QObject(parent), m_id(id), m_longestStepMs(std::clamp<qint64>(longestStepMs, 1, kLongestStepMs))
{
    setObjectName((active ? QStringLiteral("NoW") : QStringLiteral("PNoW")) + QString::number(id));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TaskTimer::step);
}

bool TaskTimer::setActiveName(bool active)
{
    if (active == !isInactiveName())
        return false;
    const QString base = QStringLiteral("NoW") + QString::number(m_id);
    setObjectName(active ? base : QLatin1Char('P') + base);
    return true;
}

void TaskTimer::start(quint32 intervalMs)
{
    m_interval = intervalMs;
    m_running = true;
    m_deadline = QDeadlineTimer(static_cast<qint64>(intervalMs), Qt::PreciseTimer);
    m_timer.start(static_cast<int>(std::min<qint64>(intervalMs, m_longestStepMs)));
}

void TaskTimer::stop()
{
    m_running = false;
    m_timer.stop();
}

qint64 TaskTimer::remainingMs() const
{
    return m_running ? m_deadline.remainingTime() : -1;
}

void TaskTimer::step()
{
    if (!m_running)
        return;
    // A long wait goes in steps; each step ends either at the deadline or short of it.
    const qint64 left = m_deadline.remainingTime();
    if (left > 0) {
        m_timer.start(static_cast<int>(std::min(left, m_longestStepMs)));
        return;
    }
    m_running = false;
    Q_EMIT fired(this);
}

} // namespace nct
