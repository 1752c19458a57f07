/*
 * HttpTransfer owns a QThread. start() creates an HttpWorker, moves it onto that thread and calls
 * run() when the thread starts. The worker opens a QSaveFile at the target, sends a GET and
 * appends each chunk to it, counting bytes against maxBytes. onFinished() commits only when the
 * transfer was not aborted, too large or short-written, the reply has no error and the status is
 * 2xx. The worker's done() arrives queued on the owning thread in HttpTransfer::finish(), which
 * stops the thread (this deletes the worker) and emits done() once.
 */
#include "platform/HttpTransfer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <memory>

namespace nct::platform {

// Lives on the transfer's own thread; streams the reply into the file.
class HttpWorker final : public QObject {
    Q_OBJECT
public:
    // Only values are stored here. Every QObject is created in run(), on the worker thread, after
    // moveToThread.
    HttpWorker(QUrl url, QString target, TransferLimits limits)
        : m_url(std::move(url)), m_target(std::move(target)), m_limits(limits)
    {
    }

    void run()
    {
        // Written beside the target and renamed over it at the end: a reader sees the old
        // file or the whole new one, never a part.
        m_file = std::make_unique<QSaveFile>(m_target);
        // When opening fails, no request is sent and m_reply stays null, so a later abort() only
        // sets the flag.
        if (!m_file->open(QIODevice::WriteOnly)) {
            finish(false, QStringLiteral("Cannot write ") + m_target + QStringLiteral(": ") + m_file->errorString());
            return;
        }
        // The network manager is a child of the worker and is deleted with it.
        m_manager = new QNetworkAccessManager(this);
        QNetworkRequest request(m_url);
        // Redirects are followed, except from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // A transfer without a window to cancel it cannot hang for ever: the time-out
        // counts from the last byte that came (or from the request).
        request.setTransferTimeout(m_limits.silenceMs);
        m_reply = m_manager->get(request);
        // metaDataChanged is connected first so the announced size can be checked before any body
        // chunk is stored.
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpWorker::checkAnnouncedSize);
        connect(m_reply, &QNetworkReply::readyRead, this, &HttpWorker::store);
        connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpWorker::progress);
        connect(m_reply, &QNetworkReply::finished, this, &HttpWorker::onFinished);
    }

    void abort()
    {
        m_aborted = true;
        // Runs on the worker thread through the queued call in cancel(). After onFinished() the
        // reply pointer is null and only the flag changes.
        if (m_reply)
            m_reply->abort();   // ends in onFinished
    }

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void done(bool ok, const QString &error);

