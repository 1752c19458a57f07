#include "platform/sim/SimNetworkGate.h"

#include <QFile>

#include <cstring>
#include <optional>

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nct::platform {

namespace {
constexpr qint64 kMaxRouteFileBytes = 4 * 1024 * 1024;

QString linkTarget(const QString &path)
{
    char buffer[256];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n)) : QString();
}

// The interface of the first usable default route in one of the kernel's route tables
// (/proc/net/route or /proc/net/ipv6_route); a reject route ("unreachable") is none.
// Empty when there is none; nullopt when the table cannot be read.
std::optional<QString> defaultRoute(const QString &path, bool ipv6)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(kMaxRouteFileBytes).split('\n');
    for (qsizetype i = ipv6 ? 0 : 1; i < lines.size(); ++i) {   // the IPv4 table has a header
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        // IPv4: Iface Destination Gateway Flags RefCnt Use Metric Mask …
        // IPv6: destination prefix-length source prefix-length next-hop metric refcnt use flags device
        const int flagsField = ipv6 ? 8 : 3;
        if (f.size() < (ipv6 ? 10 : 8))
            continue;
        const bool anyDestination = ipv6 ? (f[0] == QByteArray(32, '0') && f[1].toUInt(nullptr, 16) == 0)
                                         : (f[1].toUInt(nullptr, 16) == 0 && f[7].toUInt(nullptr, 16) == 0);
        const uint flags = f[flagsField].toUInt(nullptr, 16);
        if (anyDestination && (flags & RTF_UP) && !(flags & RTF_REJECT))
            return QString::fromLatin1(ipv6 ? f[9] : f[0]);
    }
    return QString();
}

QString describe(const NetworkInterface &i)
{
    return i.name + (i.driver.isEmpty() ? QString() : QStringLiteral(" (") + i.driver + QLatin1Char(')'));
}
} // namespace

QList<NetworkInterface> namespaceInterfaces()
{
    QList<NetworkInterface> result;
    struct if_nameindex *names = ::if_nameindex();
    if (!names)
        return result;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    for (const struct if_nameindex *n = names; n->if_index != 0 && n->if_name; ++n) {
        NetworkInterface item;
        item.name = QString::fromLocal8Bit(n->if_name);
        ifreq request{};
        std::strncpy(request.ifr_name, n->if_name, IFNAMSIZ - 1);
        if (fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_LOOPBACK)) {
            item.kind = NetworkInterface::Loopback;
        } else {
            // The driver's name says what the device is: "veth" for one end of a veth pair.
            ethtool_drvinfo info{};
            info.cmd = ETHTOOL_GDRVINFO;
            request.ifr_data = reinterpret_cast<char *>(&info);
            if (fd >= 0 && ::ioctl(fd, SIOCETHTOOL, &request) == 0)
                item.driver = QString::fromLatin1(info.driver, static_cast<qsizetype>(strnlen(info.driver, sizeof info.driver)));
            item.kind = item.driver == QLatin1String("veth") ? NetworkInterface::Veth : NetworkInterface::Other;
        }
        result.append(item);
    }
    if (fd >= 0)
        ::close(fd);
    ::if_freenameindex(names);
    return result;
}

SimNetworkGate judgeNetworkNamespace(const NamespaceFacts &facts)
{
    const QString own = linkTarget(facts.procRoot + QStringLiteral("/self/ns/net"));
    if (own.isEmpty())
        return {false, QStringLiteral("this process's network namespace cannot be read")};
    const QString host = linkTarget(facts.procRoot + QStringLiteral("/1/ns/net"));
    if (!host.isEmpty()) {
        if (own == host)
            return {false, QStringLiteral("this is the host's network namespace")};
        return {true, QStringLiteral("it differs from the host's")};
    }

    // PID 1's namespace is out of sight: judge ours by what it can reach.
    const QString unseen = QStringLiteral("the host's network namespace cannot be read and ");
    for (const bool ipv6 : {false, true}) {
        const QString table = facts.procRoot + (ipv6 ? QStringLiteral("/net/ipv6_route") : QStringLiteral("/net/route"));
        const std::optional<QString> route = defaultRoute(table, ipv6);
        if (!route) {
            if (ipv6 && !QFile::exists(table))
                continue;   // IPv6 is off
            return {false, unseen + QStringLiteral("the routes cannot be read")};
        }
        if (!route->isEmpty())
            return {false, unseen + QStringLiteral("this one has a default route through ") + *route};
    }
    const QList<NetworkInterface> interfaces = facts.interfaces ? facts.interfaces() : namespaceInterfaces();
    for (const NetworkInterface &i : interfaces)
        if (i.kind == NetworkInterface::Other)
            return {false, unseen + QStringLiteral("interface ") + describe(i) + QStringLiteral(" is neither loopback nor veth")};
    return {true, QStringLiteral("no default route, only loopback and veth interfaces")};
}

} // namespace nct::platform
