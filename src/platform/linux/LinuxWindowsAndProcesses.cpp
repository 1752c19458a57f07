#include "platform/linux/LinuxWindowsAndProcesses.h"

#include "platform/linux/Ewmh.h"
#include "platform/linux/WindowFacts.h"
#include "platform/linux/X11Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <dirent.h>

namespace nct::platform {

namespace {
constexpr long kSourcePager = 2;   // EWMH: the request comes on behalf of the user

const QString kProc = QStringLiteral("/proc");

// The process's folder, opened once so that its files are read without walking the path
// again; -1 when the process is gone.
int openProcessFolder(const QString &root, qint64 pid)
{
    const QByteArray path = QFile::encodeName(root) + '/' + QByteArray::number(pid);
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Closes the folder when it goes out of scope.
struct FolderHandle {
    int fd;
    ~FolderHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Up to `limit` bytes of a small file of the folder; empty when it cannot be read.
QByteArray readSmall(int folder, const char *name, qsizetype limit)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes(limit, Qt::Uninitialized);
    qsizetype used = 0;
    while (used < limit) {
        const ssize_t n = ::read(fd, bytes.data() + used, static_cast<size_t>(limit - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += n;
        if (used < limit)
            break;   // these files come whole in one read: a short read was the end
    }
    ::close(fd);
    bytes.truncate(used);
    return bytes;
}

// The target of exe; empty when the process is gone or not ours to read.
QString exeAt(int folder)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(folder, "exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return {};
    QString path = QFile::decodeName(QByteArray(buffer, n));
    const QString deleted = QStringLiteral(" (deleted)");   // replaced since it started
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

QString commAt(int folder)
{
    return QString::fromUtf8(readSmall(folder, "comm", 64)).trimmed();
}

// Field 22 of the stat line. The name in field 2 may itself hold ") " and blanks, so the
// fields are counted from its last ")".
quint64 startTimeAt(int folder)
{
    const QByteArray line = readSmall(folder, "stat", 1024);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    // Walks the blank-separated fields after the name without copying them.
    constexpr int kStartTime = 22;
    int field = 2;   // the name's
    const char *p = line.constData() + close + 1;
    const char *const end = line.constData() + line.size();
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (p < end) {
        while (p < end && blank(*p))
            ++p;
        if (p == end)
            break;
        const char *start = p;
        while (p < end && !blank(*p))
            ++p;
        if (++field == kStartTime) {
            quint64 ticks = 0;
            for (const char *c = start; c < p; ++c) {
                if (*c < '0' || *c > '9')
                    return 0;
                const quint64 digit = quint64(*c - '0');
                if (ticks > (~quint64(0) - digit) / 10)
                    return 0;   // beyond 64 bits
                ticks = ticks * 10 + digit;
            }
            return ticks;
        }
    }
    return 0;
}

QString exeOf(const QString &root, qint64 pid)
{
    const FolderHandle folder{openProcessFolder(root, pid)};
    return folder.fd < 0 ? QString() : exeAt(folder.fd);
}

QString commOf(const QString &root, qint64 pid)
{
    const FolderHandle folder{openProcessFolder(root, pid)};
    return folder.fd < 0 ? QString() : commAt(folder.fd);
}

// Whether environ sets DISPLAY or WAYLAND_DISPLAY to something. Read in pieces, as far
// as a fixed bound, so a huge environment costs bounded time and memory.
bool namesDisplayAt(int folder)
{
    const int fd = ::openat(folder, "environ", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    enum class State { Name, Value, Skip } state = State::Name;
    char name[16];
    int length = 0;
    char buffer[16384];
    bool found = false;
    qint64 total = 0;
    constexpr qint64 kLimit = 8 * 1024 * 1024;
    while (!found && total < kLimit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
        const bool whole = n < static_cast<ssize_t>(sizeof buffer);   // a short read was the end
        for (ssize_t i = 0; i < n && !found; ++i) {
            const char c = buffer[i];
            if (c == '\0') {
                state = State::Name;
                length = 0;
                continue;
            }
            switch (state) {
            case State::Name:
                if (c == '=') {
                    const bool display = (length == 7 && std::memcmp(name, "DISPLAY", 7) == 0)
                        || (length == 15 && std::memcmp(name, "WAYLAND_DISPLAY", 15) == 0);
                    state = display ? State::Value : State::Skip;
                } else if (length < static_cast<int>(sizeof name)) {
                    name[length++] = c;
                } else {
                    state = State::Skip;
                }
                break;
            case State::Value:
                found = true;   // the first character of a value that is not empty
                break;
            case State::Skip:
                break;
            }
        }
        if (whole)
            break;
    }
    ::close(fd);
    return found;
}

// `withCommand`: comm is read also when the executable is known (the name comes from
// comm only when it is not).
std::optional<ProcessInfo> processAt(int folder, qint64 pid, bool withCommand = true)
{
    ProcessInfo info;
    info.pid = pid;
    info.startTime = startTimeAt(folder);
    info.exePath = exeAt(folder);
    if (withCommand || info.exePath.isEmpty())
        info.command = commAt(folder);
    info.name = info.exePath.isEmpty() ? info.command : QFileInfo(info.exePath).fileName();
    if (info.name.isEmpty() && info.startTime == 0)
        return std::nullopt;   // no such process (or it ended while we looked)
    return info;
}

QString localHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QList<Window> children(Display *d, Window window)
{
    Window root = 0, parent = 0;
    Window *list = nullptr;
    unsigned int count = 0;
    QList<Window> result;
    if (XQueryTree(d, window, &root, &parent, &list, &count) && list)
        result = QList<Window>(list, list + count);
    if (list)
        XFree(list);
    return result;
}
} // namespace

bool LinuxWindowsAndProcesses::fail(const QString &reason)
{
    m_owner.setLastError(reason);
    return false;
}

// The programs' top-level windows, the top one first (the order Windows enumerates in).
QList<unsigned long> LinuxWindowsAndProcesses::clientWindows()
{
    Ewmh ewmh(m_x11);
    Display *d = m_x11.display();
    if (!d)
        return {};
    QList<unsigned long> windows;
    if (ewmh.supports("_NET_CLIENT_LIST_STACKING"))
        windows = ewmh.longs(m_x11.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    else if (ewmh.supports("_NET_CLIENT_LIST"))
        windows = ewmh.longs(m_x11.root(), "_NET_CLIENT_LIST", XA_WINDOW);
    else {
        // No EWMH window manager: the root's children that a program made top-level
        // windows, or, under a window manager without EWMH, the clients in its frames.
        QList<unsigned long> framed;
        windows = programWindows(m_x11, children(d, m_x11.root()), &framed);
        for (const unsigned long frame : std::as_const(framed))
            windows << withWmState(m_x11, children(d, frame));
        m_x11.syncAndTakeError();   // windows may vanish while we look
    }
    std::reverse(windows.begin(), windows.end());   // both lists run from the bottom up
    return windows;
}

QList<WindowInfo> LinuxWindowsAndProcesses::topLevelWindows(bool visibleOnly)
{
    Ewmh ewmh(m_x11);
    QList<WindowInfo> result;
    const unsigned long desktop = m_x11.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const unsigned long dock = m_x11.atom("_NET_WM_WINDOW_TYPE_DOCK");
    const unsigned long hidden = m_x11.atom("_NET_WM_STATE_HIDDEN");
    const QString localHost = localHostName();
    for (const WindowFacts &facts : readWindowFacts(m_x11, clientWindows())) {
        WindowInfo info;
        info.id = facts.window;
        info.title = facts.titleUnread ? ewmh.title(facts.window) : facts.title;
        info.pid = facts.pid;
        info.desktopShell = facts.types.contains(desktop) || facts.types.contains(dock);
        info.visible = facts.viewable && !facts.states.contains(hidden);
        info.clientMachine = facts.clientMachine;
        if (isOtherHost(info.clientMachine, localHost)) {
            info.otherHost = true;
            info.pid = 0;   // a process of that computer, not of ours
        }
        if (!visibleOnly || info.visible)
            result << info;
    }
    return result;
}

// The window manager closes the window when it can (as its close button would); without
// one the window gets WM_DELETE_WINDOW, if it takes that request.
bool LinuxWindowsAndProcesses::closeWindow(quint64 window)
{
    Display *d = m_x11.display();
    if (!d)
        return fail(m_x11.error());
    Ewmh ewmh(m_x11);
    if (!ewmh.exists(window))
        return fail(QStringLiteral("No such window"));
    if (ewmh.supports("_NET_CLOSE_WINDOW")) {
        ewmh.sendToRoot(window, "_NET_CLOSE_WINDOW", CurrentTime, kSourcePager);
        return true;
    }
    const unsigned long deleteWindow = m_x11.atom("WM_DELETE_WINDOW");
    if (!ewmh.longs(window, "WM_PROTOCOLS", XA_ATOM).contains(deleteWindow))
        return fail(QStringLiteral("The window takes no close request"));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_x11.atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    if (m_x11.syncAndTakeError() != 0)
        return fail(QStringLiteral("No such window"));
    return true;
}

bool LinuxWindowsAndProcesses::activateWindow(quint64 window)
{
    if (!m_x11.display())
        return fail(m_x11.error());
    Ewmh ewmh(m_x11);
    if (!ewmh.exists(window))
        return fail(QStringLiteral("No such window"));
    return ewmh.activate(window) || fail(QStringLiteral("The window cannot be brought to the front"));
}

QList<ProcessInfo> LinuxWindowsAndProcesses::processes()
{
    QList<ProcessInfo> result;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        ProcessInfo info;
        info.pid = pid;
        info.exePath = exeOf(kProc, pid);
        // The process's own short name too: for a script the program file is its interpreter.
        info.command = commOf(kProc, pid);
        info.name = info.exePath.isEmpty() ? info.command : QFileInfo(info.exePath).fileName();
        if (info.name.isEmpty())
            continue;   // ended while we looked
        result << info;
    }
    return result;
}

QString LinuxWindowsAndProcesses::processExePath(qint64 pid)
{
    return pid > 0 ? exeOf(kProc, pid) : QString();
}

// Running and not a zombie that only waits for its parent.
bool LinuxWindowsAndProcesses::processExists(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');   // the name may itself hold ") "
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    return state != 'Z' && state != 'X';
}

bool LinuxWindowsAndProcesses::terminateProcess(qint64 pid, bool kill)
{
    if (pid <= 1 || pid > INT_MAX)
        return fail(QStringLiteral("Refused to end process %1").arg(pid));
    if (pid == ownPid())
        return fail(QStringLiteral("Refused to end this program's own process"));
    if (::kill(static_cast<pid_t>(pid), kill ? SIGKILL : SIGTERM) != 0)
        return fail(QStringLiteral("Cannot end process %1: ").arg(pid) + QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

qint64 LinuxWindowsAndProcesses::ownPid() const { return ::getpid(); }

// The process is held by a pidfd while its start time is compared, so the signal reaches
// the process that was compared even if it ends and its PID is given again meanwhile.
bool LinuxWindowsAndProcesses::terminateProcessStartedAt(qint64 pid, quint64 startTime, bool kill)
{
    if (pid <= 1 || pid > INT_MAX)
        return fail(QStringLiteral("Refused to end process %1").arg(pid));
    if (pid == ownPid())
        return fail(QStringLiteral("Refused to end this program's own process"));
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0 && errno != ENOSYS)
        return fail(QStringLiteral("Cannot end process %1: ").arg(pid) + QString::fromLocal8Bit(std::strerror(errno)));
    if (startTime == 0 || readStartTime(kProc, pid) != startTime) {
        if (fd >= 0)
            ::close(fd);
        return fail(QStringLiteral("Process %1 is no longer the one that was listed").arg(pid));
    }
    const int signal = kill ? SIGKILL : SIGTERM;
    int result = 0;
    if (fd >= 0) {
        result = static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
        const int error = errno;
        ::close(fd);
        errno = error;
    } else {
        result = ::kill(static_cast<pid_t>(pid), signal);   // a kernel without pidfds
    }
    if (result != 0)
        return fail(QStringLiteral("Cannot end process %1: ").arg(pid) + QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

std::optional<ProcessInfo> LinuxWindowsAndProcesses::process(qint64 pid)
{
    return readProcess(kProc, pid);
}

bool LinuxWindowsAndProcesses::canListWindows()
{
    return m_x11.display() != nullptr;
}

QList<ProcessInfo> LinuxWindowsAndProcesses::displayProcesses()
{
    return readDisplayProcesses(kProc, ::getuid());
}

std::optional<ProcessInfo> LinuxWindowsAndProcesses::readProcess(const QString &procRoot, qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    const FolderHandle folder{openProcessFolder(procRoot, pid)};
    return folder.fd < 0 ? std::nullopt : processAt(folder.fd, pid);
}

quint64 LinuxWindowsAndProcesses::readStartTime(const QString &procRoot, qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return 0;
    const FolderHandle folder{openProcessFolder(procRoot, pid)};
    return folder.fd < 0 ? 0 : startTimeAt(folder.fd);
}

QList<ProcessInfo> LinuxWindowsAndProcesses::readDisplayProcesses(const QString &procRoot, uint uid)
{
    QList<ProcessInfo> result;
    DIR *dir = ::opendir(QFile::encodeName(procRoot).constData());
    if (!dir)
        return result;
    const int root = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        errno = 0;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        if (errno != 0 || end == entry->d_name || *end != '\0' || pid <= 0 || pid > INT_MAX)
            continue;
        const FolderHandle folder{::openat(root, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        struct stat status {};
        if (folder.fd < 0 || ::fstat(folder.fd, &status) != 0 || status.st_uid != uid)
            continue;
        if (!namesDisplayAt(folder.fd))
            continue;
        if (auto info = processAt(folder.fd, pid, false); info && !info->name.isEmpty())
            result << *info;
    }
    ::closedir(dir);
    std::sort(result.begin(), result.end(), [](const ProcessInfo &a, const ProcessInfo &b) { return a.pid < b.pid; });
    return result;
}

} // namespace nct::platform
