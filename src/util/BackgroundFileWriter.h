#pragma once
// Writes a file atomically on a thread of its own, so that the disk's sync never holds up
// the caller's thread. Only the newest content matters: content handed over while an
// earlier one still waits replaces it.

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace nct {

class BackgroundFileWriter {
public:
    struct Result {
        bool ok = false;
        QString error;   // why the write failed; the old file is then whole
    };

    // `finished` runs on the writer's thread after each write; it must only hand over.
    BackgroundFileWriter(QString path, std::function<void()> finished);
    ~BackgroundFileWriter();   // waits for the write that was handed over last
    BackgroundFileWriter(const BackgroundFileWriter &) = delete;
    BackgroundFileWriter &operator=(const BackgroundFileWriter &) = delete;

    void submit(QByteArray bytes);
    // The content in parts, joined on the writer's thread (records a caller keeps anyway).
    void submit(QByteArrayList parts);
    // Returns when every content handed over has been written (or replaced).
    void waitIdle();
    // The outcomes of the writes done since the last call, oldest first.
    QList<Result> takeResults();

private:
    void run();

    const QString m_path;
    const std::function<void()> m_finished;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<QByteArrayList> m_next;
    bool m_busy = false;
    bool m_stopping = false;
    QList<Result> m_results;
    std::thread m_thread;   // last: it starts once everything above exists
};

} // namespace nct