private:
    // maxBytes 0 means no bound. With maxBytes 1000, a body of 1000 bytes passes and 1001 fails.
    bool overBound(qint64 bytes) const { return m_limits.maxBytes > 0 && bytes > m_limits.maxBytes; }

    void stopOverBound()
    {
        // The flag is set before the abort, so store() writes nothing more and failureText()
        // reports the size rather than a cancel.
        m_tooLarge = true;
        m_reply->abort();
    }

    // A server that announces a body over the bound is not read at all.
    void checkAnnouncedSize()
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (!m_tooLarge && length.isValid() && overBound(length.toLongLong()))
            stopOverBound();
    }

    void store()
    {
        if (m_tooLarge || m_writeFailed)
            return;
        const QByteArray bytes = m_reply->readAll();
        // Bytes are counted before they are written. With maxBytes 1000 and 900 bytes written, a
        // 200-byte chunk makes 1100 and is dropped whole.
        m_written += bytes.size();
        if (overBound(m_written)) {
            stopOverBound();
            return;
        }
        // A short write stops the download, and onFinished() then discards the file.
        if (m_file->write(bytes) != bytes.size()) {
            m_writeFailed = true;
            m_reply->abort();
        }
    }

    void onFinished()
    {
        // Reads whatever the reply still holds when it finishes.
        if (!m_aborted && !m_writeFailed && !m_tooLarge)
            store();
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A reply with no HTTP status, such as one that failed before any answer, never counts as
        // success.
        const bool httpOk = status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
        bool ok = !m_aborted && !m_writeFailed && !m_tooLarge && m_reply->error() == QNetworkReply::NoError && httpOk;
        QString error;
        // commit() is what replaces the target. When it fails, the result is a failure carrying
        // the file's error text.
        if (ok && !m_file->commit()) {
            ok = false;
            error = QStringLiteral("Cannot write ") + m_target + QStringLiteral(": ") + m_file->errorString();
        } else if (!ok) {
            // Discards the partly written file and leaves the old target as it was.
            m_file->cancelWriting();
            error = failureText(status);
        }
        m_reply->deleteLater();
        // Nulled so that a later abort() does not touch the deleted reply.
        m_reply = nullptr;
        finish(ok, error);
    }

    QString failureText(const QVariant &status) const
    {
        // The worker's own flags are checked first, because its own aborts also surface as
        // OperationCanceledError. The default silenceMs of 120000 reads "No answer for 120 s".
        if (m_aborted)
            return QStringLiteral("Cancelled");
        if (m_tooLarge)
            return QStringLiteral("More than ") + QString::number(m_limits.maxBytes) + QStringLiteral(" bytes");
        if (m_writeFailed)
            return QStringLiteral("Cannot write ") + m_target + QStringLiteral(": ") + m_file->errorString();
        // Our own abort is the only other cancel: the silence time ran out.
        if (m_reply->error() == QNetworkReply::OperationCanceledError || m_reply->error() == QNetworkReply::TimeoutError)
            return QStringLiteral("No answer for ") + QString::number(m_limits.silenceMs / 1000.0)
                   + QStringLiteral(" s");
        if (m_reply->error() != QNetworkReply::NoError)
            return m_reply->errorString();
        return QStringLiteral("HTTP status ") + (status.isValid() ? status.toString() : QStringLiteral("missing"));
    }

    void finish(bool ok, const QString &error)
    {
        // run() and onFinished() can both reach this, but done() is emitted once.
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT done(ok, error);
    }

    QUrl m_url;
    QString m_target;
    TransferLimits m_limits;
    std::unique_ptr<QSaveFile> m_file;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    qint64 m_written = 0;
    bool m_aborted = false;
    bool m_writeFailed = false;
    bool m_tooLarge = false;
    bool m_finished = false;
};

HttpTransfer::HttpTransfer(QUrl url, QString target, TransferLimits limits, QObject *parent)
    : Transfer(parent), m_url(std::move(url)), m_target(std::move(target)), m_limits(limits)
{
    m_thread.setObjectName(QStringLiteral("TDownloadThread"));
}

HttpTransfer::~HttpTransfer()
{
    if (m_thread.isRunning()) {
        m_thread.quit();   // the worker and its transfer go with the thread
        m_thread.wait();
    }
}

void HttpTransfer::start()
{
    // A second start(), or one after the transfer ended, does nothing.
    if (m_worker || m_done)
        return;
    m_worker = new HttpWorker(m_url, m_target, m_limits);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_worker, &HttpWorker::run);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Progress that arrives after done() is dropped.
    connect(m_worker, &HttpWorker::progress, this, [this](qint64 received, qint64 total) {
        if (!m_done)
            Q_EMIT progress(received, total);
    });
    // The worker lives on m_thread, so this connection is queued and finish() runs on the thread
    // that owns the transfer.
    connect(m_worker, &HttpWorker::done, this, &HttpTransfer::finish);
    m_thread.start();
}

void HttpTransfer::cancel()
{
    if (m_done || !m_worker)
        return;
    // Queued, so abort() runs on the worker thread where the reply lives. Cancelling before
    // start() or after done() does nothing.
    QMetaObject::invokeMethod(m_worker, &HttpWorker::abort, Qt::QueuedConnection);
}

void HttpTransfer::finish(bool ok, const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    // The thread is stopped and joined before done() is emitted, so listeners see done() only
    // after the worker thread has ended.
    m_thread.quit();
    m_thread.wait();
    setErrorText(error);
    Q_EMIT done(ok);
}

} // namespace nct::platform

#include "HttpTransfer.moc"
