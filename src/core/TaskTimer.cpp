#include "core/TaskTimer.h"

#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

namespace nct {

TaskTimer::TaskTimer(int id, bool active, QObject *parent, qint64 longestStepMs)
    : QObject(parent), m_id(id), m_longestStepMs(std::clamp<qint64>(longestStepMs, 1, kLongestStepMs))
{
    setObjectName((active ? QStringLiteral("NoW") : QStringLiteral("PNoW")) + QString::number(id));
}

TaskTimer::TaskTimer(int id, bool active, TimerQueue *queue, QObject *parent)
    : TaskTimer(id, active, parent)
{
    m_queue = queue;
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
    if (m_queued) {
        m_queued = false;
        m_queue->remove(m_entry);
    }
}

void TaskTimer::stopInQueue()
{
    m_queued = false;
    m_running = false;
}

void TaskTimer::detachFromQueue()
{
    stopInQueue();
    m_queue = nullptr;
}

void TaskTimer::start(quint32 intervalMs)
{
    m_interval = intervalMs;
    m_running = true;
    m_deadline = QDeadlineTimer(static_cast<qint64>(intervalMs), Qt::PreciseTimer);
    if (m_queue) {
        killStep();
        m_entry = m_queue->add(this, m_deadline.deadlineNSecs());
        m_queued = true;
        return;
    }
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
    expire();
}

void TaskTimer::expire()
{
    m_queued = false;   // the queue has taken the entry out
    if (!m_running)
        return;
    m_running = false;
    const QPointer<TaskTimer> alive(this);   // what it sets off may free the timer
    if (m_onFired)
        m_onFired(this);
    if (alive)
        Q_EMIT fired(this);
}

} // namespace nct
