// A process folder of /proc as the application manager's Wayland path and the start-time
// check read it: the input cut at 0x01 bytes into "stat", "environ", "comm" and the target
// of "exe", written into a tree of one process. The process is listed at most once, and
// only when its environment sets DISPLAY or WAYLAND_DISPLAY; its start time is field 22
// of the stat line, counted after the name's last ")".
#include "FuzzSupport.h"

#include "platform/linux/LinuxWindowsAndProcesses.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

using namespace nct;
using platform::LinuxWindowsAndProcesses;

namespace {
void put(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        std::abort();
}

// Field 22, the simple way: every field split out.
quint64 referenceStartTime(const QByteArray &stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() <= 19)
        return 0;
    const QByteArray &field = fields.at(19);
    for (const char c : field)
        if (c < '0' || c > '9')
            return 0;
    bool ok = false;
    const quint64 ticks = field.toULongLong(&ok);
    return ok ? ticks : 0;
}

bool setsDisplay(const QByteArray &environ)
{
    for (const QByteArray &entry : environ.split('\0'))
        if ((entry.startsWith("DISPLAY=") && entry.size() > 8)
            || (entry.startsWith("WAYLAND_DISPLAY=") && entry.size() > 16))
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = fuzz::bytesOf(data, size).split('\x01');
    const QByteArray stat = parts.value(0), environ = parts.value(1), comm = parts.value(2), exe = parts.value(3);
    const QString root = fuzz::scratchFolder() + QStringLiteral("/proc");
    const QString folder = root + QStringLiteral("/4242");
    QDir(root).removeRecursively();
    if (!QDir().mkpath(folder))
        std::abort();
    put(folder + QStringLiteral("/stat"), stat);
    put(folder + QStringLiteral("/environ"), environ);
    put(folder + QStringLiteral("/comm"), comm);
    if (!exe.isEmpty() && !exe.contains('\0'))
        (void)::symlink(exe.constData(), QFile::encodeName(folder + QStringLiteral("/exe")).constData());

    // The reader takes the first 1024 bytes of stat (a real one is about 300 long).
    if (LinuxWindowsAndProcesses::readStartTime(root, 4242) != referenceStartTime(stat.left(1024)))
        std::abort();
    const QList<platform::ProcessInfo> listed = LinuxWindowsAndProcesses::readDisplayProcesses(root, ::getuid());
    if (listed.size() > 1 || (!listed.isEmpty() && (listed.first().pid != 4242 || !setsDisplay(environ))))
        std::abort();
    (void)LinuxWindowsAndProcesses::readProcess(root, 4242);
    return 0;
}
