#pragma once
// What the program does when the computer goes to sleep, wakes up, or runs low on
// battery. Before sleep the wake-up alarm is armed for the next active "Wake Up" or
// "Turn On" task and the servers hear "sdnpwd"; after a resume caused by that alarm the
// display is brought back, the wake-up song plays and the wake-up manager's programs
// start; after every resume the servers hear "sdnpwa". Standby and hibernation that the
// program itself asks for go through sleepNow(), so the alarm is armed first.

#include "core/SleepControl.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace nct {

struct Services;

class PowerEvents final : public QObject, public SleepControl {
    Q_OBJECT
public:
    // The wake-up alarm: none yet (program start), armed, none found at the last sleep,
    // or cleared by a resume.
    enum class Slot { Empty, Armed, Cleared };

    // A resume this close to the armed alarm's time was caused by the alarm.
    static constexpr qint64 kAlarmEarlyMs = 30'000;
    static constexpr qint64 kAlarmLateMs = 120'000;
    // After a resume by the alarm the computer is kept awake this long (or until the
    // next sleep), so that the due task can run.
    static constexpr int kKeepAwakeMs = 10 * 60'000;
    // Our own request to sleep is followed by the system's own announcement of it,
    // which is not handled a second time.
    static constexpr qint64 kOwnSleepEchoMs = 30'000;

    explicit PowerEvents(Services &services, QObject *parent = nullptr);
    ~PowerEvents() override;

    // The system's announcement: true before it sleeps, false after it resumed.
    void onPrepareForSleep(bool sleeping);
    // The battery reached its warning level.
    void onBatteryLow();

    // Standby or hibernation of our own: the sleep handling, then the platform's call.
    bool sleepNow(Sleep how) override;
    // "sdnpwa" to the servers, as at program start.
    void announceAwake();

    Slot slot() const { return m_slot; }
    // The time the armed alarm wakes the computer; invalid when none is armed.
    QDateTime wakeAlarm() const { return m_slot == Slot::Armed ? m_alarmAt : QDateTime(); }

Q_SIGNALS:
    // A resume was handled; `automatic`: it was caused by our wake-up alarm.
    void resumeHandled(bool automatic);

private:
    void sleepHandling(Sleep how);
    void armWakeAlarm();
    void cancelWakeAlarm();
    void resume();
    void automaticResume();
    void playWakeUpSong();
    void startWakeUpPrograms();
    void tellServers(bool awake);
    void keepAwakeFor(int ms);
    void releaseKeepAwake();
    // Runs one step; an error in it is logged and the next step runs.
    template <typename Step> void guarded(const char *what, Step &&step);

    Services &m_s;
    Slot m_slot = Slot::Empty;
    QDateTime m_alarmAt;
    QElapsedTimer m_ownSleep;
    bool m_ownSleepPending = false;
    bool m_keepingAwake = false;
    QTimer m_keepAwakeEnd;
};

} // namespace nct
