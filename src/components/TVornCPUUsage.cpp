#include "components/TVornCPUUsage.h"

#include "components/BatteryMonitor.h"

namespace nct::gui {

TVornCPUUsage::TVornCPUUsage(platform::Devices &devices, QWidget *parent)
    : TVornGauge(parent), m_sampler(devices)
{
    setMaxValue(100);
    setBackColor(color::White);
    setForeColor(color::Green);
    setKind(TVornGaugeKind::gkVerticalBar);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &TVornCPUUsage::tick);
}

void TVornCPUUsage::setRefreshInterval(int ms)
{
    if (ms > 0)
        m_timer.setInterval(ms);
}

void TVornCPUUsage::tick()
{
    if (!m_active)
        return;
    const bool running = m_timer.isActive();
    m_timer.stop();
    setProgress(m_sampler.sample());
    if (running)
        m_timer.start();
}

// The load while hidden is nobody's concern: the interval starts afresh when seen again,
// and the bar keeps its last value until the first tick.
void TVornCPUUsage::showEvent(QShowEvent *event)
{
    TVornGauge::showEvent(event);
    m_sampler.restart();
    m_timer.start();
}

void TVornCPUUsage::hideEvent(QHideEvent *event)
{
    TVornGauge::hideEvent(event);
    m_timer.stop();
}

} // namespace nct::gui
