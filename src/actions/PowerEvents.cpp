/*
 * Handles the computer's sleep, resume and low-battery events, and sleeps the program asks for
 * itself through sleepNow(). Before any sleep, sleepHandling() logs it, ends keeping awake, arms
 * the wake-up alarm and sends the servers the asleep notice, each as a separate guarded step. On
 * resume, the time is compared with the armed alarm: a resume near it gets the full automatic
 * handling, and any other resume only clears the alarm. m_slot and m_alarmAt carry the alarm from
 * sleep to resume. m_ownSleep and m_ownSleepPending let the system's own announcement of a sleep
 * we requested be skipped.
 */
#include "actions/PowerEvents.h"

#include "core/DueTime.h"
#include "core/MessagePane.h"
#include "core/RemoteForwarder.h"
#include "core/Services.h"
#include "core/TaskList.h"
#include "core/TaskNames.h"
#include "managers/ManagedEntries.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"
#include "util/TextRoutines.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

namespace nct {

namespace {
// The awake notice is sent this long after a resume, from the event loop rather than inside
// resume() itself.
constexpr int kAwakeNoticeDelayMs = 50;
const QString kTitle = QStringLiteral("Nocturo");
} // namespace

PowerEvents::PowerEvents(Services &services, QObject *parent) : QObject(parent), m_s(services)
{
    // The single-shot timer ends a keep-awake period by calling releaseKeepAwake().
    m_keepAwakeEnd.setSingleShot(true);
    connect(&m_keepAwakeEnd, &QTimer::timeout, this, &PowerEvents::releaseKeepAwake);
}

PowerEvents::~PowerEvents() = default;

template <typename Step>
void PowerEvents::guarded(const char *what, Step &&step)
{
    // Only std::exception is caught; any other thrown type leaves the step and reaches the caller.
    try {
        step();
    } catch (const std::exception &error) {
        m_s.log->handled(QLatin1String(what), QString::fromUtf8(error.what()));
    }
}

// ---- sleep -------------------------------------------------------------------------

void PowerEvents::onPrepareForSleep(bool sleeping)
{
    if (!sleeping) {
        // A resume ends any own sleep, so a later announcement is handled in full again.
        m_ownSleepPending = false;
        resume();
        return;
    }
    // The system announces the sleep we asked for ourselves: handled already.
    if (m_ownSleepPending && m_ownSleep.isValid() && m_ownSleep.elapsed() < kOwnSleepEchoMs) {
        m_ownSleepPending = false;
        return;
    }
    sleepHandling(Sleep::Standby);
}

bool PowerEvents::sleepNow(Sleep how)
{
    // The handling runs before the platform call. The timer and flag are set before it too, so an
    // announcement arriving while the call runs is already seen as our own.
    sleepHandling(how);
    m_ownSleep.start();
    m_ownSleepPending = true;
    platform::PowerControl &power = m_s.platform->power();
    const bool ok = how == Sleep::Hibernate ? power.hibernate() : power.suspend();
    if (!ok)
        m_ownSleepPending = false;
    return ok;
}

void PowerEvents::sleepHandling(Sleep how)
{
    m_s.log->write(how == Sleep::Hibernate ? QStringLiteral("Hibernate.") : QStringLiteral("Standby."));
    // Each step is guarded, so a failure in one still lets the others run.
    guarded("KeepAwake", [this] { releaseKeepAwake(); });
    guarded("WakeUpTimer", [this] { armWakeAlarm(); });
    guarded("PowerNotice", [this] { tellServers(false); });
}

// The first active "Wake Up" or "Turn On" task of the list (which is in due order) sets
// the alarm. A task already due, or further ahead than a due time can tell, is passed
// over: an alarm for it would wake the computer at once.
void PowerEvents::armWakeAlarm()
{
    platform::PowerControl &power = m_s.platform->power();
    const TaskList &list = *m_s.tasks;
    const qint64 nowMs = m_s.clock->nowMs();
    quint32 interval = 0;
    for (const Task &task : list.tasks()) {
        if (!task.active || !(m_s.names->is(task.name, TTaskKind::WakeUp) || m_s.names->is(task.name, TTaskKind::TurnOn)))
            continue;
        const quint32 a = list.remainingInterval(task, nowMs);
        // 0 or kDueNever moves on to the next matching task; the first other value wins.
        if (a != 0 && a != kDueNever) {
            interval = a;
            break;
        }
    }
    if (interval == 0) {
        // No usable task: any armed alarm is cleared and wakeAlarm() reports none.
        cancelWakeAlarm();
        m_slot = Slot::Empty;
        return;
    }
    // Example: an interval of 3,600,000 ms sets the alarm one hour after the clock's current time.
    const QDateTime at = m_s.clock->now().addMSecs(interval);
    if (!power.setWakeAlarm(at)) {
        m_s.log->write(QStringLiteral("Setting Wake Up failed."));
        // m_alarmAt keeps its old value, but wakeAlarm() hides it while m_slot is not Armed.
        m_slot = Slot::Empty;
        return;
    }
    m_alarmAt = at;
    m_slot = Slot::Armed;
}

void PowerEvents::cancelWakeAlarm()
{
    // An invalid QDateTime is the request to clear the alarm; nothing is sent unless one was
    // armed.
    if (m_slot == Slot::Armed)
        m_s.platform->power().setWakeAlarm(QDateTime());
}

// ---- resume ------------------------------------------------------------------------

void PowerEvents::resume()
{
    const qint64 nowMs = m_s.clock->nowMs();
    // Example: with the alarm at 06:00:00, a resume from 05:59:30 through 06:02:00 counts as
    // caused by the alarm.
    const bool automatic = m_slot == Slot::Armed && nowMs >= m_alarmAt.toMSecsSinceEpoch() - kAlarmEarlyMs
                           && nowMs <= m_alarmAt.toMSecsSinceEpoch() + kAlarmLateMs;
    if (automatic) {
        automaticResume();
    } else {
        m_s.log->write(QStringLiteral("Turn On/Wake Up from hibernation"));
        guarded("WakeUpTimer", [this] { cancelWakeAlarm(); });
        m_slot = Slot::Cleared;
    }
    // The context object `this` drops the delayed notice if PowerEvents is destroyed first;
    // resumeHandled is emitted before the notice goes out.
    QTimer::singleShot(kAwakeNoticeDelayMs, this, [this] { guarded("PowerNotice", [this] { tellServers(true); }); });
    Q_EMIT resumeHandled(automatic);
}

void PowerEvents::automaticResume()
{
    m_s.pane->append(m_s.names->name(TTaskKind::WakeUp), MessagePane::Color::Blue);
    // Keeps the computer awake for kKeepAwakeMs so the due task can run, unless the next sleep
    // releases it earlier.
    guarded("KeepAwake", [this] { keepAwakeFor(kKeepAwakeMs); });
    guarded("WakeUpTimer", [this] { cancelWakeAlarm(); });
    m_slot = Slot::Cleared;
    m_s.log->write(QStringLiteral("Resume Automatic."));
    guarded("Mouse", [this] { m_s.platform->display().nudgeMouse(); });
    guarded("WakeUpSong", [this] { playWakeUpSong(); });
    // Lets queued events run between starting the song and starting the wake-up programs.
    QCoreApplication::processEvents();
    guarded("Wakeup", [this] { startWakeUpPrograms(); });
}

void PowerEvents::playWakeUpSong()
{
    const Settings &settings = *m_s.settings;
    // Silently skipped when disabled, unset, or the file is missing; only a failed play is logged.
    if (!settings.playWuSong || settings.wuSong.isEmpty() || !QFileInfo::exists(settings.wuSong))
        return;
    if (m_s.platform->audio().playSound(settings.wuSong)) {
        m_s.log->write(QStringLiteral("Wake Up song playing."));
        return;
    }
    m_s.log->write(QStringLiteral("Wake Up song failed."));
    m_s.log->handled(QStringLiteral("WakeUpSong"), m_s.platform->lastError());
}

// The wake-up manager's list: each enabled entry starts after its own delay, all
// counted from now.
void PowerEvents::startWakeUpPrograms()
{
    nct::startWakeUpPrograms(m_s, this);
}

// ---- the servers, keeping awake ----------------------------------------------------

void PowerEvents::announceAwake()
{
    guarded("PowerNotice", [this] { tellServers(true); });
}

void PowerEvents::tellServers(bool awake)
{
    // Only with remote enabled, protocol 1 and a forwarder present.
    if (m_s.settings->remote && m_s.settings->reProtocol == 1 && m_s.remote)
        m_s.remote->sendPowerNotice(awake);
}

void PowerEvents::keepAwakeFor(int ms)
{
    // The flag is set only when the platform accepted the request, so release undoes only a
    // request that took effect. A second call restarts the timer with the new length.
    if (m_s.platform->power().keepAwake(true)) {
        m_keepingAwake = true;
        m_keepAwakeEnd.start(ms);
    }
}

void PowerEvents::releaseKeepAwake()
{
    m_keepAwakeEnd.stop();
    // std::exchange clears the flag and returns its old value, so a repeated release makes no
    // platform call.
    if (std::exchange(m_keepingAwake, false))
        m_s.platform->power().keepAwake(false);
}

// ---- low battery -------------------------------------------------------------------

void PowerEvents::onBatteryLow()
{
    if (!m_s.settings->lowBattery)
        return;
    platform::PowerControl &power = m_s.platform->power();
    const LanguageTexts &texts = *m_s.texts;
    const TaskNames &names = *m_s.names;
    // Enabled around the prompt and sleep, and disabled again at the end even after a caught
    // exception.
    power.enableShutdownPrivilege(true);
    try {
        const int version = m_s.platform->system().versionCode();
        const QString lowBattery = texts.text(slot::LowBattery);   // the first line of the questions
        // Version codes below 10 other than 5 get the standby question; all others get the
        // hibernate question, the same split TaskActions::sleep uses.
        if (version < 10 && version != 5) {
            // These systems only know the standby request.
            if (m_s.prompt && m_s.prompt->confirm(kTitle, lowBattery + QStringLiteral("\r\n") + texts.text(slot::AskStandby))) {
                m_s.log->write(QStringLiteral("Low Battery - Standby"));
                if (!sleepNow(Sleep::Standby))
                    m_s.log->handled(QStringLiteral("LowBattery"), m_s.platform->lastError());
                m_s.log->write(QStringLiteral("Low Battery - Standby"));
                m_s.pane->append(lowBattery + QStringLiteral(" - ") + names.name(TTaskKind::Standby),
                                 MessagePane::Color::Blue);
            }
        } else if (m_s.prompt
                   && m_s.prompt->confirm(kTitle, lowBattery + QStringLiteral("\n\r") + texts.text(slot::AskHibernate))) {
            power.hibernateAllowed();
            // In this branch the log and pane lines are written only when the hibernate request
            // succeeded.
            if (sleepNow(Sleep::Hibernate)) {
                m_s.log->write(QStringLiteral("Low Battery - Hibernate"));
                m_s.pane->append(lowBattery + QStringLiteral(" - ") + names.name(TTaskKind::Hibernate),
                                 MessagePane::Color::Blue);
            }
        }
    } catch (const std::exception &error) {
        // Any std::exception from the prompt or the sleep request ends up here.
        m_s.log->write(QStringLiteral("Hibernation/Standby failed."));
        m_s.log->handled(QStringLiteral("LowBattery"), QString::fromUtf8(error.what()));
    }
    power.enableShutdownPrivilege(false);
}

} // namespace nct
