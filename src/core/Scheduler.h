#pragma once
// The scheduler tick (a task's timer fired: perform, report, re-arm or remove) and the
// half-second monitor tick (remaining times, the warning, the update check's ticks, the
// 49-day restart), and what a change of the wall clock or a resume does to the list.

#include <QObject>
#include <QRecursiveMutex>
#include <QTimer>

#include <functional>

namespace nct {

struct Services;
struct Task;

class Scheduler final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMonitorIntervalMs = 500;
    static constexpr int kRestartTicks = 8467199;        // 49 days of half-seconds
    static constexpr int kHorizonCheckTicks = 7200;      // once an hour

    explicit Scheduler(Services &services, QObject *parent = nullptr);

    // Starts the monitor tick and connects the task timers.
    void start();
    void stop();
    QTimer &monitorTimer() { return m_monitor; }
    int tickCount() const { return m_ticks; }

    // Tells whether a warning window is open (the window keeps it).
    void setWarningOpenFunction(std::function<bool()> f) { m_warningOpen = std::move(f); }

    // The scheduler tick for the task whose timer fired.
    void onTimerFired(int id);
    // One run of the monitor tick's duties.
    void monitorTick();
    // The wall clock was set: the list is read again from the task list file.
    void reloadAfterClockChange();
    // The computer woke up: every timer counts again from its task's due time.
    void rearmAfterResume();

Q_SIGNALS:
    // The first duties of the monitor tick: the network listener, the idle check, the
    // about box. Connected by the parts that own them.
    void monitorDuties();
    // The warning window should open for this task, due in `remainingMs`.
    void warningDue(int id, quint32 remainingMs);
    void updateCheckDownloadDue();
    void updateCheckResultDue();
    void restartDue();

private:
    void rearmOrRemove(int id, qint64 dueAtMs);
    void reportSuccess(const Task &task);
    void reportFailure(const Task &task);
    void remainingPass();
    void checkHorizon();

    Services &m_s;
    QTimer m_monitor;
    QRecursiveMutex m_lock;
    std::function<bool()> m_warningOpen;
    int m_ticks = 0;
};

} // namespace nct
