/*
 * Owns the battery monitor, turns its AC line changes into a log line and a coloured message pane
 * line, and builds the battery text from a power status reading. start must run before
 * applyOptions can switch the monitor: until then battery() is null and applyOptions only sends
 * optionsApplied.
 */
#include "triggers/Monitors.h"

#include "core/MessagePane.h"
#include "core/Services.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <exception>

namespace nct {

namespace {
const QString kLineBreak = QStringLiteral("\n\r");
} // namespace

Monitors::Monitors(Services &services, QObject *parent) : QObject(parent), m_s(services) {}

Monitors::~Monitors() = default;

void Monitors::start()
{
    m_battery = std::make_unique<BatteryMonitor>(*m_s.platform, kBatteryIntervalMs);
    connect(m_battery.get(), &BatteryMonitor::OnACLineStatusChange, this, &Monitors::onACLineStatusChange);
    // The system tells of a change at once; the polling finds what it does not tell.
    connect(m_s.platform, &platform::Platform::powerSourceChanged, m_battery.get(), &BatteryMonitor::poll);
}

void Monitors::applyOptions()
{
    if (m_battery)
        m_battery->setActive(m_s.settings->showBattery);
    Q_EMIT optionsApplied();
}

bool Monitors::reportsBattery() const
{
    // Reads the power status afresh at every call; a battery flagged absent or unknown counts as
    // none.
    const BatteryState state = BatteryState::fromFlag(m_s.platform->power().powerStatus().batteryFlag);
    return !state.noBattery && !state.unknown;
}

void Monitors::onACLineStatusChange(TACLineStatus status)
{
    const LanguageTexts &texts = *m_s.texts;
    // Any status other than offline or online is neither logged nor shown.
    if (status == TACLineStatus::acsOffline) {
        m_s.log->write(texts.text(slot::ACPowerOff));
        m_s.pane->append(texts.text(slot::ACPowerOff), MessagePane::Color::Red);
    } else if (status == TACLineStatus::acsOnline) {
        m_s.log->write(texts.text(slot::ACPowerOn));
        m_s.pane->append(QStringLiteral("AC Power On!"), MessagePane::Color::Green);
    }
}

QString Monitors::lifeTimeText(qint32 seconds, const LanguageTexts &texts)
{
    // 0 and all bits set (-1 here) are the system's unknown time.
    if (seconds <= 0)
        return texts.text(slot::BatteryUnknown);
    // For 3725 seconds: 3725 / 3600 = 1 hour, 3725 / 60 = 62 and 62 % 60 = 2 minutes, 3725 % 60 =
    // 5 seconds, giving "1:2:5".
    return QString::number(seconds / 3600) + QLatin1Char(':') + QString::number(seconds / 60 % 60)
           + QLatin1Char(':') + QString::number(seconds % 60);
}

QString Monitors::batteryReport(const platform::PowerStatus &status, const LanguageTexts &texts)
{
    const BatteryState state = BatteryState::fromFlag(status.batteryFlag);
    QStringList names;
    // Status names appear in this fixed order, joined with ", ": a battery that is high and
    // charging reads high, then charging.
    const std::pair<bool, int> flags[] = {{state.high, slot::BatteryHigh},
                                          {state.low, slot::BatteryLow},
                                          {state.critical, slot::BatteryCritical},
                                          {state.charging, slot::BatteryCharging}};
    for (const auto &[set, textSlot] : flags)
        if (set)
            names << texts.text(textSlot);
    if (state.noBattery)
        names << QStringLiteral("-");
    if (state.unknown)
        names << texts.text(slot::BatteryUnknown);

    // With no battery or an unknown state, both times show "-" instead of the status's life time
    // fields.
    const bool noTimes = state.noBattery || state.unknown;
    const QString sep = QStringLiteral(": ");
    const QString remaining = noTimes ? QStringLiteral("-") : lifeTimeText(status.batteryLifeTime, texts);
    const QString full = noTimes ? QStringLiteral("-") : lifeTimeText(status.batteryFullLifeTime, texts);
    return texts.text(slot::BatteryStatus) + sep + names.join(QStringLiteral(", ")) + kLineBreak
           + texts.text(slot::BatteryLifeTime) + sep + remaining + kLineBreak
           + texts.text(slot::BatteryFullLifeTime) + sep + full;
}

QString Monitors::batteryReport() const
{
    try {
        // Only a std::exception from reading or formatting becomes the not-available text.
        return batteryReport(m_s.platform->power().powerStatus(), *m_s.texts);
    } catch (const std::exception &) {
        return m_s.texts->text(slot::BatteryNotAvailable);
    }
}

} // namespace nct
