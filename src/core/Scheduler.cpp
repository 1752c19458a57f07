#include "core/Scheduler.h"

#include "core/ActionDispatcher.h"
#include "core/DueTime.h"
#include "core/MessagePane.h"
#include "core/Services.h"
#include "core/TaskColumns.h"
#include "core/TaskList.h"
#include "core/TaskListFile.h"
#include "core/TaskNames.h"
#include "core/TaskTimer.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace nct {

Scheduler::Scheduler(Services &services, QObject *parent) : QObject(parent), m_s(services)
{
    m_monitor.setObjectName(QStringLiteral("CPUTimer"));
    m_monitor.setInterval(kMonitorIntervalMs);
    m_monitor.setTimerType(Qt::PreciseTimer);
    connect(&m_monitor, &QTimer::timeout, this, &Scheduler::monitorTick);
    m_duty.setObjectName(QStringLiteral("DutyTimer"));
    m_duty.setSingleShot(true);
    m_duty.setTimerType(Qt::PreciseTimer);
    connect(&m_duty, &QTimer::timeout, this, &Scheduler::dutyTimeout);
}

void Scheduler::start()
{
    connect(m_s.tasks, &TaskList::timerFired, this, &Scheduler::onTimerFired, Qt::UniqueConnection);
    connect(m_s.tasks, &TaskList::dueTimesChanged, this, &Scheduler::plan, Qt::UniqueConnection);
    if (!m_since.isValid())
        m_since.start();
    m_started = true;
    plan();
}

void Scheduler::stop()
{
    m_started = false;
    m_monitor.stop();
    m_duty.stop();
}

void Scheduler::wantTicks(QObject *owner, bool on)
{
    if (!owner)
        return;
    std::erase_if(m_tickOwners, [owner](const QPointer<QObject> &o) { return o.isNull() || o == owner; });
    if (on) {
        m_tickOwners.emplace_back(owner);
        connect(owner, &QObject::destroyed, this, &Scheduler::plan, Qt::UniqueConnection);
    }
    plan();
}

int Scheduler::elapsedTicks() const
{
    if (!m_since.isValid())
        return m_ticks;
    return static_cast<int>(std::min<qint64>(m_since.elapsed() / kMonitorIntervalMs, kRestartTicks + 1));
}

namespace {
// A warning needs at least this much time left to be worth showing.
constexpr qint64 kShortestWarningMs = 2000;

// The next tick after `from` that has a duty of its own: the update check's ticks (when
// asked for), the hourly check, the 49-day restart.
int nextTickDuty(int from, bool updateTicks)
{
    int next = (from / Scheduler::kHorizonCheckTicks + 1) * Scheduler::kHorizonCheckTicks;
    if (updateTicks)
        for (const int tick : {5, 45})
            if (tick > from)
                next = std::min(next, tick);
    return std::min(next, std::max(from + 1, Scheduler::kRestartTicks + 1));
}
} // namespace

// The ticks that passed while the tick rested, `lag` short of now, counted so that
// none with a duty of its own is jumped over.
void Scheduler::catchUpTicks(int lag)
{
    m_ticks = std::max(m_ticks, std::min(elapsedTicks() - lag, nextTickDuty(m_ticks, true) - 1));
}

void Scheduler::plan()
{
    if (!m_started || m_inTick)
        return;
    std::erase_if(m_tickOwners, [](const QPointer<QObject> &o) { return o.isNull(); });
    bool tick = !m_tickOwners.empty() || (m_warningOpen && m_warningOpen());
    const qint64 next = tick ? -1 : msToNextDuty();
    if (next >= 0 && next <= kMonitorIntervalMs)
        tick = true;
    if (tick) {
        m_duty.stop();
        if (!m_monitor.isActive()) {
            catchUpTicks(0);
            m_monitor.start();
        }
        return;
    }
    m_monitor.stop();
    if (next < 0)
        m_duty.stop();
    else
        m_duty.start(static_cast<int>(std::min<qint64>(next, std::numeric_limits<int>::max())));
}

void Scheduler::dutyTimeout()
{
    // The tick of this moment, as if the monitor tick had run all along.
    catchUpTicks(1);
    monitorTick();
}

