#include "platform/linux/SerialDevice.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace nct::platform {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The speeds termios names; others are refused.
speed_t speedOf(quint32 baud)
{
    struct Rate {
        quint32 baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {75, B75},         {110, B110},       {134, B134},       {150, B150},       {300, B300},
        {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate &r : kRates)
        if (r.baud == baud)
            return r.speed;
    return B0;
}

class TermiosLine final : public SerialLine {
public:
    explicit TermiosLine(int fd) : m_fd(fd) {}
    ~TermiosLine() override
    {
        // Both queues are discarded: what was not sent yet goes with the port.
        ::tcflush(m_fd, TCIOFLUSH);
        ::close(m_fd);
    }

    int descriptor() const override { return m_fd; }

    qint64 read(char *data, qint64 maxSize) override
    {
        const ssize_t n = ::read(m_fd, data, size_t(maxSize));
        if (n > 0)
            return n;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            m_error = errnoText(errno);
            return -1;
        }
        // Raw with VMIN 0 a terminal reads 0 when nothing is waiting, so 0 tells no end of
        // file: a hang-up does.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            m_error = QStringLiteral("hang-up");
            return -1;
        }
        return 0;
    }

    qint64 write(const char *data, qint64 size) override
    {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        m_error = errnoText(errno);
        return -1;
    }

    QString errorText() const override { return m_error; }

private:
    int m_fd;
    QString m_error;
};

bool setLine(int fd, const SerialLineSetup &setup, QString *error)
{
    const speed_t speed = speedOf(setup.baudRate);
    if (speed == B0) {
        *error = QStringLiteral("unsupported baud rate %1").arg(setup.baudRate);
        return false;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        *error = errnoText(errno);
        return false;
    }
    ::cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0 || ::tcsetattr(fd, TCSANOW, &t) != 0) {
        *error = errnoText(errno);
        return false;
    }
    // The modem lines; a pty has none and refuses, which is no failure.
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ::ioctl(fd, setup.raiseDtr ? TIOCMBIS : TIOCMBIC, &dtr);
    ::ioctl(fd, setup.raiseRts ? TIOCMBIS : TIOCMBIC, &rts);
    return true;
}

} // namespace

QStringList listSerialPorts(const QString &devFolder, const QString &sysTtyFolder)
{
    QStringList ports;
    const QDir dev(devFolder);
    for (const char *pattern : {"ttyS*", "ttyUSB*", "ttyACM*", "rfcomm*"}) {
        QStringList names = dev.entryList({QLatin1String(pattern)}, QDir::System | QDir::Files);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        const bool uartOnly = std::strcmp(pattern, "ttyS*") == 0;
        for (const QString &n : std::as_const(names)) {
            if (uartOnly) {
                // The kernel makes every ttyS it could have; type 0 means no UART found.
                QFile type(sysTtyFolder + QLatin1Char('/') + n + QStringLiteral("/type"));
                if (!type.open(QIODevice::ReadOnly) || type.read(32).trimmed().toInt() == 0)
                    continue;
            }
            ports << dev.filePath(n);
        }
    }
    return ports;
}

std::unique_ptr<SerialLine> openSerialDevice(const QString &path, const SerialLineSetup &setup, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening: opening some devices does something (a tape rewinds), and
    // a FIFO or a file in a shared folder would let another user feed the link.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        *error = errnoText(errno);
        return nullptr;
    }
    if (!S_ISCHR(st.st_mode)) {
        *error = QStringLiteral("%1 is no character device").arg(path);
        return nullptr;
    }
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText(errno);
        return nullptr;
    }
    auto line = std::make_unique<TermiosLine>(fd);
    // Checked again on what was opened: the name may have been changed in between.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) {
        *error = QStringLiteral("%1 is no terminal").arg(path);
        return nullptr;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        *error = errnoText(errno);
        return nullptr;
    }
    if (!setLine(fd, setup, error))
        return nullptr;
    return line;
}

} // namespace nct::platform
