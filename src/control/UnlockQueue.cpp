/*
 * Runs unlock requests one at a time. submit appends a request and calls next, and next starts a
 * check on the one-thread pool. checked gets the verdict back on this object's thread, and finish
 * answers the caller and calls next again. After a wrong password the delay timer holds the queue
 * until it fires.
 */
#include "control/UnlockQueue.h"

#include "settings/PasswordLock.h"
#include "util/Log.h"

namespace nct {

UnlockQueue::UnlockQueue(PasswordLock &lock, const Log &log, QObject *parent)
    : QObject(parent), m_lock(lock), m_log(log)
{
    m_pool.setMaxThreadCount(1);
    m_delay.setSingleShot(true);
    // Only checked starts this timer, and its timeout answers -2 and frees the queue.
    connect(&m_delay, &QTimer::timeout, this, [this] { finish(-2); });
}

UnlockQueue::~UnlockQueue()
{
    m_pool.waitForDone();   // its answer, queued to this object, is dropped with it
}

int UnlockQueue::delayForWrongTry(int n)
{
    int delay = kFirstDelayMs;
    // For example, n = 3 gives 2000 ms, while n = 7 reaches 32000, which is then cut to 30000.
    for (int i = 1; i < n && delay < kLongestDelayMs; ++i)
        delay *= 2;
    return std::min(delay, kLongestDelayMs);
}

void UnlockQueue::submit(const QString &candidate, QObject *context, std::function<void(int)> answer)
{
    m_waiting.push_back({candidate, context, std::move(answer)});
    next();
}

void UnlockQueue::next()
{
    while (!m_running && !m_waiting.empty()) {
        Pending request = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (!request.context)
            continue;   // its sender went away while it waited
        if (!m_lock.passwordSet()) {
            request.answer(-3);
            continue;
        }
        // A missing hash is handled as a wrong password, delay included.
        const std::optional<QString> stored = m_lock.storedHash();
        m_current = std::move(request);
        m_running = true;
        if (!stored) {
            checked(false);
            return;
        }
        // The verdict is posted back queued, so the lock only changes on this object's thread.
        m_pool.start([this, stored = *stored, candidate = m_current.candidate] {
            const bool right = PasswordLock::verifyPassword(stored, candidate);
            QMetaObject::invokeMethod(this, [this, right] { checked(right); }, Qt::QueuedConnection);
        });
    }
}

void UnlockQueue::checked(bool right)
{
    if (right) {
        m_wrongTries = 0;
        if (m_lock.passwordSet())
            m_lock.unlock();
        finish(1);
        return;
    }
    ++m_wrongTries;
    const int delay = delayForWrongTry(m_wrongTries);
    m_log.write(QStringLiteral("Wrong password in an unlock request (%1 in a row); answered in %2 ms")
                    .arg(m_wrongTries)
                    .arg(delay));
    m_delay.start(delay);
}

void UnlockQueue::finish(int result)
{
    // The slot is cleared before the answer runs, so a submit made inside the answer can start at
    // once.
    Pending done = std::exchange(m_current, {});
    m_running = false;
    if (done.context)
        done.answer(result);
    next();
}

} // namespace nct
