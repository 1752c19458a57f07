#include "platform/linux/LinuxPlatform.h"

#include "platform/UdpSend.h"
#include "platform/linux/ClockWatcher.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/LinuxSystemSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QHash>

#include <dlfcn.h>
#include <unistd.h>

namespace nct::platform {

namespace {

// The change notice "WM_NCTChangeSettings" as a signal on the session bus.
class DBusNotices final : public Notices {
public:
    void postChangeNotice(int wParam) override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;   // no session bus: nobody to tell
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/nocturo/Nocturo"),
                                                         QStringLiteral("org.nocturo.Nocturo"),
                                                         QStringLiteral("WM_NCTChangeSettings"));
        signal << static_cast<uint>(wParam);
        bus.send(signal);
    }
};

class UdpNetwork final : public Network {
public:
    explicit UdpNetwork(Platform &owner) : m_owner(owner) {}
    bool sendDatagram(const QByteArray &data, const QString &host, quint16 port) override
    {
        QString error;
        if (sendUdpDatagram(data, host, port, &error))
            return true;
        m_owner.setLastError(error);
        return false;
    }

private:
    Platform &m_owner;
};

class LinuxDevices final : public Devices {
public:
    QStringList serialPorts() override
    {
        QStringList ports;
        const QDir dev(QStringLiteral("/dev"));
        for (const char *pattern : {"ttyS*", "ttyUSB*", "ttyACM*", "rfcomm*"}) {
            QStringList names = dev.entryList({QLatin1String(pattern)}, QDir::System | QDir::Files);
            std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
            for (const QString &n : std::as_const(names))
                ports << dev.filePath(n);
        }
        return ports;
    }

    // /proc/stat's first line, summed the way GetSystemTimes counts.
    std::optional<CpuTimes> cpuTimes() override
    {
        QFile stat(QStringLiteral("/proc/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QList<QByteArray> f = stat.readLine().simplified().split(' ');
        if (f.size() < 8 || f[0] != "cpu")
            return std::nullopt;
        auto n = [&](int i) { return f[i].toULongLong(); };
        CpuTimes t;
        t.user = n(1) + n(2);
        t.idle = n(4) + n(5);
        t.kernel = n(3) + n(6) + n(7) + t.idle;
        return t;
    }
};

// Loads `library` once for the whole run (later calls reuse the handle), finds the
// exported `function` and calls it without arguments.
bool callInLibrary(Platform &owner, const QString &library, const QString &function)
{
    static QHash<QString, void *> loaded;
    const auto dlError = [] {
        const char *text = ::dlerror();
        return text ? QString::fromLocal8Bit(text) : QStringLiteral("Unknown error");
    };
    void *handle = loaded.value(library);
    if (!handle) {
        if (library.isEmpty()) {
            owner.setLastError(QStringLiteral("No library named"));
            return false;
        }
        handle = ::dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            owner.setLastError(dlError());
            return false;
        }
        loaded.insert(library, handle);
    }
    ::dlerror();
    void *symbol = function.isEmpty() ? nullptr : ::dlsym(handle, function.toUtf8().constData());
    if (!symbol) {
        owner.setLastError(function.isEmpty() ? QStringLiteral("No function named") : dlError());
        return false;
    }
    try {
        reinterpret_cast<void (*)()>(symbol)();
    } catch (...) {
        owner.setLastError(QStringLiteral("The function ") + function + QStringLiteral(" raised an error"));
        return false;
    }
    return true;
}

// The concerns that this build does not perform on Linux yet: every call fails with a
// reason, as a system function that is missing on this computer would.
class Unavailable final : public PowerControl, public DisplayControl, public InputControl,
                          public WindowsAndProcesses, public Launcher, public ShellActions,
                          public Audio {
public:
    explicit Unavailable(Platform &owner) : m_owner(owner) {}

    bool enableShutdownPrivilege(bool) override { return true; }  // polkit decides
    bool powerOff(bool) override { return no("Power off"); }
    bool reboot(bool) override { return no("Restart"); }
    bool logOff(bool) override { return no("Log off"); }
    bool lockSession() override { return no("Lock"); }
    bool suspend() override { return no("Suspend"); }
    bool hibernate() override { return no("Hibernate"); }
    bool hibernateAllowed() override { return false; }
    bool keepAwake(bool) override { return no("Keep awake"); }
    bool setWakeAlarm(const QDateTime &) override { return no("Wake alarm"); }
    PowerStatus powerStatus() override { return {}; }

    bool monitorOff() override { return no("Monitor off"); }
    bool startScreenSaver() override { return no("Screen saver"); }
    bool wakeDisplay() override { return no("Display wake"); }
    bool nudgeMouse() override { return no("Mouse nudge"); }
    quint32 idleSeconds() override { return 0; }
    bool captureScreen(const QString &) override { return no("Screen capture"); }

    bool blockInput(bool) override { return no("Input blocking"); }
    bool sendKey(quint64, quint32, quint32) override { return no("Sending keys"); }
    bool registerHotKey(int, quint32, quint32) override { return no("Hot keys"); }
    bool unregisterHotKey(int) override { return no("Hot keys"); }

    QList<WindowInfo> topLevelWindows(bool) override { return {}; }
    bool closeWindow(quint64) override { return no("Closing windows"); }
    bool activateWindow(quint64) override { return no("Activating windows"); }
    QList<ProcessInfo> processes() override { return {}; }
    QString processExePath(qint64) override { return {}; }
    bool processExists(qint64 pid) override { return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }
    bool terminateProcess(qint64, bool) override { return no("Ending processes"); }
    qint64 ownPid() const override { return ::getpid(); }

    qint64 startProgram(const QString &, const QStringList &, const QString &) override { no("Starting programs"); return 0; }
    bool openDocument(const QString &) override { return no("Opening documents"); }
    bool callLibraryFunction(const QString &library, const QString &function) override
    {
        return callInLibrary(m_owner, library, function);
    }

    bool emptyTrash() override { return no("Emptying the trash"); }
    bool emptyClipboard() override { return no("Emptying the clipboard"); }
    QString cdDriveLetters() override { return {}; }
    bool ejectCd(QChar) override { return no("CD tray"); }
    bool closeCd(QChar) override { return no("CD tray"); }
    bool defragment(const QString &) override { return no("Defragmenting"); }
    bool sendNetMessage(const QString &, const QString &) override { return no("Network messages"); }

    void beep() override { [[maybe_unused]] const auto n = ::write(STDERR_FILENO, "\a", 1); }
    bool playSound(const QString &) override { return no("Sound"); }
    bool setMasterMute(bool) override { return no("Mixer"); }

private:
    bool no(const char *what)
    {
        m_owner.setLastError(QLatin1String(what) + QStringLiteral(" is not available on this computer"));
        return false;
    }
    Platform &m_owner;
};

} // namespace

