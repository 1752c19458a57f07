#pragma once
// The scheduler tick (a task's timer fired: perform, report, re-arm or remove) and the
// half-second monitor tick (remaining times, the warning, the update check's ticks, the
// 49-day restart), and what a change of the wall clock or a resume does to the list.
//
// The monitor tick runs only while something needs it: a view that shows the Remaining
// column or another live figure, an open warning, or a duty less than a tick away.
// Otherwise one precise timer waits for the earliest duty (a warning's moment, a passed
// "Turn On", the update check's ticks, the hourly check, the 49-day restart), and the
// ticks that passed meanwhile are counted when it wakes.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QTimer>

#include <vector>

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
    // The precise timer that waits for the next duty while the monitor tick rests.
    const QTimer &dutyTimer() const { return m_duty; }
    int tickCount() const { return m_ticks; }

    // `owner` needs the half-second tick (it shows remaining times or live figures) while
    // `on`; its end withdraws the wish.
    void wantTicks(QObject *owner, bool on = true);
    // Decides again between the monitor tick and the wait for the next duty. Called
    // whenever due times, the settings or the wishes change.
    void plan();
    // Milliseconds from now to the next duty; -1 when none is known.
    qint64 msToNextDuty() const;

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
    void dutyTimeout();
    void catchUpTicks(int lag);
    // Ticks that would have passed since start had the tick run all the time.
    int elapsedTicks() const;

    Services &m_s;
    QTimer m_monitor;
    QTimer m_duty;
    QElapsedTimer m_since;
    QRecursiveMutex m_lock;
    std::function<bool()> m_warningOpen;
    std::vector<QPointer<QObject>> m_tickOwners;
    int m_ticks = 0;
    bool m_started = false;
    bool m_inTick = false;
};

} // namespace nct
