#pragma once
// The battery gauge: shows the battery monitor's charge in the colour of the battery's
// state. The monitor polls and reports the AC line with or without this gauge; it polls
// often only while the gauge is shown.

#include "components/TVornGauge.h"

#include <QPointer>

namespace nct {
class BatteryMonitor;
}

namespace nct::gui {

class TVornBattery final : public TVornGauge {
    Q_OBJECT
public:
    explicit TVornBattery(QWidget *parent = nullptr);
    // Follows this monitor from now on (none: an empty bar).
    void setMonitor(BatteryMonitor *monitor);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    void watch(bool on);
    bool m_watching = false;
    QPointer<BatteryMonitor> m_monitor;
};

} // namespace nct::gui
