#pragma once
// Descriptors waited on outside the event loop's own poll set: the kernel watches them
// all (epoll) and the event loop watches one descriptor for the lot. A poll costs the
// kernel time for every descriptor it is given, so many quiet connections held this way
// cost the main thread nothing until one of them has something to read.

#include <QObject>
#include <QSet>

class QSocketNotifier;

namespace nct::platform {

class ReadinessSet final : public QObject {
    Q_OBJECT
public:
    explicit ReadinessSet(QObject *parent = nullptr);
    ~ReadinessSet() override;   // closes every descriptor still held

    // False when the kernel would not make the set; then add() refuses.
    bool isValid() const { return m_epoll >= 0; }
    // Holds `descriptor` (and closes it with the set) until it is handed back by
    // `readable` or closed by close(). False, the descriptor untouched, on failure.
    bool add(qintptr descriptor);
    // Stops watching `descriptor` and closes it.
    void close(qintptr descriptor);
    qsizetype size() const { return m_held.size(); }

Q_SIGNALS:
    // `descriptor` has something to read, or its peer hung up. It has left the set: the
    // receiver owns it now.
    void readable(qintptr descriptor);

private:
    void collect();

    int m_epoll = -1;
    QSocketNotifier *m_notifier = nullptr;
    QSet<qintptr> m_held;
};

} // namespace nct::platform
