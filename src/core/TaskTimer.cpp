/*
 * Runs one task's countdown, either on its own Qt timer or inside a TimerQueue that holds its
 * deadline. start fixes a deadline; without a queue, each step that ends early re-arms for the
 * time left until the deadline passes. expire clears m_running before calling the fired function
 * and emitting fired, so a repeated call does nothing.
 */
#include "core/TaskTimer.h"

#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

namespace nct {

// The step length is clamped to 1..kLongestStepMs so that startTimer's int argument can always
// hold it.
TaskTimer::TaskTimer(int id, bool active, QObject *parent, qint64 longestStepMs)
    : QObject(parent), m_id(id), m_longestStepMs(std::clamp<qint64>(longestStepMs, 1, kLongestStepMs)),
      m_inactive(!active)
{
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

QString TaskTimer::name() const
{
    return (m_inactive ? QStringLiteral("PNoW") : QStringLiteral("NoW")) + QString::number(m_id);
}

bool TaskTimer::setActiveName(bool active)
{
    // The name is already in line when active differs from m_inactive, for example an active task
    // that is not inactive.
    if (active != m_inactive)
        return false;
    m_inactive = !active;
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
    // A queued countdown is also taken out of the queue's heap.
    if (m_queuePosition >= 0)
        m_queue->remove(m_queuePosition);
}

void TaskTimer::stopInQueue()
{
    m_queuePosition = -1;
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
    // The deadline is fixed at start, so both the steps and the queue order measure against it.
    m_deadline = QDeadlineTimer(static_cast<qint64>(intervalMs), Qt::PreciseTimer);
    if (m_queue) {
        killStep();
        m_queue->add(this, m_deadline.deadlineNSecs());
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
    // A step that ended early re-arms for what is left, capped at the longest step.
    if (left > 0) {
        startStep(left);
        return;
    }
    expire();
}

void TaskTimer::expire()
{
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
