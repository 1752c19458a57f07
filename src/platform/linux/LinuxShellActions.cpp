/*
 * Desktop actions that report failure by setting the owner's last error and returning false:
 * emptying the trash through XdgTrash, clearing the X11 selections over the shared connection,
 * opening and closing CD trays with ioctl, and starting e4defrag. CD drives are the sr<n> device
 * nodes, sorted by number and given letters from D upward, so D is the lowest-numbered drive.
 * cdDevices is read again at every call, so the letters follow whatever drives are present at that
 * moment.
 */
#include "platform/linux/LinuxShellActions.h"

#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/XdgTrash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace nct::platform {

// Always returns false, so callers can write "return step || fail(...)" and set the error only
// when the step fails.
bool LinuxShellActions::fail(const QString &reason)
{
    m_owner.setLastError(reason);
    return false;
}

bool LinuxShellActions::emptyTrash()
{
    QString error;
    return XdgTrash::empty(&error) || fail(QStringLiteral("The trash is not empty: ") + error);
}

// Both X11 clipboards, the one of copy and paste and the selection: with no owner, they
// hold nothing, and the program that held them is told so by the server.
bool LinuxShellActions::emptyClipboard()
{
    Display *d = m_x11.display();
    if (!d)
        return fail(QStringLiteral("Emptying the clipboard: ") + m_x11.error());
    // CLIPBOARD is looked up by name through the connection, while PRIMARY has a predefined atom.
    XSetSelectionOwner(d, static_cast<Atom>(m_x11.atom("CLIPBOARD")), None, CurrentTime);
    XSetSelectionOwner(d, XA_PRIMARY, None, CurrentTime);
    // The two requests are only buffered until now; the sync sends them and collects any error the
    // server raised, so a refusal is reported here rather than later.
    if (m_x11.syncAndTakeError() != 0)
        return fail(QStringLiteral("Emptying the clipboard: the X server refused"));
    return true;
}

QStringList LinuxShellActions::cdDevices()
{
    // When NOCTURO_DEV_DIR is set, that folder is searched instead of /dev; plain files count as
    // well, since Files is in the filter.
    QString dev = qEnvironmentVariable("NOCTURO_DEV_DIR");
    if (dev.isEmpty())
        dev = QStringLiteral("/dev");
    const QDir folder(dev);
    QList<std::pair<int, QString>> numbered;
    const QStringList names = folder.entryList({QStringLiteral("sr*")}, QDir::System | QDir::Files | QDir::AllEntries);
    for (const QString &name : names) {
        bool ok = false;
        // The text after "sr" must be a number: "sr0" and "sr12" are kept, while "sr" and "srx"
        // are skipped.
        const int n = name.mid(2).toInt(&ok);
        if (ok && n >= 0)
            numbered.append({n, folder.filePath(name)});
    }
    // Pairs sort by number first, so sr2 comes before sr10, the reverse of what sorting by name
    // would give.
    std::sort(numbered.begin(), numbered.end());
    QStringList devices;
    for (const auto &entry : std::as_const(numbered))
        devices << entry.second;
    return devices;
}

QString LinuxShellActions::cdDriveLetters()
{
    QString letters;
    // Letters run from D to Z, which is 23 drives at most; three drives give "DEF".
    const qsizetype count = std::min<qsizetype>(cdDevices().size(), 'Z' - 'D' + 1);
    for (qsizetype i = 0; i < count; ++i)
        letters += QChar(static_cast<char16_t>(u'D' + i));
    return letters;
}

bool LinuxShellActions::trayCommand(QChar driveLetter, unsigned long request, const char *what)
{
    const QStringList devices = cdDevices();
    if (devices.isEmpty())
        return fail(QLatin1String(what) + QStringLiteral(": no CD drive"));
    // A null letter picks the first drive. Otherwise 'e' or 'E' gives index 1, and any letter
    // below D or past the last drive fails.
    const int index = driveLetter.isNull() ? 0 : driveLetter.toUpper().unicode() - u'D';
    if (index < 0 || index >= devices.size())
        return fail(QLatin1String(what) + QStringLiteral(": no CD drive ") + driveLetter + QLatin1Char(':'));
    const QString device = devices.at(index);
    // Non-blocking, so that an empty drive still opens.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QLatin1String(what) + QLatin1Char(' ') + device + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(errno)));
    const int result = ::ioctl(fd, request, 0);
    // errno is saved before close() can change it.
    const int error = errno;
    ::close(fd);
    if (result != 0)
        return fail(QLatin1String(what) + QLatin1Char(' ') + device + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(error)));
    return true;
}

bool LinuxShellActions::ejectCd(QChar driveLetter) { return trayCommand(driveLetter, CDROMEJECT, "Eject CD"); }

bool LinuxShellActions::closeCd(QChar driveLetter)
{
    return trayCommand(driveLetter, CDROMCLOSETRAY, "Close CD");
}

// e4defrag takes a file system, a folder or a file; the parameter is passed as one
// argument, never through a shell, after "--" so that one starting with "-" is never
// read as an option.
bool LinuxShellActions::defragment(const QString &drive)
{
    // /usr/sbin and /sbin are searched after PATH, because the tool may be installed there while
    // the user's PATH lacks them.
    const QString tool = QStandardPaths::findExecutable(
        QStringLiteral("e4defrag"),
        QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)
            + QStringList{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (tool.isEmpty())
        return fail(QStringLiteral("e4defrag not found"));
    // An empty drive passes no arguments at all.
    const QStringList arguments = drive.isEmpty() ? QStringList() : QStringList{QStringLiteral("--"), drive};
    // True means only that e4defrag started; its exit status is not awaited.
    return LinuxLauncher::startDetached(m_owner, tool, arguments) != 0;
}

} // namespace nct::platform