qint64 Scheduler::msToNextDuty() const
{
    qint64 best = -1;
    auto consider = [&best](qint64 ms) {
        ms = std::max<qint64>(ms, 0);
        if (best < 0 || ms < best)
            best = ms;
    };
    // The ticks with duties of their own, counted from start.
    const int now = std::max(m_ticks, elapsedTicks());
    consider(qint64(nextTickDuty(m_ticks, m_s.settings->checkUpdate) - now) * kMonitorIntervalMs);

    // The list's duties belong to the pass over remaining times. The list is in due order:
    // once a task's earliest moment lies beyond the best one, every later task's does too.
    const TaskList &list = *m_s.tasks;
    if (!m_s.settings->showRemainingTime || list.isEmpty())
        return best;
    const qint64 nowMs = m_s.clock->nowMs();
    const qint64 warnMaxMs = m_s.settings->warn ? qint64(std::max(0, m_s.advanced->warnBeforeTask)) * 1000 : 0;
    for (const Task &task : list.tasks()) {
        if (task.beyondHorizon)
            break;
        if (!task.active)
            continue;
        const qint64 a = list.remainingInterval(task, nowMs);
        if (a - warnMaxMs > best)
            break;
        if (warnMaxMs >= kShortestWarningMs) {
            if (a >= kShortestWarningMs && a <= warnMaxMs)
                consider(0);
            else if (a > warnMaxMs)
                consider(a - warnMaxMs);
        }
        if (m_s.names->is(task.name, TTaskKind::TurnOn))
            consider(a);
    }
    return best;
}

void Scheduler::onTimerFired(int id)
{
    TaskList &list = *m_s.tasks;
    const int index = list.indexOfId(id);
    if (index < 0)
        return;
    m_lock.lock();
    bool locked = true;
    const bool monitorWasOn = m_monitor.isActive();
    m_monitor.stop();
    const Task task = list.at(index);
    const TaskTimer *timer = list.timerOf(id);
    const bool inactive = timer && timer->isInactiveName();

    bool ok = true;
    bool reported = false;
    bool thrown = false;
    try {
        if (!inactive) {
            if (m_s.settings->beep)
                m_s.platform->audio().beep();
            platform::PowerControl &power = m_s.platform->power();
            power.enableShutdownPrivilege(true);
            const auto kind = m_s.names->builtInKind(task.name);
            ActionContext context;
            context.timerIntervalMs = timer ? timer->interval() : 0;
            if (kind == TTaskKind::Standby || kind == TTaskKind::Hibernate) {
                context.reportFirst = [&] {   // reported before the computer sleeps
                    if (!std::exchange(reported, true))
                        reportSuccess(task);
                };
            }
            if (kind == TTaskKind::TurnOff || kind == TTaskKind::Restart || kind == TTaskKind::LogOff) {
                // The end of the session that the call sets off must not wait for us.
                context.releaseLock = [&] {
                    if (std::exchange(locked, false))
                        m_lock.unlock();
                };
            }
            ok = m_s.actions && m_s.actions->performTask(task.name, task.parameter, context);
            power.enableShutdownPrivilege(false);
        }
    } catch (const std::exception &error) {
        m_s.log->write(task.name + QLatin1Char(' ') + task.parameter + QStringLiteral(" failed"));
        m_s.log->write(QString::fromUtf8(error.what()));
        ok = false;
        thrown = true;
        m_s.platform->power().enableShutdownPrivilege(false);
    }

    rearmOrRemove(id, task.dueAtMs);
    if (monitorWasOn)
        m_monitor.start();
    m_s.taskFile->SaveTaskList(list, m_s.clock->now().date());

    if (!inactive) {
        if (thrown)   // logged where it was caught: only the pane line follows
            m_s.pane->append(task.name + QLatin1Char(' ') + task.parameter + QLatin1Char(' ')
                                 + m_s.texts->text(slot::WordFailed),
                             MessagePane::Color::Red);
        else if (!ok)
            reportFailure(task);
        else if (!reported)
            reportSuccess(task);
    }
    if (locked)
        m_lock.unlock();
}

void Scheduler::rearmOrRemove(int id, qint64 dueAtMs)
{
    TaskList &list = *m_s.tasks;
    const int index = list.indexOfId(id);   // the action may have changed the list
    if (index < 0)
        return;
    const Task &task = list.at(index);
    if (scheduleForm(task, list.labels()) == ScheduleForm::Once) {
        list.removeAt(index);
        return;
    }
    // The next time strictly after the one just run, even when the timer fired a little
    // before its due time, so that a task never runs twice for one due time.
    const QDateTime now = m_s.clock->now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 baseMs = std::max(nowMs, dueAtMs + 1);
    quint32 interval = intervalFromColumns(task, list.labels(), QDateTime::fromMSecsSinceEpoch(baseMs));
    if (interval == 0) {
        // A schedule that cannot be read would fire again at once, for ever.
        m_s.log->handled(task.name, QStringLiteral("The schedule of the task cannot be read: ") + task.dateText
                                        + QLatin1Char(' ') + task.timeText);
        list.pauseTimer(id);
        return;
    }
    if (interval != kDueNever) {
        // Repeating schedules fall on whole seconds; the rule for hourly tasks ignores the
        // milliseconds of "now", which would otherwise add up hour by hour.
        const qint64 due = (baseMs + interval + 500) / 1000 * 1000;
        interval = static_cast<quint32>(std::clamp<qint64>(due - nowMs, 1, kDueNever - 1));
    }
    list.rearm(id, interval);
}

