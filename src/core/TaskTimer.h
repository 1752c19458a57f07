#pragma once
// The countdown of one task: a single-shot precise timer named "NoW" + id ("PNoW" + id
// while the task is inactive) whose tag is the id. It waits in steps when the
// wait is longer than a Qt timer can hold, and still fires on time. A timer of a task list
// counts down in the list's TimerQueue, which arms only the earliest with the event loop.

#include "core/TimerQueue.h"

#include <QDeadlineTimer>
#include <QObject>

#include <functional>

namespace nct {

class TaskTimer final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLongestStepMs = 0x7FFFFFFF;
    using FiredFunction = std::function<void(TaskTimer *)>;

    // `longestStepMs`: the longest single wait; tests shorten it to see the steps.
    TaskTimer(int id, bool active, QObject *parent = nullptr, qint64 longestStepMs = kLongestStepMs);
    // A countdown kept in `queue` (which must outlive its countdowns or detach them).
    TaskTimer(int id, bool active, TimerQueue *queue, QObject *parent = nullptr);
    ~TaskTimer() override;

    int tag() const { return m_id; }
    // "NoW" + id, or "PNoW" + id while the task is inactive. Made when asked: a list of
    // thousands of tasks keeps no name strings.
    QString name() const;
    bool isInactiveName() const { return m_inactive; }
    // Keeps the name's "P" in line with the task's active flag; true when it changed.
    bool setActiveName(bool active);
    // Called when the countdown ends, before `fired` is emitted; cheaper than a
    // connection when there are thousands of timers.
    void setFiredFunction(FiredFunction f) { m_onFired = std::move(f); }

    // Arms the countdown; 0 fires at the next turn of the event loop.
    void start(quint32 intervalMs);
    void stop();
    bool isActive() const { return m_running; }
    quint32 interval() const { return m_interval; }
    qint64 remainingMs() const;

Q_SIGNALS:
    void fired(nct::TaskTimer *timer);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    friend class TimerQueue;
    void startStep(qint64 ms);
    void killStep();
    // The countdown ended (called by the queue, or by the own step timer).
    void expire();
    void detachFromQueue();
    void stopInQueue();   // the queue empties itself

    int m_id;
    qint64 m_longestStepMs;
    int m_timerId = 0;
    QDeadlineTimer m_deadline;
    quint32 m_interval = 0;
    bool m_running = false;
    FiredFunction m_onFired;
    bool m_inactive = false;
    TimerQueue *m_queue = nullptr;
    int m_queuePosition = -1;   // the countdown's place in the queue's heap; -1 when not there
};

} // namespace nct
