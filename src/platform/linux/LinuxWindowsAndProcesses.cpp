#include "platform/linux/LinuxWindowsAndProcesses.h"

#include "platform/linux/Ewmh.h"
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
#include <cstring>
#include <unistd.h>

namespace nct::platform {

namespace {
constexpr long kSourcePager = 2;   // EWMH: the request comes on behalf of the user

QString procPath(qint64 pid, const char *entry)
{
    return QStringLiteral("/proc/%1/").arg(pid) + QLatin1String(entry);
}

// The target of /proc/PID/exe; empty when the process is gone or not ours to read.
QString exeOf(qint64 pid)
{
    char buffer[PATH_MAX];
    const QByteArray link = QFile::encodeName(procPath(pid, "exe"));
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return {};
    QString path = QFile::decodeName(QByteArray(buffer, n));
    const QString deleted = QStringLiteral(" (deleted)");   // replaced since it started
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

QString commOf(qint64 pid)
{
    QFile comm(procPath(pid, "comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

bool hasProperty(Display *d, Window window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(d, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                          &count, &remaining, &data);
    if (data)
        XFree(data);
    return status == Success && type != 0;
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
        const Atom wmState = m_x11.atom("WM_STATE");
        const Atom wmClass = XA_WM_CLASS, wmName = XA_WM_NAME;
        for (const Window child : children(d, m_x11.root())) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(d, child, &attributes) || attributes.override_redirect
                || attributes.c_class == InputOnly)
                continue;
            if (hasProperty(d, child, wmState) || hasProperty(d, child, wmClass) || hasProperty(d, child, wmName)) {
                windows << child;
                continue;
            }
            for (const Window inner : children(d, child))
                if (hasProperty(d, inner, wmState))
                    windows << inner;
        }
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
    for (const unsigned long window : clientWindows()) {
        if (!ewmh.exists(window))
            continue;
        WindowInfo info;
        info.id = window;
        info.title = ewmh.title(window);
        const QList<unsigned long> pid = ewmh.longs(window, "_NET_WM_PID", XA_CARDINAL);
        info.pid = pid.isEmpty() ? 0 : static_cast<qint64>(pid.first());
        const QList<unsigned long> types = ewmh.longs(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        info.desktopShell = types.contains(desktop) || types.contains(dock);
        info.visible = ewmh.viewable(window) && !ewmh.longs(window, "_NET_WM_STATE", XA_ATOM).contains(hidden);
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
        info.exePath = exeOf(pid);
        // The process's own short name too: for a script the program file is its interpreter.
        info.command = commOf(pid);
        info.name = info.exePath.isEmpty() ? info.command : QFileInfo(info.exePath).fileName();
        if (info.name.isEmpty())
            continue;   // ended while we looked
        result << info;
    }
    return result;
}

QString LinuxWindowsAndProcesses::processExePath(qint64 pid)
{
    return pid > 0 ? exeOf(pid) : QString();
}

// Running and not a zombie that only waits for its parent.
bool LinuxWindowsAndProcesses::processExists(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(procPath(pid, "stat"));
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

} // namespace nct::platform
