#pragma once
// The countdown of one task: a single-shot timer named "NoW" + id ("PNoW" + id while the
// task is inactive) whose tag is the id. It waits in steps when the wait is longer than
// a QTimer can hold, and still fires on time.

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

namespace nct {

class TaskTimer final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLongestStepMs = 0x7FFFFFFF;

    // `longestStepMs`: the longest single wait; tests shorten it to see the steps.
    TaskTimer(int id, bool active, QObject *parent = nullptr, qint64 longestStepMs = kLongestStepMs);

    int tag() const { return m_id; }
    bool isInactiveName() const { return objectName().startsWith(QLatin1Char('P')); }
    // Keeps the name's "P" in line with the task's active flag; true when it changed.
    bool setActiveName(bool active);

    // Arms the countdown; 0 fires at the next turn of the event loop.
    void start(quint32 intervalMs);
    void stop();
    bool isActive() const { return m_running; }
    quint32 interval() const { return m_interval; }
    qint64 remainingMs() const;

Q_SIGNALS:
    void fired(nct::TaskTimer *timer);

private:
    void step();

    int m_id;
    qint64 m_longestStepMs;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    quint32 m_interval = 0;
    bool m_running = false;
};

} // namespace nct
