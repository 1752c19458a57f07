/*
 * Answers the platform's questions about this computer from Linux sources. The distribution name
 * comes from os-release and is read once, when the object is built. The kernel version and host
 * name come through QSysInfo. The user and their rights come from the effective user ID and its
 * groups. Addresses come from Qt's interface list or the kernel's neighbour table. Apart from the
 * cached distribution name, each query reads its source again on every call.
 */
#include "platform/linux/LinuxSystemInfo.h"

#include <QFile>
#include <QNetworkInterface>
#include <QSysInfo>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace nct::platform {

namespace {
// Trims blanks, then drops one matching pair of outer quotes, single or double: `"Example OS"`
// becomes Example OS, while `'x"` keeps both quotes because they differ.
QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// The accounts that may administer a Debian, Fedora or Arch desktop.
bool inAdminGroup()
{
    // With a size of zero, getgroups only returns how many supplementary groups there are; zero or
    // an error leaves nothing to match, so the answer is no.
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // If the list grew between the two calls, this call fails and the account counts as in no
    // admin group.
    if (getgroups(count, groups.data()) < 0)
        return false;
    // A group name this system lacks makes getgrnam return null and is skipped, so a system
    // without "sudo" still checks "wheel" and "admin".
    for (const char *name : {"sudo", "wheel", "admin"}) {
        if (const group *g = getgrnam(name)) {
            for (gid_t gid : groups)
                if (gid == g->gr_gid)
                    return true;
        }
    }
    return false;
}
} // namespace

// When /etc/os-release is missing, unreadable or has no name, the fallback "Linux" comes back and
// the copy under /usr/lib, which os-release may keep instead, is tried.
LinuxSystemInfo::LinuxSystemInfo()
    : m_osName(osReleaseName(QStringLiteral("/etc/os-release")))
{
    if (m_osName == QLatin1String("Linux"))
        m_osName = osReleaseName(QStringLiteral("/usr/lib/os-release"));
}

QString LinuxSystemInfo::osReleaseName(const QString &osReleasePath)
{
    QFile file(osReleasePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Linux");
    QString pretty, name;
    // Keys are matched by their prefix, and mid(12) and mid(5) skip exactly "PRETTY_NAME=" and
    // "NAME="; a key that repeats keeps its last value.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("PRETTY_NAME=")))
            pretty = unquote(line.mid(12));
        else if (line.startsWith(QLatin1String("NAME=")))
            name = unquote(line.mid(5));
    }
    // PRETTY_NAME wins in any line order; an empty value counts as absent, so PRETTY_NAME="" with
    // NAME=Fedora gives Fedora.
    if (!pretty.isEmpty())
        return pretty;
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString LinuxSystemInfo::servicePackText() const
{
    return QSysInfo::kernelVersion();
}

bool LinuxSystemInfo::is64Bit() const
{
    // Any architecture name containing "64" counts, such as x86_64 or arm64; i386 does not.
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

bool LinuxSystemInfo::IsAdministrator() const
{
    // Root, or membership in an admin group even when not using those rights; isElevated checks
    // only the root part.
    return geteuid() == 0 || inAdminGroup();
}

bool LinuxSystemInfo::isElevated() const
{
    return geteuid() == 0;
}

QString LinuxSystemInfo::userName() const
{
    // getpwuid gives null for a user ID without an account entry, and then the USER variable is
    // used, which may be empty.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString LinuxSystemInfo::computerName() const
{
    return QSysInfo::machineHostName();
}

QString LinuxSystemInfo::localIpAddress() const
{
    // The first IPv4 address of the first interface in Qt's order that is up, running and not
    // loopback; with none, the loopback address.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }
    return QStringLiteral("127.0.0.1");
}

QList<InterfaceAddress> LinuxSystemInfo::interfaceAddresses() const
{
    QList<InterfaceAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp))
            continue;
        // "AA:BB:CC:DD:EE:FF" becomes "aa-bb-cc-dd-ee-ff"; an all-zero address, as loopback
        // reports, becomes empty.
        QString mac = iface.hardwareAddress().toLower().replace(QLatin1Char(':'), QLatin1Char('-'));
        if (mac == QLatin1String("00-00-00-00-00-00"))
            mac.clear();
        // One result per IPv4 address, so an interface with two addresses appears twice with the
        // same mac, and one with none does not appear at all.
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            InterfaceAddress a;
            a.ip = entry.ip().toString();
            if (!entry.broadcast().isNull())
                a.broadcast = entry.broadcast().toString();
            a.mac = mac;
            a.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            a.running = flags.testFlag(QNetworkInterface::IsRunning);
            result.append(a);
        }
    }
    return result;
}

QString LinuxSystemInfo::macAddress(const QString &ip) const
{
    // Colons removed and upper case: "aa:bb:cc:dd:ee:ff" gives "AABBCCDDEEFF".
    const auto strip = [](QString mac) { return mac.remove(QLatin1Char(':')).toUpper(); };
    // One of our own addresses: the interface's hardware address.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces)
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            if (entry.ip().toString() == ip && !iface.hardwareAddress().isEmpty())
                return strip(iface.hardwareAddress());
    // Another computer: the kernel's neighbour table.
    QFile arp(QStringLiteral("/proc/net/arp"));
    if (!arp.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = arp.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // simplified collapses the column padding, so fields[3] is the hardware address; the
        // header's first field is no address and never matches, and all-zero rows for unresolved
        // neighbours are passed over.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 4 && QString::fromLatin1(fields[0]) == ip
            && fields[3] != "00:00:00:00:00:00")
            return strip(QString::fromLatin1(fields[3]));
    }
    return {};
}

} // namespace nct::platform
