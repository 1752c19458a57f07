#include "actions/DownloadThread.h"

#include "actions/DownloadWindow.h"
#include "core/MessagePane.h"
#include "util/TextRoutines.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

namespace nct {

namespace {
constexpr int kStalledTransferMs = 120'000;
} // namespace

// Lives on the download's own thread with its own network manager; streams the reply
// into a file that replaces the old one only when the whole transfer succeeded.
class DownloadWorker final : public QObject {
    Q_OBJECT
public:
    DownloadWorker(QUrl url, QString target) : m_url(std::move(url)), m_target(std::move(target)) {}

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
        // A server that sends nothing more for this long ends the transfer as failed, so
        // that a download without a window to cancel it cannot hang for ever.
        request.setTransferTimeout(kStalledTransferMs);
        m_reply = m_manager->get(request);
        connect(m_reply, &QNetworkReply::readyRead, this, &DownloadWorker::store);
        connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadWorker::progress);
        connect(m_reply, &QNetworkReply::finished, this, &DownloadWorker::onFinished);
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
        bool ok = !m_aborted && !m_writeFailed && m_reply->error() == QNetworkReply::NoError
                  && status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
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

namespace {
// Only web addresses are fetched: a URL must not read local files or other schemes
// into the download folder on another computer's request.
bool isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
} // namespace

TDownloadThread::TDownloadThread(QString url, QString folder, MessagePane &pane, Texts texts,
                                 DownloadWindowFactory *windows, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_pane(pane), m_texts(std::move(texts)), m_windows(windows)
{
    // The file is named after the text after the URL's last "/"; a name that would
    // leave the folder is no name.
    const QString name = urlLastPart(m_url.trimmed());
    if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
        m_target = QDir(folder).filePath(name);
    m_thread.setObjectName(QStringLiteral("TDownloadThread"));
}

TDownloadThread::~TDownloadThread()
{
    m_window.reset();
    if (m_thread.isRunning()) {
        m_thread.quit();   // the worker and its transfer go with the thread
        m_thread.wait();
    }
}

void TDownloadThread::start()
{
    if (m_windows)
        m_window = m_windows->open(m_url, [this] { cancel(); });
    const QUrl url(m_url.trimmed());
    if (m_target.isEmpty() || !isWebUrl(url)) {
        QMetaObject::invokeMethod(this, [this] { onDone(false); }, Qt::QueuedConnection);
        return;
    }
    m_worker = new DownloadWorker(url, m_target);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_worker, &DownloadWorker::run);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &DownloadWorker::progress, this, &TDownloadThread::onProgress);
    connect(m_worker, &DownloadWorker::done, this, &TDownloadThread::onDone);
    m_thread.start();
}

void TDownloadThread::cancel()
{
    if (m_done || !m_worker)
        return;
    QMetaObject::invokeMethod(m_worker, &DownloadWorker::abort, Qt::QueuedConnection);
}

void TDownloadThread::onProgress(qint64 received, qint64 total)
{
    if (m_done || (received == m_received && total == m_total))
        return;
    m_received = received;
    m_total = total;
    if (m_window)
        m_window->setProgress(received, total);
    Q_EMIT progressChanged(received, total);
}

void TDownloadThread::onDone(bool ok)
{
    if (m_done)
        return;
    m_done = true;
    if (!ok)
        m_pane.append(m_texts.download + QStringLiteral(" - ") + m_url + QLatin1Char(' ') + m_texts.failed,
                      MessagePane::Color::Red);
    m_window.reset();
    m_thread.quit();
    m_thread.wait();
    Q_EMIT finished(ok);
    deleteLater();
}

} // namespace nct

#include "DownloadThread.moc"