void Scheduler::reportSuccess(const Task &task)
{
    const QString text = task.name + QLatin1Char(' ') + task.parameter;
    m_s.pane->append(text, MessagePane::Color::Blue);
    m_s.log->write(text);
    if (m_s.settings->balloonHints && m_s.prompt)
        m_s.prompt->balloon(QStringLiteral("Nocturo"), text, platform::PromptIcon::Information);
}

void Scheduler::reportFailure(const Task &task)
{
    const QString failed = m_s.texts->text(slot::WordFailed);
    m_s.pane->append(task.name + QLatin1Char(' ') + task.parameter + QLatin1Char(' ') + failed, MessagePane::Color::Red);
    m_s.log->write(task.name + QLatin1Char(' ') + task.parameter + QStringLiteral(" failed"));
    if (m_s.settings->balloonHints && m_s.prompt)
        m_s.prompt->balloon(QStringLiteral("Nocturo"), task.name + QLatin1Char(' ') + task.parameter + failed,
                            platform::PromptIcon::Error);
}

void Scheduler::monitorTick()
{
    m_monitor.stop();
    m_inTick = true;
    try {
        Q_EMIT monitorDuties();
        if (m_s.settings->showRemainingTime && !m_s.tasks->isEmpty())
            remainingPass();
    } catch (const std::exception &error) {
        m_s.log->write(m_monitor.objectName() + QLatin1Char(' ') + QString::fromUtf8(error.what()));
    }
    ++m_ticks;
    if (m_s.settings->checkUpdate) {
        if (m_ticks == 5)
            Q_EMIT updateCheckDownloadDue();
        else if (m_ticks == 45)
            Q_EMIT updateCheckResultDue();
    }
    if (m_ticks % kHorizonCheckTicks == 0)
        checkHorizon();
    if (m_ticks > kRestartTicks) {
        m_ticks = 0;
        m_since.start();
        Q_EMIT restartDue();
    }
    m_inTick = false;
    plan();
}

// Compares stored due times only; the Remaining texts are built by the views for the
// rows they show.
void Scheduler::remainingPass()
{
    TaskList &list = *m_s.tasks;
    const qint64 nowMs = m_s.clock->nowMs();
    const bool warn = m_s.settings->warn && !(m_warningOpen && m_warningOpen());
    const quint64 warnMaxMs = quint64(std::max(0, m_s.advanced->warnBeforeTask)) * 1000u;   // no wrap for huge leads
    int warnId = -1;
    quint32 warnRemaining = 0;
    bool removed = false;
    for (int i = list.count() - 1; i >= 0; --i) {
        const Task &task = list.at(i);
        if (!task.active)
            continue;
        const quint32 a = list.remainingInterval(task, nowMs);
        if (a == 0 && m_s.names->is(task.name, TTaskKind::TurnOn)) {
            list.removeAt(i);   // its time has passed: the computer was woken for it
            removed = true;
            continue;
        }
        if (warn && warnId < 0 && qint64(a) >= kShortestWarningMs && a <= warnMaxMs) {
            warnId = task.id;
            warnRemaining = a;
        }
    }
    list.refreshRemaining();
    if (removed)
        m_s.taskFile->SaveTaskList(list, m_s.clock->now().date());
    if (warnId >= 0)
        Q_EMIT warningDue(warnId, warnRemaining);
}

// Tasks due beyond the horizon get their due time (and their timer) once they come
// within it; "Turn On" has no timer but needs the due time for its removal.
void Scheduler::checkHorizon()
{
    TaskList &list = *m_s.tasks;
    const QDateTime now = m_s.clock->now();
    QList<int> ready;
    for (const Task &task : list.tasks())
        if (task.beyondHorizon)
            ready << task.id;
    for (const int id : std::as_const(ready)) {
        const quint32 interval = intervalFromColumns(list.at(list.indexOfId(id)), list.labels(), now);
        if (interval != kDueNever && interval != 0)
            list.rearm(id, interval);
    }
}

void Scheduler::reloadAfterClockChange()
{
    m_s.tasks->clear();
    m_s.taskFile->LoadTaskList(*m_s.tasks, *m_s.names, m_s.clock->now());
}

void Scheduler::rearmAfterResume()
{
    m_s.tasks->rearmAfterResume();
}

} // namespace nct
