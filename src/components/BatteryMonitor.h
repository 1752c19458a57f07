#pragma once
// The battery monitor: polls the system's power status, keeps the charge a gauge shows
// (its colour by battery state) and reports each change of the AC line.
//
// Colours are colour values as the settings store them: 0x00BBGGRR.

#include "platform/Platform.h"

#include <QObject>
#include <QTimer>

namespace nct {

enum class TACLineStatus { acsOffline, acsOnline, acsUnknown };

// The battery state of the system's flag byte.
struct BatteryState {
    bool high = false;        // bit 0
    bool low = false;         // bit 1
    bool critical = false;    // bit 2
    bool charging = false;    // bit 3
    bool noBattery = false;   // bit 7
    bool unknown = false;     // the byte is 255: nothing else is known
    static BatteryState fromFlag(quint8 flag);
};

TACLineStatus acLineStatusOf(quint8 reported);

namespace color {
inline constexpr quint32 Red = 0x0000FF;
inline constexpr quint32 Green = 0x008000;
inline constexpr quint32 Yellow = 0x00FFFF;
inline constexpr quint32 White = 0xFFFFFF;
inline constexpr quint32 Black = 0x000000;
} // namespace color

class BatteryMonitor final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 800;
    // While no gauge shows the charge, the system's notices of power source changes do
    // the work, and this slow poll finds what a system without such notices misses.
    static constexpr int kUnwatchedIntervalMs = 60'000;

    // Reads the AC line as the last one seen (no event for the state at start), paints
    // once and starts polling.
    explicit BatteryMonitor(platform::Platform &platform, int updateIntervalMs = kDefaultIntervalMs,
                            QObject *parent = nullptr);

    // While off, polling does nothing; the last AC line seen is kept, so switching on
    // again reports a change only when one happened meanwhile.
    void setActive(bool on);
    bool active() const { return m_active; }
    // The polling period while a gauge shows the charge; 0 is ignored.
    void setUpdateInterval(int ms);
    int updateInterval() const { return m_interval; }
    // A gauge shows the charge (on) or no longer does (off); the monitor polls at its
    // update interval only while one does.
    void setWatched(bool on);
    bool watched() const { return m_watchers > 0; }
    // The timer's period now (the slow one while unwatched); 0 while inactive.
    int pollingPeriod() const { return m_timer.isActive() ? m_timer.interval() : 0; }

    quint32 chargingColor = color::Red;
    quint32 criticalColor = color::Red;
    quint32 highColor = color::Green;
    quint32 lowColor = color::Yellow;
    quint32 noBatteryColor = color::White;
    bool showCharging = true;

    // What the gauge shows: the charge 0..100 in this colour.
    int progress() const { return m_progress; }
    quint32 foreColor() const { return m_foreColor; }
    TACLineStatus lastACLineStatus() const { return m_lastAcLine; }
    // The power status of the last reading.
    const platform::PowerStatus &lastStatus() const { return m_status; }

    // One polling tick's work (the timer's, and at once when the system tells of a change).
    void poll();

Q_SIGNALS:
    void OnACLineStatusChange(nct::TACLineStatus newStatus);
    // The charge or its colour changed.
    void gaugeChanged();

private:
    void paint();
    void follow();

    platform::Platform &m_platform;
    QTimer m_timer;
    int m_interval = kDefaultIntervalMs;
    int m_watchers = 0;
    bool m_active = true;
    platform::PowerStatus m_status;
    TACLineStatus m_lastAcLine = TACLineStatus::acsUnknown;
    int m_progress = 0;
    quint32 m_foreColor = color::Green;
};

} // namespace nct
