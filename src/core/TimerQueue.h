#pragma once
// Many countdowns behind one event-loop timer. Each TaskTimer that belongs to a queue
// keeps its deadline here, and only the earliest deadline is armed with the event loop:
// with thousands of tasks the loop holds one timer, and a start or stop costs O(log n)
// (a binary heap whose entries tell their timers where they stand) instead of an
// insertion into the loop's sorted timer list.

#include <QObject>

#include <vector>

namespace nct {

class TaskTimer;

class TimerQueue final : public QObject {
    Q_OBJECT
public:
    // `longestStepMs`: the longest single wait of the event-loop timer; tests shorten it.
    explicit TimerQueue(QObject *parent = nullptr, qint64 longestStepMs = 0x7FFFFFFF);
    ~TimerQueue() override;

    int size() const { return static_cast<int>(m_heap.size()); }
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

    // Called by TaskTimer: places its countdown, or takes it out (by its heap position).
    void add(TaskTimer *timer, qint64 deadline);
    void remove(int position);
    Entry takeAt(int position);
    void place(int position, const Entry &entry);
    void siftUp(int position, const Entry &entry);
    void siftDown(int position, const Entry &entry);
    void arm();

    std::vector<Entry> m_heap;   // m_heap[0] is the earliest
    quint64 m_order = 0;
    qint64 m_longestStepMs;
    int m_timerId = 0;
    qint64 m_armedFor = 0;
};

} // namespace nct
