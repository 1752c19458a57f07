#pragma once
// A client of the local request socket on a thread of its own: sets a "Beep" task five
// hours ahead and removes it again, over and over, each request waiting for its answer.

#include "RequestFrame.h"
#include "core/TaskRequest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include <atomic>

namespace nct::bench {

using test::requestFrame;

class RequestStream final : public QThread {
public:
    // `pairs`: how many set-and-remove pairs, 0 until stop(); `pauseUs`: a pause after each pair.
    RequestStream(QString path, int pairs, int pauseUs = 0)
        : m_path(std::move(path)), m_pairs(pairs), m_pauseUs(pauseUs)
    {
    }
    void stop() { m_stop = true; }

    std::atomic<int> requests{0};
    qint64 addNs = 0, removeNs = 0, allNs = 0;

protected:
    void run() override
    {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        if (!socket.waitForConnected(5000))
            return;
        auto ask = [&](const QByteArray &bytes) {
            socket.write(bytes);
            socket.waitForBytesWritten(5000);
            while (socket.bytesAvailable() < 4 && socket.waitForReadyRead(5000)) {
            }
            ++requests;
            return qFromLittleEndian<qint32>(socket.read(4).constData());
        };
        TTaskRequest request = TTaskRequest::fresh(QDateTime::currentDateTime());
        request.name = QStringLiteral("Beep");
        request.kind = 2;
        request.hours = 5;
        const QByteArray add = requestFrame(0, 0, 0, request.pack() + '\0');
        QElapsedTimer all;
        all.start();
        for (int i = 0; (m_pairs == 0 || i < m_pairs) && !m_stop; ++i) {
            QElapsedTimer t;
            t.start();
            const qint32 id = ask(add);
            addNs += t.nsecsElapsed();
            t.restart();
            ask(requestFrame(1, 0, id));
            removeNs += t.nsecsElapsed();
            if (m_pauseUs > 0)
                QThread::usleep(m_pauseUs);
        }
        allNs = all.nsecsElapsed();
    }

private:
    QString m_path;
    int m_pairs;
    int m_pauseUs;
    std::atomic<bool> m_stop{false};
};

} // namespace nct::bench
