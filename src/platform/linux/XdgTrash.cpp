/*
 * Empties the current user's trash folders. trashFolders gathers the home trash, which must be a
 * real directory owned by this user. For each mount point that mountPoints reads from mountinfo,
 * skipping the listed pseudo and network types, it also gathers the per-user folders under
 * "$top/.Trash" and "$top/.Trash-$uid". empty clears files, info and expunged in each through
 * emptyFolder and emptyDirectory, which walk by directory descriptors opened with O_NOFOLLOW, and
 * then deletes directorysizes. A failure does not stop the walk: everything removable is removed,
 * and the caller's error string keeps the path and errno text of the first failure.
 */
#include "platform/linux/XdgTrash.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nct::platform {

namespace {
// File systems that hold no trash, and ones (network, automounted) that a look could
// leave hanging.
const QSet<QByteArray> &skippedTypes()
{
    // Compared with the type field right after the "-" separator of a mountinfo line; FUSE volumes
    // show their subtype there, so they are matched by the full name, such as "fuse.sshfs".
    static const QSet<QByteArray> types{
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
        "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "autofs",
        "efivarfs", "rpc_pipefs", "nsfs", "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph",
        "fuse.sshfs", "fuse.gvfsd-fuse", "fuse.portal", "squashfs"};
    return types;
}

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo octal escapes.
QByteArray unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs exactly three digits after the backslash; e.g. "/mnt/my\040disk" becomes
        // "/mnt/my disk", since octal 040 is 32, a blank. A backslash not followed by three valid
        // octal digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code >= 0 && code < 256) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Removes every entry of the open directory `dirFd` (which it closes), depth first, with
// each step relative to its parent's descriptor so that a link swapped in between is
// never followed.
bool emptyDirectory(int dirFd, const QString &shownPath, QString *error)
{
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        *error = shownPath + QStringLiteral(": ") + errnoText();
        return false;
    }
    bool ok = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const QString shown = shownPath + QLatin1Char('/') + QFile::decodeName(name);
        struct stat info {};
        if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;   // gone meanwhile
        // Only a real directory is descended into; a symbolic link to one is not S_ISDIR under
        // AT_SYMLINK_NOFOLLOW, so it is unlinked like a file and its target is left untouched.
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The child descriptor is handed to the recursive call, which closes it on every path;
            // the subdirectory itself is removed only after it was emptied without failure.
            if (child < 0 || !emptyDirectory(child, shown, error)) {
                // error is filled only while still empty, so it names the first failure of the
                // whole walk, while the loop goes on removing the rest.
                if (child < 0 && error->isEmpty())
                    *error = shown + QStringLiteral(": ") + errnoText();
                ok = false;
                continue;
            }
            if (::unlinkat(::dirfd(dir), name, AT_REMOVEDIR) != 0) {
                if (error->isEmpty())
                    *error = shown + QStringLiteral(": ") + errnoText();
                ok = false;
            }
        } else if (::unlinkat(::dirfd(dir), name, 0) != 0) {
            if (error->isEmpty())
                *error = shown + QStringLiteral(": ") + errnoText();
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

// A real directory (not a link to one) owned by us.
bool isOwnDirectory(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::getuid();
}
} // namespace

QStringList XdgTrash::mountPoints()
{
    QString path = qEnvironmentVariable("NOCTURO_MOUNTINFO");
    if (path.isEmpty())
        path = QStringLiteral("/proc/self/mountinfo");
    QFile file(path);
    QStringList points;
    if (!file.open(QIODevice::ReadOnly))
        return points;
    // "id parent major:minor root mount-point options [optional fields] - type source …"
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Blank lines, and lines with no type after the separator, are skipped; fields[4] is the
        // mount point.
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        if (skippedTypes().contains(fields[dash + 1]))
            continue;
        const QString point = QFile::decodeName(unescape(fields[4]));
        if (!points.contains(point))
            points << point;
    }
    return points;
}

QStringList XdgTrash::trashFolders()
{
    QStringList folders;
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Trash");
    if (isOwnDirectory(home))
        folders << home;
    const QString uid = QString::number(::getuid());
    for (const QString &point : mountPoints()) {
        // The root mount maps to an empty prefix, so its folders read "/.Trash" and "/.Trash-1000"
        // (for uid 1000) rather than starting with a doubled slash.
        const QString top = point == QLatin1String("/") ? QString() : point;
        // "$top/.Trash" is shared: it counts only as a real sticky directory, not a link.
        struct stat shared {};
        const QString sharedPath = top + QStringLiteral("/.Trash");
        // The sticky bit stops other users from removing or renaming this user's subfolder; the
        // subfolder itself must also be a real directory owned by this user.
        if (::lstat(QFile::encodeName(sharedPath).constData(), &shared) == 0 && S_ISDIR(shared.st_mode)
            && (shared.st_mode & S_ISVTX) && isOwnDirectory(sharedPath + QLatin1Char('/') + uid))
            folders << sharedPath + QLatin1Char('/') + uid;
        const QString own = top + QStringLiteral("/.Trash-") + uid;
        if (isOwnDirectory(own))
            folders << own;
    }
    // Keeps the first of any repeated path, so the home trash stays first.
    folders.removeDuplicates();
    return folders;
}

bool XdgTrash::emptyFolder(const QString &folder, QString *error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing part of a trash counts as already empty.
        if (errno == ENOENT)
            return true;
        *error = folder + QStringLiteral(": ") + errnoText();
        return false;
    }
    return emptyDirectory(fd, folder, error);
}

bool XdgTrash::empty(QString *error)
{
    bool ok = true;
    for (const QString &trash : trashFolders()) {
        // "files" holds what was thrown away, "info" its records; "directorysizes" caches
        // the sizes of folders in "files".
        for (const char *part : {"files", "info", "expunged"})
            ok = emptyFolder(trash + QLatin1Char('/') + QLatin1String(part), error) && ok;
        const QByteArray sizes = QFile::encodeName(trash + QStringLiteral("/directorysizes"));
        // A missing cache file is not a failure.
        if (::unlink(sizes.constData()) != 0 && errno != ENOENT) {
            if (error->isEmpty())
                *error = trash + QStringLiteral("/directorysizes: ") + errnoText();
            ok = false;
        }
    }
    return ok;
}

} // namespace nct::platform
