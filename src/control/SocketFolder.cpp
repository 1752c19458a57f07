/*
 * Picks the folder that holds the request socket from the environment and the user id, and judges
 * whether a folder, or the program at the other end of a connected socket, belongs to the current
 * user. socketFolder only computes a path and checks nothing, apart from probing /run/user/<uid>
 * as a fallback. checkSocketFolder uses lstat, so a symbolic link is judged as itself and not as
 * its target, and it returns Missing, Private or Unsafe with a reason. isOwnPeer asks the kernel
 * for the peer's credentials. A caller checks the folder before it creates or connects, and checks
 * the peer once it is connected.
 */
#include "control/SocketFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace nct {

namespace {

bool isOwnFolder(const QString &path)
{
    // lstat() does not follow links, so a symbolic link here is never taken for a folder of this
    // user.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::getuid();
}

QString modeText(mode_t mode)
{
    // Keeps the setuid, setgid and sticky bits with the permissions, in octal: st_mode 040755
    // gives "0755".
    return QStringLiteral("0%1").arg(uint(mode & 07777), 0, 8);
}

} // namespace

QString socketFolder()
{
    // Clean paths: with a trailing slash, lstat() would follow a symbolic link.
    const QString own = qEnvironmentVariable("NOCTURO_RUNTIME_DIR");
    if (!own.isEmpty())
        return QDir::cleanPath(own);
    // A relative value would name a folder below wherever the caller happens to be.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime + QStringLiteral("/nocturo"));
    // With uid 1000 this is /run/user/1000/nocturo when /run/user/1000 is a folder of that user,
    // else /tmp/nocturo-1000.
    const QString uid = QString::number(::getuid());
    const QString userRuntime = QStringLiteral("/run/user/") + uid;
    if (isOwnFolder(userRuntime))
        return userRuntime + QStringLiteral("/nocturo");
    return QStringLiteral("/tmp/nocturo-") + uid;
}

QString socketFilePath()
{
    return socketFolder() + QStringLiteral("/TfrmNocturo");
}

FolderTrust checkSocketFolder(const QString &folder, QString *reason)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        // errno is read straight after lstat(); any failure other than a missing path, such as no
        // permission, counts as Unsafe, and Missing leaves `reason` untouched.
        if (errno == ENOENT)
            return FolderTrust::Missing;
        *reason = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return FolderTrust::Unsafe;
    }
    if (S_ISLNK(info.st_mode)) {
        *reason = folder + QStringLiteral(" is a symbolic link");
        return FolderTrust::Unsafe;
    }
    if (!S_ISDIR(info.st_mode)) {
        *reason = folder + QStringLiteral(" is no folder");
        return FolderTrust::Unsafe;
    }
    if (info.st_uid != ::getuid()) {
        *reason = folder + QStringLiteral(" belongs to user id ") + QString::number(info.st_uid)
                  + QStringLiteral(", not to ") + QString::number(::getuid());
        return FolderTrust::Unsafe;
    }
    // 077 covers group and others: mode 0750 leaves 050 and is refused, 0700 passes.
    if ((info.st_mode & 077) != 0) {
        *reason = folder + QStringLiteral(" has mode ") + modeText(info.st_mode)
                  + QStringLiteral(": others may reach it (0700 expected)");
        return FolderTrust::Unsafe;
    }
    return FolderTrust::Private;
}

bool isOwnPeer(qintptr socketDescriptor, QString *reason)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // The negative descriptor is tested first, so getsockopt() never gets one; a failed call or a
    // short answer also counts as unknown.
    if (socketDescriptor < 0
        || ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials) {
        *reason = QStringLiteral("the user id of the program at the other end is unknown");
        return false;
    }
    if (credentials.uid != ::getuid()) {
        *reason = QStringLiteral("the program at the other end runs as user id ")
                  + QString::number(credentials.uid) + QStringLiteral(", not ")
                  + QString::number(::getuid());
        return false;
    }
    return true;
}

} // namespace nct
