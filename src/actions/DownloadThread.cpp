#include "actions/DownloadThread.h"

#include "actions/DownloadWindow.h"
#include "core/MessagePane.h"
#include "platform/Platform.h"
#include "util/TextRoutines.h"

#include <QDir>
#include <QUrl>

namespace nct {

namespace {
// Only web addresses are fetched: a URL must not read local files or other schemes
// into the download folder on another computer's request.
bool isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
} // namespace

TDownloadThread::TDownloadThread(platform::Network &network, QString url, QString folder, MessagePane &pane,
                                 Texts texts, DownloadWindowFactory *windows, QObject *parent)
    : QObject(parent), m_network(network), m_url(std::move(url)), m_pane(pane), m_texts(std::move(texts)),
      m_windows(windows)
{
    // The file is named after the text after the URL's last "/"; a name that would
    // leave the folder is no name.
    const QString name = urlLastPart(m_url.trimmed());
    if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
        m_target = QDir(folder).filePath(name);
}

TDownloadThread::~TDownloadThread()
{
    m_window.reset();
    m_transfer.reset();   // a running transfer stops with it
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
    m_transfer = m_network.download(url, m_target);
    connect(m_transfer.get(), &platform::Transfer::progress, this, &TDownloadThread::onProgress);
    connect(m_transfer.get(), &platform::Transfer::done, this, &TDownloadThread::onDone);
    m_transfer->start();
}

void TDownloadThread::cancel()
{
    if (m_done || !m_transfer)
        return;
    m_transfer->cancel();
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
    Q_EMIT finished(ok);
    deleteLater();
}

} // namespace nct

