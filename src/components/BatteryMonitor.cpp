/*
 * Turns the system's power status into a gauge value and colour and into signals for AC line
 * changes. The constructor takes a first reading, paints it and starts the timer through follow().
 * Every later reading goes through poll(), which reads the status, repaints unless the flag
 * reports no battery, and emits OnACLineStatusChange only when the decoded line differs from the
 * last one seen. Only follow() decides whether the timer runs and at what period, using the active
 * flag and the watcher count that setActive and setWatched change.
 */
#include "components/BatteryMonitor.h"

#include <algorithm>

namespace nct {

BatteryState BatteryState::fromFlag(quint8 flag)
{
    BatteryState state;
    // Returning before the bit tests leaves every other field false for an unknown state.
    if (flag == 255) {   // the system's "unknown": not every flag at once
        state.unknown = true;
        return state;
    }
    // Each bit is tested on its own, so several can be set at once: a flag of 9 gives both high
    // and charging.
    state.high = flag & 1;
    state.low = flag & 2;
    state.critical = flag & 4;
    state.charging = flag & 8;
    state.noBattery = flag & 128;
    return state;
}

TACLineStatus acLineStatusOf(quint8 reported)
{
    switch (reported) {
    case 0: return TACLineStatus::acsOffline;
    case 1: return TACLineStatus::acsOnline;
    // Any byte other than 0 and 1, such as 255, counts as unknown.
    default: return TACLineStatus::acsUnknown;
    }
}

BatteryMonitor::BatteryMonitor(platform::Platform &platform, int updateIntervalMs, QObject *parent)
    : QObject(parent), m_platform(platform)
{
    m_status = m_platform.power().powerStatus();
    m_lastAcLine = acLineStatusOf(m_status.acLineStatus);
    paint();
    m_timer.setTimerType(Qt::PreciseTimer);
    // A zero or negative interval falls back to the default, just as setUpdateInterval ignores it.
    m_interval = updateIntervalMs > 0 ? updateIntervalMs : kDefaultIntervalMs;
    connect(&m_timer, &QTimer::timeout, this, &BatteryMonitor::poll);
    follow();
}

void BatteryMonitor::setUpdateInterval(int ms)
{
    if (ms > 0) {
        m_interval = ms;
        follow();
    }
}

void BatteryMonitor::setActive(bool on)
{
    m_active = on;
    follow();
}

void BatteryMonitor::setWatched(bool on)
{
    // This is a count, so several gauges can watch at once and the monitor stays watched until the
    // last one stops. An unmatched off stays at 0 instead of going negative.
    m_watchers = std::max(0, m_watchers + (on ? 1 : -1));
    follow();
    if (on)
        poll();   // the gauge shows what is true now
}

// Polls only while active: fast while a gauge shows the charge, slowly otherwise.
void BatteryMonitor::follow()
{
    if (!m_active) {
        m_timer.stop();
        return;
    }
    // With the 800 ms default, a watched monitor polls every 800 ms and an unwatched one every
    // 60000 ms. An interval above 60000 is used in both cases.
    const int period = m_watchers > 0 ? m_interval : std::max(m_interval, kUnwatchedIntervalMs);
    // The timer restarts only when something changed, so repeated calls with the same state keep a
    // running timer's phase.
    if (!m_timer.isActive() || m_timer.interval() != period)
        m_timer.start(period);
}

void BatteryMonitor::poll()
{
    if (!m_active)
        return;
    // Only a timer that was running is started again, so a poll called from outside moves the next
    // tick a full period away and leaves a stopped timer stopped.
    const bool running = m_timer.isActive();
    m_timer.stop();
    m_status = m_platform.power().powerStatus();
    // With no battery the gauge keeps what it last showed, but the AC line is still followed
    // below.
    if (!BatteryState::fromFlag(m_status.batteryFlag).noBattery)
        paint();
    const TACLineStatus now = acLineStatusOf(m_status.acLineStatus);
    if (now != m_lastAcLine) {
        m_lastAcLine = now;
        Q_EMIT OnACLineStatusChange(now);
    }
    // start() without an argument reuses the timer's current period.
    if (running)
        m_timer.start();
}

// The colour by state, charging first. Between the low and the high mark the system sets
// no flag: the bar still follows the charge and keeps its colour.
void BatteryMonitor::paint()
{
    const BatteryState state = BatteryState::fromFlag(m_status.batteryFlag);
    // Clamped so that a reading outside 0..100, such as 255, shows as 100.
    const int percent = std::clamp(int(m_status.batteryLifePercent), 0, 100);
    // Starts from what is already shown, so the final else moves the bar and keeps the colour.
    quint32 fore = m_foreColor;
    int progress = m_progress;
    if (state.charging && showCharging)
        fore = chargingColor, progress = percent;
    else if (state.critical)
        fore = criticalColor, progress = percent;
    else if (state.high)
        fore = highColor, progress = percent;
    else if (state.low)
        fore = lowColor, progress = percent;
    else if (state.noBattery || state.unknown)
        fore = noBatteryColor, progress = 0;
    else
        progress = percent;
    // Emits only on a real change, so a reading that changes nothing causes no repaint in the
    // gauges that follow it.
    if (fore == m_foreColor && progress == m_progress)
        return;
    m_foreColor = fore;
    m_progress = progress;
    Q_EMIT gaugeChanged();
}

} // namespace nct
