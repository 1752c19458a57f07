#pragma once
// logind's announcements of sleep and resume. While the computer is awake we hold a
// "sleep" delay inhibitor, so that logind waits for our handlers (which arm the wake
// alarm) before the computer goes to sleep; the lock is let go once they have run and
// taken again after the resume.

#include <QObject>

namespace nct::platform {

class SleepWatcher final : public QObject {
    Q_OBJECT
public:
    explicit SleepWatcher(QObject *parent = nullptr);
    ~SleepWatcher() override;

    // Subscribes to PrepareForSleep and takes the delay lock; false without a system bus.
    bool start();
    bool holdsDelayLock() const { return m_fd >= 0; }

Q_SIGNALS:
    void prepareForSleep(bool start);

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    void takeDelayLock();
    void releaseDelayLock();

    int m_fd = -1;
    bool m_requesting = false;
    bool m_sleeping = false;
};

} // namespace nct::platform
