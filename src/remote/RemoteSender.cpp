/*
 * Sends datagrams to other instances in two ways. Record jobs queued by send wait in m_jobs under
 * m_mutex; the worker thread started in the constructor moves up to kMaxActiveJobs of them into
 * its own active list, sends one round of each per pass, and reports progress through m_finished
 * and m_progress, which waitUntilSent waits on. Text-format datagrams never touch that thread:
 * sendTextNow sends on the caller's thread after pumping events, and sendTextReply queues replies
 * that m_textTimer releases one per timeout.
 */
#include "remote/RemoteSender.h"

#include "actions/Pump.h"
#include "platform/Platform.h"
#include "util/Log.h"

#include <algorithm>
#include <chrono>

namespace nct {

RemoteSender::RemoteSender(platform::Network &network, const Log &log, QObject *parent)
    : QObject(parent), m_network(network), m_log(log)
{
    // Single-shot and restarted by sendNextTextReply only while replies remain, so the timer does
    // not tick when nothing waits.
    m_textTimer.setSingleShot(true);
    m_textTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_textTimer, &QTimer::timeout, this, &RemoteSender::sendNextTextReply);
    // Started in the body, after every member is constructed, because run uses the mutex, the
    // conditions and the job queue at once.
    m_thread = std::thread([this] { run(); });
}

RemoteSender::~RemoteSender()
{
    {
        // Waiting jobs are discarded and counted as finished, and the worker, which checks m_stop
        // only at the top of its loop, finishes a pass under way before join returns.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_finished += m_jobs.size();
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_progress.notify_all();
    m_thread.join();
}

bool RemoteSender::send(const QByteArray &datagram, const QString &hosts, quint16 port, int rounds, Kind kind)
{
    if (port == 0 || rounds <= 0)
        return false;
    QString dropped;
    bool queued = true;
    {
        std::lock_guard lock(m_mutex);
        // At the cap the oldest waiting reply makes room and counts as finished; when only
        // requests wait, the new datagram is the one refused, whatever its kind. Example: 256
        // waiting requests and a new reply: the reply is dropped and false returned.
        if (m_jobs.size() >= std::size_t(kMaxJobs)) {
            const auto reply = std::find_if(m_jobs.begin(), m_jobs.end(),
                                            [](const Job &j) { return j.kind == Kind::Reply; });
            if (reply != m_jobs.end()) {
                dropped = reply->hosts.join(QLatin1Char(';'));
                m_jobs.erase(reply);
                ++m_finished;
            } else {
                dropped = hosts;
                queued = false;
            }
        }
        if (queued) {
            // The hosts are split once here; the thread sends to the pieces in the order given.
            m_jobs.push_back(Job{datagram, hosts.split(QLatin1Char(';')), port, rounds, kind});
            ++m_queued;
        }
    }
    // The log line is written after the lock is released.
    if (!dropped.isNull())
        m_log.write(QStringLiteral("Remote: too many messages waiting to be sent; one to ") + dropped
                    + QStringLiteral(" was dropped"));
    if (queued)
        m_wake.notify_one();
    return queued;
}

bool RemoteSender::waitUntilSent(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // The target is the count of jobs taken in up to this call, so later jobs do not lengthen the
    // wait; because m_finished also counts dropped jobs, a dropped one does not hold it up.
    const quint64 target = m_queued;
    return m_progress.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_finished >= target; });
}

quint64 RemoteSender::datagramsOut() const
{
    std::lock_guard lock(m_mutex);
    return m_datagramsOut;
}

void RemoteSender::run()
{
    // The socket belongs to this thread: it is made and used here only.
    std::unique_ptr<platform::DatagramChannel> channel = m_network.openDatagramChannel();
    // Jobs under way go round together: each pass sends one round of every one of them,
    // then pauses 5 ms, so one job's rounds keep their spacing while a reply to one
    // computer never waits for the rounds of many others.
    std::vector<Job> active;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Jobs still active keep the loop going without new sends; the wait only blocks when
            // both lists are empty.
            m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty() || !active.empty(); });
            // Jobs still active are abandoned at stop.
            if (m_stop)
                return;
            // Waiting jobs join in arrival order until kMaxActiveJobs are under way; the rest wait
            // for a slot.
            while (!m_jobs.empty() && active.size() < std::size_t(kMaxActiveJobs)) {
                active.push_back(std::move(m_jobs.front()));
                m_jobs.pop_front();
            }
        }
        quint64 sent = 0;
        for (Job &job : active) {
            for (const QString &host : std::as_const(job.hosts)) {
                QString error;
                // Every attempt counts in sent, failed or not.
                channel->send(job.datagram, host, job.port, &error);   // a failure: the next address
                ++sent;
            }
            --job.rounds;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRoundPauseMs));
        // Jobs whose last round just went out leave together, the others keep their order.
        // Example: a job of 3 rounds goes out in three passes about 5 ms apart, then counts as
        // finished.
        const auto done = std::remove_if(active.begin(), active.end(), [](const Job &j) { return j.rounds <= 0; });
        const quint64 finished = quint64(active.end() - done);
        active.erase(done, active.end());
        {
            std::lock_guard lock(m_mutex);
            m_datagramsOut += sent;
            m_finished += finished;
        }
        // Waiters are only woken when m_finished changed, the one value their predicate reads.
        if (finished)
            m_progress.notify_all();
    }
}

bool RemoteSender::sendTextNow(const QByteArray &datagram, const QString &address, quint16 port, QString *error)
{
    // The pause comes before the address check, so even a blank address costs 100 ms, and other
    // handlers can run before this returns.
    pumpEventsFor(kTextPauseMs);
    if (address.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("No address");
        return false;
    }
    if (m_network.sendDatagram(datagram, address.trimmed(), port))
        return true;
    if (error)
        *error = QStringLiteral("The datagram could not be sent to ") + address;
    return false;
}

void RemoteSender::sendTextReply(const QByteArray &datagram, const QString &address, quint16 port)
{
    // Capped like the job queue, but here the new reply is the one dropped.
    if (m_textReplies.size() >= std::size_t(kMaxJobs)) {
        m_log.write(QStringLiteral("Remote: too many replies waiting to be sent; one to ") + address
                    + QStringLiteral(" was dropped"));
        return;
    }
    m_textReplies.push_back({datagram, address, port});
    // Only a reply queued while the timer is idle starts it, so the first goes out 100 ms after
    // queuing and each next one 100 ms after the one before.
    if (!m_textTimer.isActive())
        m_textTimer.start(kTextPauseMs);
}

void RemoteSender::sendNextTextReply()
{
    if (m_textReplies.empty())
        return;
    // Taken off the queue before the send, so a failed send is logged and not retried.
    const TextReply reply = std::move(m_textReplies.front());
    m_textReplies.pop_front();
    if (!m_network.sendDatagram(reply.datagram, reply.address, reply.port))
        m_log.handled(QStringLiteral("ServerSocket"),
                      QStringLiteral("The reply could not be sent to ") + reply.address);
    if (!m_textReplies.empty())
        m_textTimer.start(kTextPauseMs);
}

} // namespace nct
