/*
 * Runs a serial line from the event loop without blocking. openPort turns the configured name into
 * a device, opens it and watches its descriptor with a read notifier and a write notifier.
 * Received bytes pass through the SerialFramer, a pause timer ends unterminated messages, and
 * decoded messages are queued and emitted through received, one per event-loop pass. Outgoing text
 * is encoded, queued as chunks with their own deadlines and written as fast as the line accepts
 * it; a chunk that misses its deadline is dropped. Any read or write error closes the port through
 * fault(), which emits vanished.
 */
#include "components/VornSerialPort.h"

#include "util/Log.h"
#include "util/Win1252.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

namespace nct {

namespace {
const QString kComponent = QStringLiteral("VornSerialPort");
// Reads per read notice: a flood is taken in bounded steps, the event loop runs between.
constexpr int kReadsPerNotice = 16;
constexpr qint64 kReadSize = 4096;
} // namespace

TVornSerialPort::TVornSerialPort(platform::Devices &devices, const Log &log, QObject *parent)
    : QObject(parent), m_devices(devices), m_log(log)
{
    // m_quiet measures the pause after the last bytes received; readReady restarts it while a
    // message is unended.
    m_quiet.setSingleShot(true);
    m_quiet.setTimerType(Qt::PreciseTimer);
    connect(&m_quiet, &QTimer::timeout, this, &TVornSerialPort::quietEnded);
    // One timer serves every queued chunk, because armOutputDeadline always sets it to the
    // earliest deadline.
    m_outputDeadline.setSingleShot(true);
    m_outputDeadline.setTimerType(Qt::PreciseTimer);
    connect(&m_outputDeadline, &QTimer::timeout, this, &TVornSerialPort::dropLateOutput);
}

TVornSerialPort::~TVornSerialPort()
{
    close();
}

int TVornSerialPort::comNumber(const QString &name)
{
    const QString n = name.trimmed();
    // The length limits allow one to three characters after "COM".
    if (n.size() < 4 || n.size() > 6 || !n.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int number = n.mid(3).toInt(&ok);
    // Digits only: "COM+5" or "COM 5" name no port.
    for (QChar c : n.mid(3))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    // A number outside 1..kMaxComNumber, such as COM0, gives 0, which means the name is not a COM
    // port.
    return ok && number >= 1 && number <= kMaxComNumber ? number : 0;
}

void TVornSerialPort::setPort(const QString &name)
{
    const QString n = name.trimmed();
    // A COM name is stored in canonical form, so " com3 " becomes "COM3".
    m_comNumber = comNumber(n);
    m_custom = false;
    if (m_comNumber > 0) {
        m_portName = QStringLiteral("COM%1").arg(m_comNumber);
    } else if (n.isEmpty()) {
        m_portName.clear();
    } else if (QDir::isAbsolutePath(n)) {
        m_portName = QDir::cleanPath(n);
    } else {
        // Any other text only keeps m_portName non-empty. port() and devicePath() use
        // customPortName() instead of it.
        m_custom = true;
        m_portName = n;
    }
}

QString TVornSerialPort::port() const
{
    return m_custom ? customPortName() : m_portName;
}

QString TVornSerialPort::customPortName() const
{
    const QString n = m_customPortName.trimmed();
    // An empty custom name falls back to vcom1.
    return n.isEmpty() ? QStringLiteral("vcom1") : n;
}

QString TVornSerialPort::devicePath() const
{
    if (m_comNumber > 0) {
        // COMn is the n-th serial device the system lists, so COM1 is the first entry. A number
        // past the end of the list gives an empty path.
        const QStringList present = m_devices.serialPorts();
        return m_comNumber <= present.size() ? present.at(m_comNumber - 1) : QString();
    }
    if (m_custom) {
        // A plain name of /dev only.
        const QString n = customPortName();
        // Rejecting slashes and the dot names keeps the result a direct entry of /dev.
        if (n.contains(QLatin1Char('/')) || n == QLatin1String("..") || n == QLatin1String("."))
            return {};
        return QStringLiteral("/dev/") + n;
    }
    return m_portName;
}

TVornSerialPort::OpenResult TVornSerialPort::openPort(QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();
    const QString device = devicePath();
    // Nothing happens when no name is set or when the same device is already open. A different
    // device is opened after the current one is closed below.
    if (m_portName.isEmpty() || (isOpen() && device == m_openDevice))
        return OpenResult::Unchanged;
    // The device is checked before anything is closed, so a missing device leaves an open port
    // open.
    if (device.isEmpty() || !QFileInfo::exists(device)) {
        *error = QStringLiteral("%1 is not present").arg(port());
        return OpenResult::NotPresent;
    }
    close();
    m_line = m_devices.openSerialLine(device, m_setup, error);
    if (!m_line)
        return OpenResult::Failed;
    m_openDevice = device;
    // Both notifiers watch the line's descriptor. The write notifier stays off until output is
    // waiting, because a writable line would otherwise make it fire constantly.
    m_readNotifier = new QSocketNotifier(m_line->descriptor(), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TVornSerialPort::readReady);
    m_writeNotifier = new QSocketNotifier(m_line->descriptor(), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TVornSerialPort::flushOutput);
    return OpenResult::Opened;
}

void TVornSerialPort::close()
{
    if (!m_line)
        return;
    // Deleted later: close() may run inside one of their own notices.
    for (QSocketNotifier *n : {m_readNotifier, m_writeNotifier}) {
        n->setEnabled(false);
        n->deleteLater();
    }
    m_readNotifier = m_writeNotifier = nullptr;
    m_quiet.stop();
    m_outputDeadline.stop();
    // The framer's pending bytes and its dropped count are discarded here, neither delivered nor
    // logged.
    m_framer.quiet();
    m_framer.takeDropped();
    m_waiting.clear();
    m_output.clear();
    // The output queue is now empty, so the byte count starts again from 0.
    m_queuedBytes = 0;
    m_line.reset();
    m_openDevice.clear();
}

// ---- receiving -------------------------------------------------------------------

void TVornSerialPort::readReady()
{
    char buffer[kReadSize];
    // Takes at most 16 reads of 4096 bytes per notice. A read of 0 means nothing more is there for
    // now.
    for (int i = 0; i < kReadsPerNotice && m_line; ++i) {
        const qint64 n = m_line->read(buffer, kReadSize);
        // A read error closes the port, and the framer's state is cleared with it.
        if (n < 0) {
            fault(m_line->errorText());
            return;
        }
        if (n == 0)
            break;
        takeMessages(m_framer.feed(QByteArrayView(buffer, n)));
    }
    // Dropped messages are logged once per notice with their count, not once per message.
    if (const int dropped = m_framer.takeDropped())
        m_log.write(kComponent + QStringLiteral(": %1 message(s) over %2 bytes without a line end dropped")
                                     .arg(dropped)
                                     .arg(SerialFramer::kMaxMessage));
    // Each notice that leaves unended bytes restarts the pause, so those bytes become a message
    // only m_delayMs after the last ones arrived.
    if (m_framer.hasPending())
        m_quiet.start(m_delayMs);
    else
        m_quiet.stop();
}

void TVornSerialPort::quietEnded()
{
    const QByteArray message = m_framer.quiet();
    if (!message.isEmpty())
        takeMessages({message});
}

void TVornSerialPort::takeMessages(const QList<QByteArray> &messages)
{
    for (const QByteArray &m : messages) {
        // Once kMaxWaiting messages are queued, each new one is logged and dropped, so the queue
        // never holds more than that.
        if (m_waiting.size() >= kMaxWaiting) {
            m_log.write(kComponent + QStringLiteral(": a message was dropped, %1 are waiting").arg(kMaxWaiting));
            continue;
        }
        // Bytes are decoded as Windows-1252 text.
        m_waiting.push_back(fromWin1252(m));
    }
    if (!m_waiting.empty())
        scheduleHandOn();
}

void TVornSerialPort::scheduleHandOn()
{
    // Only one queued call exists at a time, and handOnNext queues the next one itself.
    if (m_handOnScheduled)
        return;
    m_handOnScheduled = true;
    QMetaObject::invokeMethod(this, &TVornSerialPort::handOnNext, Qt::QueuedConnection);
}

void TVornSerialPort::handOnNext()
{
    // The flag is cleared first, so that scheduleHandOn below can queue a new call.
    m_handOnScheduled = false;
    if (m_waiting.empty())
        return;
    // The message is removed and the next call queued before the signal. If a slot closes the
    // port, close() empties the queue and the queued call then finds nothing.
    const QString message = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (!m_waiting.empty())
        scheduleHandOn();
    Q_EMIT received(message);
}

// ---- sending ---------------------------------------------------------------------

qint64 TVornSerialPort::send(const QString &text, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!isOpen()) {
        *error = QStringLiteral("%1 is not open. Serial port is not connected.").arg(port());
        return -1;
    }
    // Text from the first NUL character onward is not sent.
    const qsizetype zero = text.indexOf(QChar(0));
    const QByteArray bytes = toWin1252(zero < 0 ? QStringView(text) : QStringView(text).left(zero));
    // Empty text sends nothing and returns 0 without an error.
    if (bytes.isEmpty())
        return 0;
    // Text that would push the queue past kMaxQueuedOutput is refused whole, and none of it is
    // queued.
    if (m_queuedBytes + bytes.size() > kMaxQueuedOutput) {
        *error = QStringLiteral("%1: %2 bytes are still waiting to be sent").arg(port()).arg(m_queuedBytes);
        return -1;
    }
    // The deadline is in milliseconds: a constant of 100 and a multiplier of 2 give 100 + 2 × 50 =
    // 200 ms for 50 bytes.
    const qint64 timeout = m_writeTimeoutConstant + qint64(m_writeTimeoutMultiplier) * bytes.size();
    m_output.push_back({bytes, 0, QDeadlineTimer(timeout, Qt::PreciseTimer)});
    m_queuedBytes += bytes.size();
    // Writes at once whatever the line accepts. A write error there closes the port, which is why
    // isOpen is checked again.
    flushOutput();
    if (!isOpen()) {
        *error = QStringLiteral("%1 is not open. Serial port is not connected.").arg(port());
        return -1;
    }
    return bytes.size();
}

void TVornSerialPort::flushOutput()
{
    while (m_line && !m_output.empty()) {
        Chunk &c = m_output.front();
        // Partial writes advance c.written, and the chunk stays at the front until all its bytes
        // are out.
        const qint64 n = m_line->write(c.bytes.constData() + c.written, c.bytes.size() - c.written);
        if (n < 0) {
            fault(m_line->errorText());
            return;
        }
        // A write of 0 bytes means the line is full; the write notifier resumes the work once it
        // can take more.
        if (n == 0)
            break;
        c.written += n;
        m_queuedBytes -= n;
        if (c.written == c.bytes.size())
            m_output.pop_front();
    }
    // Without a write notifier the port is closed, so there is nothing to wait for.
    if (!m_writeNotifier)
        return;
    m_writeNotifier->setEnabled(!m_output.empty());
    armOutputDeadline();
}

void TVornSerialPort::armOutputDeadline()
{
    if (m_output.empty()) {
        m_outputDeadline.stop();
        return;
    }
    // Deadlines belong to chunks and need not follow queue order, so the earliest of all is
    // searched. A deadline that has already passed gives 0, and the timer fires at once.
    qint64 next = m_output.front().deadline.remainingTime();
    for (const Chunk &c : m_output)
        next = std::min(next, c.deadline.remainingTime());
    m_outputDeadline.start(int(std::max<qint64>(next, 0)));
}

void TVornSerialPort::dropLateOutput()
{
    qsizetype dropped = 0;
    for (auto it = m_output.begin(); it != m_output.end();) {
        // An expired chunk is removed whole, even if it was partly written, and its unwritten
        // bytes leave the count.
        if (it->deadline.hasExpired()) {
            const qsizetype rest = it->bytes.size() - it->written;
            dropped += rest;
            m_queuedBytes -= rest;
            it = m_output.erase(it);
        } else {
            ++it;
        }
    }
    if (dropped > 0)
        m_log.write(kComponent + QStringLiteral(": %1 byte(s) for %2 were not sent in time and are dropped")
                                     .arg(dropped)
                                     .arg(port()));
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_output.empty());
    armOutputDeadline();
}

void TVornSerialPort::fault(const QString &reason)
{
    // The device is copied before close() clears it, so the log can still name it.
    const QString device = m_openDevice;
    close();
    m_log.write(kComponent + QStringLiteral(": %1 (%2) is gone (%3); the port is closed").arg(port(), device, reason));
    // The signal comes after closing, so any slot sees a port that is already closed.
    Q_EMIT vanished();
}

} // namespace nct
