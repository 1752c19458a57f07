/*
 * Wraps the POSIX calls behind the private folder and its socket file: creating and checking the
 * folder, telling a socket from any other path, and narrowing a file's mode.
 */
#include "platform/PrivateFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace nct::platform {

uint currentUid()
{
    return static_cast<uint>(::getuid());
}

bool preparePrivateFolder(const QString &folder, QString *error)
{
    const QByteArray path = QFile::encodeName(folder);
    // An existing folder is not an error here; the lstat check below then decides whether it may
    // be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Cannot create ") + folder + QStringLiteral(": ")
                 + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    // lstat rather than stat, so a symbolic link at the path is examined as itself and fails the
    // folder test instead of being followed.
    if (::lstat(path.constData(), &info) != 0) {
        *error = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        *error = folder + QStringLiteral(" is no folder of this user");
        return false;
    }
    return true;
}

PathKind pathKind(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return PathKind::Missing;
    // Any existing path that is not a socket, a symbolic link included, counts as Other.
    return S_ISSOCK(info.st_mode) ? PathKind::Socket : PathKind::Other;
}

bool restrictToOwner(const QString &path)
{
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace nct::platform
