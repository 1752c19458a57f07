/*
 * Writes the newest submitted content to one file on a worker thread, using writeFileAtomically,
 * and keeps each outcome for takeResults(). submit() replaces whatever still waits in m_next and
 * wakes run(); run() takes it under m_mutex, writes with the lock released, then records the
 * result and signals m_idle. waitIdle() and the destructor wait until nothing waits and nothing is
 * being written, and the destructor then sets m_stopping so that run() returns and the thread can
 * be joined.
 */
#include "util/BackgroundFileWriter.h"

#include "util/AtomicFile.h"

namespace nct {

BackgroundFileWriter::BackgroundFileWriter(QString path, std::function<void()> finished)
    : m_path(std::move(path)), m_finished(std::move(finished)), m_thread([this] { run(); })
{
}

BackgroundFileWriter::~BackgroundFileWriter()
{
    {
        std::unique_lock lock(m_mutex);
        // The last submitted content is written before the thread is told to stop.
        m_idle.wait(lock, [this] { return !m_next && !m_busy; });
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void BackgroundFileWriter::submit(QByteArray bytes)
{
    submit(QByteArrayList{std::move(bytes)});
}

void BackgroundFileWriter::submit(QByteArrayList parts)
{
    {
        const std::lock_guard lock(m_mutex);
        m_next = std::move(parts);
    }
    m_wake.notify_one();
}

void BackgroundFileWriter::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_next && !m_busy; });
}

QList<BackgroundFileWriter::Result> BackgroundFileWriter::takeResults()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_results, {});
}

void BackgroundFileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_next || m_stopping; });
        if (!m_next)
            return;   // stopping, nothing left to write
        QByteArrayList parts = std::move(*m_next);
        m_next.reset();
        // m_busy is set before the lock is released, so waitIdle() cannot return between taking
        // the content and finishing its write.
        m_busy = true;
        lock.unlock();
        Result result;
        result.ok = writeFileAtomically(m_path, parts.size() == 1 ? parts.first() : parts.join(), &result.error);
        parts.clear();   // the parts are let go here, not on the caller's thread
        lock.lock();
        m_results.append(result);
        m_busy = false;
        // Idle is signalled only when no newer content arrived during the write; otherwise the
        // next loop writes it first.
        if (!m_next)
            m_idle.notify_all();
        if (m_finished) {
            // m_finished runs without the lock, so it may call takeResults() or submit(), which
            // take the same non-recursive mutex.
            lock.unlock();
            m_finished();
            lock.lock();
        }
    }
}

} // namespace nct
