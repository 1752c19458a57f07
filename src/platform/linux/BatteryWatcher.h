#pragma once
// UPower's changes on the system bus: the AC line and the battery's state (the power
// source) and its warning level, which reports a low battery once each time it falls
// to "low" or below.

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace nct::platform {

class BatteryWatcher final : public QObject {
    Q_OBJECT
public:
    explicit BatteryWatcher(QObject *parent = nullptr) : QObject(parent) {}

    // Subscribes and reads the current values; false without a system bus.
    bool start();

Q_SIGNALS:
    void powerSourceChanged();
    void batteryLow();

private Q_SLOTS:
    void onManagerChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void onDeviceChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void setWarningLevel(uint level);

    QVariant m_onBattery;
    QVariant m_state;
    uint m_warningLevel = 0;
};

} // namespace nct::platform
