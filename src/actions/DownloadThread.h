#pragma once
// The worker of a "Download" task: fetches a URL into the download folder, under the
// part of the URL after its last "/", through the platform's transfer, with a progress window
// that can cancel it. A failure or a cancel shows "<Download> - <URL> <failed>" in red
// in the message pane; the worker writes nothing to the log. It frees itself when done.

#include <QObject>
#include <QString>

#include <memory>

namespace nct {

class DownloadWindow;
class DownloadWindowFactory;
class MessagePane;
namespace platform { class Network; class Transfer; }

class TDownloadThread final : public QObject {
    Q_OBJECT
public:
    struct Texts {
        QString download;   // the name of the kind "Download"
        QString failed;     // the word for "failed"
    };

    // `folder` is the download folder; `windows` may be null.
    TDownloadThread(platform::Network &network, QString url, QString folder, MessagePane &pane, Texts texts,
                    DownloadWindowFactory *windows, QObject *parent = nullptr);
    // Stops a running transfer and waits for its thread; nothing is reported then.
    ~TDownloadThread() override;

    // Opens the window and starts the transfer.
    void start();
    // Stops the transfer; it ends as failed. Safe to call more than once.
    void cancel();

    // The file the download goes to; empty when the URL names none.
    QString targetPath() const { return m_target; }

Q_SIGNALS:
    void progressChanged(qint64 received, qint64 total);
    // The download ended (on the main thread); the object deletes itself afterwards.
    void finished(bool ok);

private:
    void onProgress(qint64 received, qint64 total);
    void onDone(bool ok);

    platform::Network &m_network;
    QString m_url;
    QString m_target;
    MessagePane &m_pane;
    Texts m_texts;
    DownloadWindowFactory *m_windows;
    std::unique_ptr<DownloadWindow> m_window;
    std::unique_ptr<platform::Transfer> m_transfer;
    qint64 m_total = -2;
    qint64 m_received = -1;
    bool m_done = false;
};

} // namespace nct
