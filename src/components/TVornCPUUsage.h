#pragma once
// The CPU usage meter: a vertical bar gauge that measures the processor load on its own
// timer. It measures only while it is seen: a hidden window wakes nobody.

#include "components/CPUUsageSampler.h"
#include "components/TVornGauge.h"

#include <QTimer>

namespace nct::gui {

class TVornCPUUsage final : public TVornGauge {
    Q_OBJECT
public:
    explicit TVornCPUUsage(platform::Devices &devices, QWidget *parent = nullptr);

    int refreshInterval() const { return m_timer.interval(); }
    // Changes the measuring period at once.
    void setRefreshInterval(int ms);
    // While off, the ticks do nothing.
    void setActive(bool on) { m_active = on; }
    bool active() const { return m_active; }
    bool measuring() const { return m_timer.isActive(); }

    // One tick: the load since the last one becomes the progress.
    void tick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    CPUUsageSampler m_sampler;
    QTimer m_timer;
    bool m_active = true;
};

} // namespace nct::gui
