#include "platform/InstanceLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nct::platform {

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);   // releases the lock
}

bool InstanceLock::tryLock(const QString &path, QString *error)
{
    if (m_fd >= 0)
        return true;
    // Close-on-exec: a program started by this one, or this one started anew in its
    // place, does not hold the lock by inheritance.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        ::close(fd);
        if (cause != EWOULDBLOCK)
            *error = QStringLiteral("Cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(cause)));
        return false;
    }
    // The file keeps its inode (the lock lives on it), so the id is written in place.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Without it the lock holds all the same; others only cannot name the holder.
    static_cast<void>(::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size());
    m_fd = fd;
    return true;
}

qint64 InstanceLock::holderPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.read(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace nct::platform
