#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that the end
// of the session or a `kill` ends the program in order.

#include <QObject>

class QSocketNotifier;

namespace nct::platform {

class TerminationWatcher final : public QObject {
    Q_OBJECT
public:
    // Blocks the three signals in the calling thread and in every thread it starts later;
    // called first thing in main, before any thread exists.
    static void blockSignals();

    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;
    bool isActive() const { return m_fd >= 0; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace nct::platform
