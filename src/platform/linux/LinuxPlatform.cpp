/*
 * Builds the Linux platform out of one Impl that owns every concern object; the accessors at the
 * end hand out references into it. Several concerns share the single X11Connection member. Small
 * concerns without a file of their own live in the anonymous namespace: session-bus change
 * notices, UDP and HTTP networking, and devices with a /proc/stat CPU reader. The clock watcher
 * starts together with the platform. The sleep and battery watchers are created in connectNotify
 * only when a matching signal first gets a receiver.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/HttpTransfer.h"
#include "platform/UdpSend.h"
#include "platform/linux/BatteryWatcher.h"
#include "platform/linux/ClockWatcher.h"
#include "platform/linux/LinuxAudio.h"
#include "platform/linux/LinuxDisplayControl.h"
#include "platform/linux/LinuxInputControl.h"
#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/LinuxPowerControl.h"
#include "platform/linux/LinuxShellActions.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/LinuxSystemSettings.h"
#include "platform/linux/LinuxWindowsAndProcesses.h"
#include "platform/linux/SerialDevice.h"
#include "platform/linux/SleepWatcher.h"
#include "platform/linux/X11Connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QMetaMethod>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace nct::platform {

namespace {

// The change notice "WM_NCTChangeSettings" as a signal on the session bus.
class DBusNotices final : public Notices {
public:
    void postChangeNotice(int wParam) override
    {
        // The environment is checked first, so with no bus address no connection is attempted.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;   // no session bus: nobody to tell
        QDBusConnection bus = QDBusConnection::sessionBus();
        // An unreachable bus also drops the notice silently; the caller learns nothing either way.
        if (!bus.isConnected())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/nocturo/Nocturo"),
                                                         QStringLiteral("org.nocturo.Nocturo"),
                                                         QStringLiteral("WM_NCTChangeSettings"));
        // The value goes out as an unsigned 32-bit argument, so -1 arrives as 4294967295.
        signal << static_cast<uint>(wParam);
        // send() queues the signal and waits for no reply.
        bus.send(signal);
    }
};

class UdpNetwork final : public Network {
public:
    explicit UdpNetwork(Platform &owner) : m_owner(owner) {}
    bool sendDatagram(const QByteArray &data, const QString &host, quint16 port) override
    {
        QString error;
        // On failure, the helper's error text becomes the platform's last error.
        if (sendUdpDatagram(data, host, port, &error))
            return true;
        m_owner.setLastError(error);
        return false;
    }
    // Each call makes a new object that the caller owns.
    std::unique_ptr<DatagramChannel> openDatagramChannel() override { return std::make_unique<UdpChannel>(); }
    std::unique_ptr<Transfer> download(const QUrl &url, const QString &target) override
    {
        return std::make_unique<HttpTransfer>(url, target);
    }
    std::unique_ptr<Transfer> fetch(const QUrl &url, const QString &target, const TransferLimits &limits) override
    {
        return std::make_unique<HttpTransfer>(url, target, limits);
    }

private:
    Platform &m_owner;
};

class LinuxDevices final : public Devices {
public:
    QStringList serialPorts() override { return listSerialPorts(); }
    std::unique_ptr<SerialLine> openSerialLine(const QString &path, const SerialLineSetup &setup,
                                               QString *error) override
    {
        return openSerialDevice(path, setup, error);
    }

    // /proc/stat's first line, summed the way GetSystemTimes counts.
    // The first line of /proc/stat, read with one system call into a buffer on the stack:
    // the meter samples it twice a second.
    std::optional<CpuTimes> cpuTimes() override
    {
        // O_CLOEXEC keeps the descriptor out of any program started while it is open.
        const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        // A single read of at most 511 bytes leaves room for the terminating NUL. Only the start
        // of the buffer is parsed, so anything after the first line is ignored.
        char line[512];
        ssize_t n;
        // A read that a signal interrupts before any data arrives is retried.
        do
            n = ::read(fd, line, sizeof line - 1);
        while (n < 0 && errno == EINTR);
        ::close(fd);
        // An empty file or a read error gives no sample.
        if (n <= 0)
            return std::nullopt;
        line[n] = '\0';
        // Only the aggregate line, "cpu" followed by a space, is accepted; lines for single cores
        // begin "cpu0", "cpu1" and so on.
        if (std::strncmp(line, "cpu ", 4) != 0)
            return std::nullopt;
        // user nice system idle iowait irq softirq
        quint64 f[7] = {};
        const char *p = line + 4;
        for (quint64 &value : f) {
            while (*p == ' ')
                ++p;
            // Each of the seven fields must begin with a digit. A line with fewer fields reaches a
            // newline or NUL here and gives nullopt instead of zeros.
            if (*p < '0' || *p > '9')
                return std::nullopt;
            char *end = nullptr;
            value = std::strtoull(p, &end, 10);
            p = end;
        }
        CpuTimes t;
        // With fields 100 5 50 800 20 3 2, user is 105 and idle is 820. Kernel is 50+3+2+820 =
        // 875, because kernel time includes idle time, so busy time is user + kernel − idle.
        t.user = f[0] + f[1];
        t.idle = f[3] + f[4];
        t.kernel = f[2] + f[5] + f[6] + t.idle;
        return t;
    }
};

} // namespace

class LinuxPlatform::Impl {
public:
    // Members are initialised in declaration order whatever the order of this list, so every
    // reference to x11 passed here points at a connection that is already built.
    explicit Impl(Platform &owner)
        : settings(owner), network(owner), power(owner), display(owner, x11), input(owner, x11),
          windows(owner, x11), launcher(owner), shell(owner, x11), audio(owner, x11)
    {
    }
    X11Connection x11;   // first: the concerns below use it to the end
    LinuxSystemInfo system;
    LinuxSystemSettings settings;
    UdpNetwork network;
    DBusNotices notices;
    LinuxDevices devices;
    LinuxPowerControl power;
    LinuxDisplayControl display;
    LinuxInputControl input;
    LinuxWindowsAndProcesses windows;
    LinuxLauncher launcher;
    LinuxShellActions shell;
    LinuxAudio audio;
    // Both watchers are children of the platform object and are deleted with it; each stays null
    // until connectNotify creates it.
    SleepWatcher *sleepWatcher = nullptr;
    BatteryWatcher *batteryWatcher = nullptr;
};

LinuxPlatform::LinuxPlatform(QObject *parent) : Platform(parent), d(std::make_unique<Impl>(*this))
{
    // Unlike the other two watchers, this one is always created. Its clockChanged is passed on
    // unchanged.
    auto *clock = new ClockWatcher(this);
    connect(clock, &ClockWatcher::clockChanged, this, &Platform::clockChanged);
}

LinuxPlatform::~LinuxPlatform() = default;

// Qt calls this whenever a receiver connects to any signal of the platform. The null checks mean
// each watcher is created at most once, so later connections reuse the one that exists.
void LinuxPlatform::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&Platform::prepareForSleep) && !d->sleepWatcher) {
        d->sleepWatcher = new SleepWatcher(this);
        connect(d->sleepWatcher, &SleepWatcher::prepareForSleep, this, &Platform::prepareForSleep);
        // start() comes after connect, so anything the watcher emits while starting already
        // reaches the platform's signal.
        d->sleepWatcher->start();
    } else if ((signal == QMetaMethod::fromSignal(&Platform::batteryLow)
                || signal == QMetaMethod::fromSignal(&Platform::powerSourceChanged))
               && !d->batteryWatcher) {
        // Either battery signal creates the watcher, and both of its signals are connected at
        // once, so a later listener to the other signal finds it already running.
        d->batteryWatcher = new BatteryWatcher(this);
        connect(d->batteryWatcher, &BatteryWatcher::batteryLow, this, &Platform::batteryLow);
        connect(d->batteryWatcher, &BatteryWatcher::powerSourceChanged, this, &Platform::powerSourceChanged);
        d->batteryWatcher->start();
    }
}

// This is false while nobody has listened to prepareForSleep, because the watcher does not exist
// yet.
bool LinuxPlatform::holdsSleepDelayLock() const { return d->sleepWatcher && d->sleepWatcher->holdsDelayLock(); }

// Every accessor returns a reference into Impl, which stays valid as long as the platform lives.
SystemInfo &LinuxPlatform::system() { return d->system; }
PowerControl &LinuxPlatform::power() { return d->power; }
DisplayControl &LinuxPlatform::display() { return d->display; }
InputControl &LinuxPlatform::input() { return d->input; }
WindowsAndProcesses &LinuxPlatform::windows() { return d->windows; }
Launcher &LinuxPlatform::launcher() { return d->launcher; }
ShellActions &LinuxPlatform::shell() { return d->shell; }
Audio &LinuxPlatform::audio() { return d->audio; }
Network &LinuxPlatform::network() { return d->network; }
Notices &LinuxPlatform::notices() { return d->notices; }
SystemSettings &LinuxPlatform::settings() { return d->settings; }
Devices &LinuxPlatform::devices() { return d->devices; }

} // namespace nct::platform
