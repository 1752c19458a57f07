#include "core/TimerQueue.h"

#include "core/TaskTimer.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

namespace nct {

TimerQueue::TimerQueue(QObject *parent, qint64 longestStepMs)
    : QObject(parent), m_longestStepMs(std::clamp<qint64>(longestStepMs, 1, 0x7FFFFFFF))
{
}

TimerQueue::~TimerQueue()
{
    // Timers that outlive the queue count down no more.
    for (const Entry &e : m_queue)
        e.timer->detachFromQueue();
}

void TimerQueue::clear()
{
    for (const Entry &e : m_queue)
        e.timer->stopInQueue();
    m_queue.clear();
    arm();
}

TimerQueue::Queue::iterator TimerQueue::add(TaskTimer *timer, qint64 deadline)
{
    const auto entry = m_queue.insert({deadline, m_order++, timer}).first;
    if (entry == m_queue.begin())
        arm();
    return entry;
}

void TimerQueue::remove(Queue::iterator entry)
{
    const bool first = entry == m_queue.begin();
    m_queue.erase(entry);
    if (first)
        arm();
}

void TimerQueue::arm()
{
    if (m_queue.empty()) {
        if (m_timerId != 0)
            killTimer(std::exchange(m_timerId, 0));
        return;
    }
    const qint64 deadline = m_queue.begin()->deadline;
    if (m_timerId != 0 && m_armedFor == deadline)
        return;
    if (m_timerId != 0)
        killTimer(std::exchange(m_timerId, 0));
    const qint64 leftNs = deadline - QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    const qint64 leftMs = leftNs <= 0 ? 0 : (leftNs + 999'999) / 1'000'000;
    m_armedFor = deadline;
    m_timerId = startTimer(static_cast<int>(std::min(leftMs, m_longestStepMs)), Qt::PreciseTimer);
}

void TimerQueue::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    killTimer(std::exchange(m_timerId, 0));
    // Every countdown that had ended when this pass began fires, in deadline order; one
    // started during the pass waits for the next turn of the event loop.
    const qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    const quint64 startedBefore = m_order;
    const QPointer<TimerQueue> alive(this);
    while (alive && !m_queue.empty()) {
        const Entry first = *m_queue.begin();
        if (first.deadline > now || first.order >= startedBefore)
            break;
        m_queue.erase(m_queue.begin());
        first.timer->expire();
    }
    if (alive)
        arm();
}

} // namespace nct
