#include "core/TaskTimer.h"

#include <QTimerEvent>

#include <algorithm>

namespace nct {

TaskTimer::TaskTimer(int id, bool active, QObject *parent, qint64 longestStepMs)
    : QObject(parent), m_id(id), m_longestStepMs(std::clamp<qint64>(longestStepMs, 1, kLongestStepMs))
{
    setObjectName((active ? QStringLiteral("NoW") : QStringLiteral("PNoW")) + QString::number(id));
}

TaskTimer::~TaskTimer()
{
    killStep();
}

bool TaskTimer::setActiveName(bool active)
{
    if (active == !isInactiveName())
        return false;
    const QString base = QStringLiteral("NoW") + QString::number(m_id);
    setObjectName(active ? base : QLatin1Char('P') + base);
    return true;
}

void TaskTimer::startStep(qint64 ms)
{
    killStep();
    m_timerId = startTimer(static_cast<int>(std::min(ms, m_longestStepMs)), Qt::PreciseTimer);
}

void TaskTimer::killStep()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void TaskTimer::start(quint32 intervalMs)
{
    m_interval = intervalMs;
    m_running = true;
    m_deadline = QDeadlineTimer(static_cast<qint64>(intervalMs), Qt::PreciseTimer);
    startStep(intervalMs);
}

void TaskTimer::stop()
{
    m_running = false;
    killStep();
}

qint64 TaskTimer::remainingMs() const
{
    return m_running ? m_deadline.remainingTime() : -1;
}

void TaskTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    killStep();
    if (!m_running)
        return;
    // A long wait goes in steps; each step ends either at the deadline or short of it.
    const qint64 left = m_deadline.remainingTime();
    if (left > 0) {
        startStep(left);
        return;
    }
    m_running = false;
    if (m_onFired)
        m_onFired(this);
    Q_EMIT fired(this);
}

} // namespace nct
