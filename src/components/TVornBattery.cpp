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
    if (m_monitor)
        disconnect(m_monitor, nullptr, this, nullptr);
    m_monitor = monitor;
    if (monitor)
        connect(monitor, &BatteryMonitor::gaugeChanged, this, &TVornBattery::follow);
    follow();
}

void TVornBattery::follow()
{
    setForeColor(m_monitor ? m_monitor->foreColor() : color::White);
    setProgress(m_monitor ? m_monitor->progress() : 0);
}

} // namespace nct::gui
