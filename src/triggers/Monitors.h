#pragma once
// The system monitors of the main window's Schedule group, as the engine keeps them: the
// battery monitor with its AC line reports (logged and put in the message pane, with or
// without a window), whether the gauges are shown, and the battery text of the About
// window. The CPU gauge measures in the window itself.

#include "components/BatteryMonitor.h"

#include <QObject>

#include <memory>

namespace nct {

struct Services;
class LanguageTexts;

class Monitors final : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatteryIntervalMs = 1000;

    explicit Monitors(Services &services, QObject *parent = nullptr);
    ~Monitors() override;

    // Creates the battery monitor (the AC line it reads now raises nothing) and follows
    // the system's notices of power source changes from now on.
    void start();
    // Null before start().
    BatteryMonitor *battery() const { return m_battery.get(); }

    // The Options were applied: the gauges follow "ShowCPU" and "ShowBattery", and the
    // battery monitor is active exactly while its gauge is shown (off: no AC reports).
    void applyOptions();
    // Whether the system reports a battery that powers this computer.
    bool reportsBattery() const;

    // The About window's battery text: status, remaining and full life time, "\n\r"
    // between the lines.
    static QString batteryReport(const platform::PowerStatus &status, const LanguageTexts &texts);
    // The same from a fresh reading; the "not available" text when reading fails.
    QString batteryReport() const;
    // Seconds as hours:minutes:seconds without leading zeros ("1:2:5").
    static QString lifeTimeText(qint32 seconds, const LanguageTexts &texts);

Q_SIGNALS:
    // The gauges' panels should follow the settings again.
    void optionsApplied();

private:
    void onACLineStatusChange(TACLineStatus status);

    Services &m_s;
    std::unique_ptr<BatteryMonitor> m_battery;
};

} // namespace nct
