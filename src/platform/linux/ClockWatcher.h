#pragma once
// Sees the wall clock being set: a timerfd on CLOCK_REALTIME armed far in the future
// with TFD_TIMER_CANCEL_ON_SET is cancelled by every change of the clock.

#include <QObject>

class QSocketNotifier;

namespace nct::platform {

class ClockWatcher final : public QObject {
    Q_OBJECT
public:
    explicit ClockWatcher(QObject *parent = nullptr);
    ~ClockWatcher() override;
    bool isActive() const { return m_fd >= 0; }

Q_SIGNALS:
    void clockChanged();

private:
    bool arm();
    void onReadable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace nct::platform