class LinuxPlatform::Impl {
public:
    explicit Impl(Platform &owner) : settings(owner), network(owner), unavailable(owner) {}
    LinuxSystemInfo system;
    LinuxSystemSettings settings;
    UdpNetwork network;
    DBusNotices notices;
    LinuxDevices devices;
    Unavailable unavailable;
};

LinuxPlatform::LinuxPlatform(QObject *parent) : Platform(parent), d(std::make_unique<Impl>(*this))
{
    auto *clock = new ClockWatcher(this);
    connect(clock, &ClockWatcher::clockChanged, this, &Platform::clockChanged);
    // Suspend and resume, as logind announces them on the system bus.
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                         QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void LinuxPlatform::onPrepareForSleep(bool start)
{
    Q_EMIT prepareForSleep(start);
}
LinuxPlatform::~LinuxPlatform() = default;

SystemInfo &LinuxPlatform::system() { return d->system; }
PowerControl &LinuxPlatform::power() { return d->unavailable; }
DisplayControl &LinuxPlatform::display() { return d->unavailable; }
InputControl &LinuxPlatform::input() { return d->unavailable; }
WindowsAndProcesses &LinuxPlatform::windows() { return d->unavailable; }
Launcher &LinuxPlatform::launcher() { return d->unavailable; }
ShellActions &LinuxPlatform::shell() { return d->unavailable; }
Audio &LinuxPlatform::audio() { return d->unavailable; }
Network &LinuxPlatform::network() { return d->network; }
Notices &LinuxPlatform::notices() { return d->notices; }
SystemSettings &LinuxPlatform::settings() { return d->settings; }
Devices &LinuxPlatform::devices() { return d->devices; }

} // namespace nct::platform
