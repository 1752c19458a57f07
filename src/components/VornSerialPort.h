#pragma once
// `TVornSerialPort`: one serial port, opened by name, read without a thread of its own
// (a read notifier on the main thread) and written without ever waiting.
//
// Received bytes are cut into messages (SerialFramer: a line end, or a pause of `Delay`
// ms) and handed on one at a time from the event loop, never from inside the read
// notice: a message whose handling opens a modal box lets later messages reach the
// handler's own guard instead of being held back or handled inside the box.
//
// A device that goes away (end of file, EIO, hang-up) closes the port once, with one log
// line; it is not opened again by itself.

#include "components/SerialFramer.h"
#include "platform/Platform.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

class QSocketNotifier;

namespace nct {

class Log;

class TVornSerialPort final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxComNumber = 254;
    // What a send may take before it is dropped: the constant plus so much per byte.
    static constexpr int kWriteTotalTimeoutConstant = 1000;
    static constexpr int kWriteTotalTimeoutMultiplier = 100;
    // Bytes waiting to be sent; a send beyond is refused.
    static constexpr qsizetype kMaxQueuedOutput = 64 * 1024;
    // Messages read but not yet handed on; more are dropped with a log line.
    static constexpr size_t kMaxWaiting = 256;

    TVornSerialPort(platform::Devices &devices, const Log &log, QObject *parent = nullptr);
    ~TVornSerialPort() override;

    // "COM1" … "COM254", trimmed and in any case, give 1 … 254; anything else 0.
    static int comNumber(const QString &name);

    // Chooses the port by name: "COMn" names the n-th present port, an absolute path that
    // device, an empty name none, and any other name the custom port under /dev.
    void setPort(const QString &name);
    // "COMn", the path, or the custom port's name; empty when none is chosen.
    QString port() const;
    // "vcom1" when empty or blank.
    void setCustomPortName(const QString &name) { m_customPortName = name; }
    QString customPortName() const;
    // The pause after which unended bytes are a message (Delay, also called Interval).
    void setDelay(int ms) { m_delayMs = ms; }
    int delay() const { return m_delayMs; }
    void setBaudRate(quint32 baud) { m_setup.baudRate = baud; }
    void setEnableDTROnOpen(bool on) { m_setup.raiseDtr = on; }
    void setEnableRTSOnOpen(bool on) { m_setup.raiseRts = on; }
    // WriteTotalTimeoutMultiplier (ms per byte) and WriteTotalTimeoutConstant (ms).
    void setWriteTimeouts(int multiplier, int constant)
    {
        m_writeTimeoutMultiplier = multiplier;
        m_writeTimeoutConstant = constant;
    }

    // The device the chosen port opens; empty for none or a COM port that is not present.
    QString devicePath() const;

    enum class OpenResult {
        Opened,
        Unchanged,    // no port chosen, or the chosen one is open already
        NotPresent,   // no such port or device
        Failed,       // present, but busy, no terminal, or the line could not be set
    };
    OpenResult openPort(QString *error = nullptr);
    // True when the port is open afterwards; never throws for a missing or busy port.
    bool open() { return openPort() == OpenResult::Opened; }
    void close();
    bool isOpen() const { return m_line != nullptr; }
    // The device of the open port.
    QString openDevice() const { return m_openDevice; }

    // Queues `text` up to its first zero character, in Windows-1252, and writes what the
    // device takes now; the rest follows when it can, or is dropped with a log line after
    // the write time-out. The number of bytes queued, or -1 with `error` ("COM5 is not
    // open. Serial port is not connected." on a closed port).
    qint64 send(const QString &text, QString *error = nullptr);

Q_SIGNALS:
    // OnReceive: one message.
    void received(const QString &message);
    // The device went away and the port is closed.
    void vanished();

private:
    void readReady();
    void quietEnded();
    void takeMessages(const QList<QByteArray> &messages);
    void scheduleHandOn();
    void handOnNext();
    void flushOutput();
    void dropLateOutput();
    void armOutputDeadline();
    void fault(const QString &reason);

    platform::Devices &m_devices;
    const Log &m_log;
    platform::SerialLineSetup m_setup;
    QString m_portName;             // as chosen: "COMn" normal form, a path, or a custom name
    int m_comNumber = 0;
    bool m_custom = false;
    QString m_customPortName = QStringLiteral("vcom1");
    int m_delayMs = 100;
    int m_writeTimeoutMultiplier = kWriteTotalTimeoutMultiplier;
    int m_writeTimeoutConstant = kWriteTotalTimeoutConstant;

    std::unique_ptr<platform::SerialLine> m_line;
    QString m_openDevice;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    SerialFramer m_framer;
    QTimer m_quiet;
    std::deque<QString> m_waiting;
    bool m_handOnScheduled = false;

    struct Chunk {
        QByteArray bytes;
        qsizetype written = 0;
        QDeadlineTimer deadline;
    };
    std::deque<Chunk> m_output;
    qsizetype m_queuedBytes = 0;
    QTimer m_outputDeadline;
};

} // namespace nct
