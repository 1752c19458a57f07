#pragma once
// Many countdowns behind one event-loop timer. Each TaskTimer that belongs to a queue
// keeps its deadline here, and only the earliest deadline is armed with the event loop:
// with thousands of tasks the loop holds one timer, and a start or stop costs O(log n)
// instead of an insertion into the loop's sorted timer list.

#include <QObject>

#include <set>

namespace nct {

class TaskTimer;

class TimerQueue final : public QObject {
    Q_OBJECT
public:
    // `longestStepMs`: the longest single wait of the event-loop timer; tests shorten it.
    explicit TimerQueue(QObject *parent = nullptr, qint64 longestStepMs = 0x7FFFFFFF);
    ~TimerQueue() override;

    int size() const { return static_cast<int>(m_queue.size()); }
    // Stops every countdown at once (the list is cleared): no re-arming per timer.
    void clear();
    // The deadline (steady clock, ns) the event-loop timer waits for; -1 when idle.
    qint64 armedDeadline() const { return m_timerId != 0 ? m_armedFor : -1; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    friend class TaskTimer;
    struct Entry {
        qint64 deadline;   // steady clock, ns
        quint64 order;     // equal deadlines fire in the order they were started
        TaskTimer *timer;
        bool operator<(const Entry &other) const
        {
            return deadline != other.deadline ? deadline < other.deadline : order < other.order;
        }
    };
    using Queue = std::set<Entry>;

    // Called by TaskTimer: (re)places its countdown, or takes it out.
    Queue::iterator add(TaskTimer *timer, qint64 deadline);
    void remove(Queue::iterator entry);
    Queue::iterator none() { return m_queue.end(); }
    void arm();

    Queue m_queue;
    quint64 m_order = 0;
    qint64 m_longestStepMs;
    int m_timerId = 0;
    qint64 m_armedFor = 0;
};

} // namespace nct
