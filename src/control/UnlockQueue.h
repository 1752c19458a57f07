#pragma once
// Unlock requests of local programs, one at a time. The slow hash check runs on a worker
// thread, so due tasks never wait for it; the lock itself changes on the main thread.
// A wrong password is answered only after a delay that doubles with each wrong try in a
// row (up to 30 s, back to the start after a right one): guessing costs the guesser,
// however many connections it opens, since the next try is not checked before then.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <functional>

namespace nct {

class Log;
class PasswordLock;

class UnlockQueue final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstDelayMs = 500;
    static constexpr int kLongestDelayMs = 30000;

    UnlockQueue(PasswordLock &lock, const Log &log, QObject *parent = nullptr);
    ~UnlockQueue() override;   // waits for a check under way

    // Answers 1 (unlocked), -2 (wrong password) or -3 (no password set) through `answer`,
    // on this thread, unless `context` is gone by then; a request whose context goes
    // while it waits for its turn is dropped unchecked.
    void submit(const QString &candidate, QObject *context, std::function<void(int)> answer);

    int wrongTries() const { return m_wrongTries; }
    // The delay before the answer to the n-th wrong try in a row (n from 1).
    static int delayForWrongTry(int n);

private:
    struct Pending {
        QString candidate;
        QPointer<QObject> context;
        std::function<void(int)> answer;
    };

    void next();
    void checked(bool right);
    void finish(int result);

    PasswordLock &m_lock;
    const Log &m_log;
    std::deque<Pending> m_waiting;
    Pending m_current;
    bool m_running = false;
    int m_wrongTries = 0;
    QTimer m_delay;
    QThreadPool m_pool;
};

} // namespace nct
