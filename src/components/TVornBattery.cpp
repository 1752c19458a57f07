/*
 * Mirrors a BatteryMonitor's colour and charge onto a vertical bar on each gaugeChanged. It tells
 * the monitor it is watched while the widget is shown and unwatched while hidden.
 */
#include "components/TVornBattery.h"

#include "components/BatteryMonitor.h"

namespace nct::gui {

TVornBattery::TVornBattery(QWidget *parent) : TVornGauge(parent)
{
    setKind(TVornGaugeKind::gkVerticalBar);
    setBackColor(color::White);
}

void TVornBattery::setMonitor(BatteryMonitor *monitor)
{
    // The old monitor is unwatched before the switch and the new one watched after it. Each
    // monitor therefore gets one off for every on, and its watcher count stays balanced.
    const bool watching = m_watching;
    watch(false);
    if (m_monitor)
        disconnect(m_monitor, nullptr, this, nullptr);
    m_monitor = monitor;
    if (monitor)
        connect(monitor, &BatteryMonitor::gaugeChanged, this, &TVornBattery::follow);
    watch(watching);
    follow();
}

void TVornBattery::watch(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    if (m_monitor)
        m_monitor->setWatched(on);
}

void TVornBattery::showEvent(QShowEvent *event)
{
    TVornGauge::showEvent(event);
    watch(true);
}

void TVornBattery::hideEvent(QHideEvent *event)
{
    TVornGauge::hideEvent(event);
    watch(false);
}

void TVornBattery::follow()
{
    // Without a monitor the bar is white and empty.
    setForeColor(m_monitor ? m_monitor->foreColor() : color::White);
    setProgress(m_monitor ? m_monitor->progress() : 0);
}

} // namespace nct::gui
