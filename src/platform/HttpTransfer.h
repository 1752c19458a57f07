#pragma once
// The real download: a web address fetched on a thread of its own with its own network
// manager, streamed into a file that replaces the old one only when the whole transfer
// succeeded (written beside it, renamed at the end). A body over the size bound, or a
// server that sends nothing for the silence time (two minutes unless bounded otherwise),
// ends it as failed.

#include "platform/Platform.h"

#include <QThread>

namespace nct::platform {

class HttpWorker;

class HttpTransfer final : public Transfer {
    Q_OBJECT
public:
    HttpTransfer(QUrl url, QString target, TransferLimits limits = {}, QObject *parent = nullptr);
    // Stops a running transfer and waits for its thread; nothing is reported then.
    ~HttpTransfer() override;

    void start() override;
    void cancel() override;

private:
    void finish(bool ok, const QString &error);

    QUrl m_url;
    QString m_target;
    TransferLimits m_limits;
    QThread m_thread;
    HttpWorker *m_worker = nullptr;   // lives on m_thread
    bool m_done = false;
};

} // namespace nct::platform
