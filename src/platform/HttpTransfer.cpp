#include "platform/HttpTransfer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <memory>

namespace nct::platform {

namespace {
constexpr int kStalledTransferMs = 120'000;
} // namespace

// Lives on the transfer's own thread; streams the reply into the file.
class HttpWorker final : public QObject {
    Q_OBJECT
public:
    HttpWorker(QUrl url, QString target) : m_url(std::move(url)), m_target(std::move(target)) {}

    void run()
    {
        m_file = std::make_unique<QSaveFile>(m_target);
        if (!m_file->open(QIODevice::WriteOnly)) {
            finish(false);
            return;
        }
        m_manager = new QNetworkAccessManager(this);
        QNetworkRequest request(m_url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // A transfer without a window to cancel it cannot hang for ever.
        request.setTransferTimeout(kStalledTransferMs);
        m_reply = m_manager->get(request);
        connect(m_reply, &QNetworkReply::readyRead, this, &HttpWorker::store);
        connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpWorker::progress);
        connect(m_reply, &QNetworkReply::finished, this, &HttpWorker::onFinished);
    }

    void abort()
    {
        m_aborted = true;
        if (m_reply)
            m_reply->abort();   // ends in onFinished
    }

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void done(bool ok);

private:
    void store()
    {
        const QByteArray bytes = m_reply->readAll();
        if (!m_writeFailed && m_file->write(bytes) != bytes.size())
            m_writeFailed = true;
        if (m_writeFailed)
            m_reply->abort();
    }

    void onFinished()
    {
        if (!m_aborted && !m_writeFailed)
            store();
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        bool ok = !m_aborted && !m_writeFailed && m_reply->error() == QNetworkReply::NoError && status.isValid()
                  && status.toInt() >= 200 && status.toInt() < 300;
        if (ok)
            ok = m_file->commit();
        else
            m_file->cancelWriting();
        m_reply->deleteLater();
        m_reply = nullptr;
        finish(ok);
    }

    void finish(bool ok)
    {
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT done(ok);
    }

    QUrl m_url;
    QString m_target;
    std::unique_ptr<QSaveFile> m_file;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    bool m_aborted = false;
    bool m_writeFailed = false;
    bool m_finished = false;
};

HttpTransfer::HttpTransfer(QUrl url, QString target, QObject *parent)
    : Transfer(parent), m_url(std::move(url)), m_target(std::move(target))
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
    if (m_worker || m_done)
        return;
    m_worker = new HttpWorker(m_url, m_target);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_worker, &HttpWorker::run);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &HttpWorker::progress, this, [this](qint64 received, qint64 total) {
        if (!m_done)
            Q_EMIT progress(received, total);
    });
    connect(m_worker, &HttpWorker::done, this, &HttpTransfer::finish);
    m_thread.start();
}

void HttpTransfer::cancel()
{
    if (m_done || !m_worker)
        return;
    QMetaObject::invokeMethod(m_worker, &HttpWorker::abort, Qt::QueuedConnection);
}

void HttpTransfer::finish(bool ok)
{
    if (m_done)
        return;
    m_done = true;
    m_thread.quit();
    m_thread.wait();
    Q_EMIT done(ok);
}

} // namespace nct::platform

#include "HttpTransfer.moc"
