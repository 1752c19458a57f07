#include "core/TimerQueue.h"

#include "core/TaskTimer.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <thread>

namespace nct {

TimerQueue::TimerQueue(QObject *parent, qint64 longestStepMs)
    : QObject(parent), m_longestStepMs(std::clamp<qint64>(longestStepMs, 1, 0x7FFFFFFF))
{
}

TimerQueue::~TimerQueue()
{
    // Timers that outlive the queue count down no more.
    for (const Entry &e : m_heap)
        e.timer->detachFromQueue();
}

void TimerQueue::clear()
{
    for (const Entry &e : m_heap)
        e.timer->stopInQueue();
    m_heap.clear();
    arm();
}

void TimerQueue::place(int position, const Entry &entry)
{
    m_heap[size_t(position)] = entry;
    entry.timer->m_queuePosition = position;
}

void TimerQueue::siftUp(int position, const Entry &entry)
{
    while (position > 0) {
        const int parent = (position - 1) / 2;
        if (!(entry < m_heap[size_t(parent)]))
            break;
        place(position, m_heap[size_t(parent)]);
        position = parent;
    }
    place(position, entry);
}

void TimerQueue::siftDown(int position, const Entry &entry)
{
    const int count = size();
    for (;;) {
        int child = 2 * position + 1;
        if (child >= count)
            break;
        if (child + 1 < count && m_heap[size_t(child + 1)] < m_heap[size_t(child)])
            ++child;
        if (!(m_heap[size_t(child)] < entry))
            break;
        place(position, m_heap[size_t(child)]);
        position = child;
    }
    place(position, entry);
}

void TimerQueue::add(TaskTimer *timer, qint64 deadline)
{
    const Entry entry{deadline, m_order++, timer};
    m_heap.push_back(entry);
    siftUp(size() - 1, entry);
    if (timer->m_queuePosition == 0)
        arm();
}

TimerQueue::Entry TimerQueue::takeAt(int position)
{
    const Entry taken = m_heap[size_t(position)];
    taken.timer->m_queuePosition = -1;
    const Entry last = m_heap.back();
    m_heap.pop_back();
    if (position < size()) {
        // The last entry fills the hole and moves to where it belongs.
        if (position > 0 && last < m_heap[size_t((position - 1) / 2)])
            siftUp(position, last);
        else
            siftDown(position, last);
    }
    return taken;
}

void TimerQueue::remove(int position)
{
    takeAt(position);
    if (position == 0)
        arm();
}

void TimerQueue::arm()
{
    if (m_heap.empty()) {
        if (m_timerId != 0)
            killTimer(std::exchange(m_timerId, 0));
        return;
    }
    const qint64 deadline = m_heap.front().deadline;
    if (m_timerId != 0 && m_armedFor == deadline)
        return;
    if (m_timerId != 0)
        killTimer(std::exchange(m_timerId, 0));
    // The event loop counts whole milliseconds and wakes no earlier than asked: asked for
    // the whole milliseconds left, it wakes at most one millisecond short of the
    // deadline, and the rest is slept when it wakes (timerEvent).
    const qint64 leftNs = deadline - QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    const qint64 leftMs = leftNs <= 0 ? 0 : leftNs / 1'000'000;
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
    qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    if (!m_heap.empty() && m_heap.front().deadline > now && m_heap.front().deadline - now < 1'000'000) {
        // Woken within the last millisecond before the deadline: the rest is slept, so
        // that a task runs at its moment rather than up to a millisecond after it.
        std::this_thread::sleep_for(std::chrono::nanoseconds(m_heap.front().deadline - now));
        now = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    }
    // Every countdown that had ended when this pass began fires, in deadline order; one
    // started during the pass waits for the next turn of the event loop.
    const quint64 startedBefore = m_order;
    const QPointer<TimerQueue> alive(this);
    while (alive && !m_heap.empty()) {
        const Entry &first = m_heap.front();
        if (first.deadline > now || first.order >= startedBefore)
            break;
        takeAt(0).timer->expire();
    }
    if (alive)
        arm();
}

} // namespace nct
