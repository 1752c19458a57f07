#pragma once
// The one door to the operating system. Every system call the program makes goes
// through one of the concern interfaces below; `platform/linux` implements them for
// a Linux desktop and `platform/sim` records them for tests and --simulate.
//
// A method that is declared but not yet available on this computer answers as a
// missing system function does: false / empty, with `lastError()` saying why.

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace nct::platform {

// ---- plain values passed across the interface -------------------------------

struct WindowInfo {
    quint64 id = 0;        // X11 window id (or a fake id in the simulation)
    QString title;
    qint64 pid = 0;        // 0 when unknown
    bool visible = true;
    bool desktopShell = false; // desktop, dock and panel windows: spared by "close all"
    // The computer the window's program runs on (WM_CLIENT_MACHINE), empty when unset.
    // A window of another computer has `otherHost` set and `pid` 0: its PID numbers a
    // process of that computer, so it must never be looked up or signalled here.
    QString clientMachine{};
    bool otherHost{};
};

// Whether a window's WM_CLIENT_MACHINE names a computer other than `localHost` (compared
// ignoring case; a fully qualified name matches its first label).
inline bool isOtherHost(const QString &clientMachine, const QString &localHost)
{
    if (clientMachine.isEmpty() || localHost.isEmpty())
        return false;
    const auto firstLabel = [](const QString &name) { return name.section(QLatin1Char('.'), 0, 0); };
    return clientMachine.compare(localHost, Qt::CaseInsensitive) != 0
        && firstLabel(clientMachine).compare(firstLabel(localHost), Qt::CaseInsensitive) != 0;
}

struct ProcessInfo {
    qint64 pid = 0;
    QString exePath;       // full path of the executable, empty when unreadable
    QString name;          // executable file name
    // The name the process gave itself (/proc/PID/comm, at most 15 characters): a
    // script's own name where exePath names its interpreter. Empty when unknown.
    QString command{};   // "{}": initialisers of the first three fields need not name it
    // When it started (clock ticks after boot, /proc/PID/stat field 22); 0 when unknown.
    // With the PID it names one process: a PID given again later has another start time.
    quint64 startTime{};
};

// What GetSystemPowerStatus reported, with the same meaning of each field.
struct PowerStatus {
    quint8 acLineStatus = 255;      // 0 offline, 1 online, 255 unknown
    quint8 batteryFlag = 128;       // 1 high, 2 low, 4 critical, 8 charging, 128 no battery, 255 unknown
    quint8 batteryLifePercent = 255;// 0..100, 255 unknown
    qint32 batteryLifeTime = -1;    // seconds left, -1 unknown
    qint32 batteryFullLifeTime = -1;// seconds of a full charge, -1 unknown
};

struct CpuTimes {
    quint64 idle = 0;
    quint64 kernel = 0;   // includes idle, as GetSystemTimes counts it
    quint64 user = 0;
};

// One IPv4 address of a network interface of this computer.
struct InterfaceAddress {
    QString ip;            // dotted
    QString broadcast;     // dotted; empty when the interface has none (loopback, point-to-point)
    QString mac;           // "aa-bb-cc-dd-ee-ff"; empty when the interface has none
    bool loopback = false;
    bool running = true;
};

struct StartupEntry {      // an XDG autostart entry standing for a Run value
    QString name;          // the file name without ".desktop", as it is
    QString commandLine;   // the Exec= value as the file holds it
    QString icon;          // the Icon= value: an icon theme's name or a file, "" for none
    friend bool operator==(const StartupEntry &, const StartupEntry &) = default;
};

// ---- concerns ----------------------------------------------------------------

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual int versionCode() const = 0;            // 21 on Linux; 0 unknown
    virtual QString versionName() const = 0;        // distribution name (os-release PRETTY_NAME)
    virtual QString servicePackText() const = 0;    // kernel release
    virtual bool is64Bit() const = 0;
    virtual bool IsAdministrator() const = 0;       // euid 0 or member of sudo/wheel/admin
    virtual bool isElevated() const = 0;            // euid 0
    virtual QString userName() const = 0;           // empty when it cannot be read
    virtual QString computerName() const = 0;
    virtual QString localIpAddress() const = 0;     // dotted text, first non-loopback IPv4
    virtual QString macAddress(const QString &ip) const = 0; // 12 hex digits, empty when unknown
    // Every IPv4 address of every interface that is up, loopback included.
    virtual QList<InterfaceAddress> interfaceAddresses() const = 0;
};

class PowerControl {
public:
    virtual ~PowerControl() = default;
    virtual bool enableShutdownPrivilege(bool on) = 0;
    virtual bool powerOff(bool force) = 0;
    virtual bool reboot(bool force) = 0;
    virtual bool logOff(bool force) = 0;
    virtual bool lockSession() = 0;
    virtual bool suspend() = 0;
    virtual bool hibernate() = 0;
    virtual bool hibernateAllowed() = 0;
    virtual bool keepAwake(bool on) = 0;            // SetThreadExecutionState
    virtual bool setWakeAlarm(const QDateTime &at) = 0; // RTC wake alarm; invalid = cancel
    virtual PowerStatus powerStatus() = 0;
};

// The idle time of the session. Reading it changes nothing, so the simulated platform
// can take the real one.
class IdleTime {
public:
    virtual ~IdleTime() = default;
    virtual std::optional<quint32> seconds() = 0;
    virtual QString source() = 0;
};

class DisplayControl {
public:
    virtual ~DisplayControl() = default;
    virtual bool monitorOff() = 0;
    virtual bool startScreenSaver() = 0;
    virtual bool wakeDisplay() = 0;
    virtual bool nudgeMouse() = 0;
    // Seconds since the last keyboard or mouse input; nullopt when the session tells none.
    virtual std::optional<quint32> idleSeconds() = 0;
    // Where the idle seconds come from, for the log; empty when nothing tells them.
    virtual QString idleSource() = 0;
    virtual bool captureScreen(const QString &bmpPath) = 0;
};

class InputControl {
public:
    virtual ~InputControl() = default;
    virtual bool blockInput(bool block) = 0;
    // Sends one key (Windows virtual-key code) with modifier flags to a window (0: to the
    // window that has the focus). The flags are RegisterHotKey's MOD_*: 1 Alt, 2 Ctrl,
    // 4 Shift, 8 Win.
    virtual bool sendKey(quint64 window, quint32 virtualKey, quint32 modifiers) = 0;
    // System-wide key combinations: `hotKeyPressed(id)` is raised for a registered one.
    // False when the combination is taken by another program or already registered.
    virtual bool registerHotKey(int id, quint32 virtualKey, quint32 modifiers) = 0;
    virtual bool unregisterHotKey(int id) = 0;
    // Why hot keys and keys sent to windows cannot work in this session (no X11 display, a
    // Wayland session), or "" when they can.
    virtual QString keyInputUnavailable() { return {}; }
};

class WindowsAndProcesses {
public:
    virtual ~WindowsAndProcesses() = default;
    virtual QList<WindowInfo> topLevelWindows(bool visibleOnly) = 0;
    virtual bool closeWindow(quint64 window) = 0;
    virtual bool activateWindow(quint64 window) = 0;
    virtual QList<ProcessInfo> processes() = 0;
    virtual QString processExePath(qint64 pid) = 0;
    virtual bool processExists(qint64 pid) = 0;
    virtual bool terminateProcess(qint64 pid, bool kill) = 0;
    virtual qint64 ownPid() const = 0;
    // One process as processes() lists it, with its start time; nullopt when there is none.
    virtual std::optional<ProcessInfo> process(qint64 pid) = 0;
    // Ends `pid` as terminateProcess() does, but only while it is still the process that
    // started at `startTime`: a PID the system has given to another process since is
    // left alone (false, with the reason in lastError()).
    virtual bool terminateProcessStartedAt(qint64 pid, quint64 startTime, bool kill) = 0;
    // Whether top-level windows can be listed (an X11 display answers). Without one (a
    // Wayland session without X, or no display) displayProcesses() stands in for them.
    virtual bool canListWindows() = 0;
    // The current user's processes whose environment names a display (DISPLAY or
    // WAYLAND_DISPLAY set and not empty): the programs of the desktop session.
    virtual QList<ProcessInfo> displayProcesses() = 0;
};

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts a program detached, without a shell; returns its pid or 0.
    virtual qint64 startProgram(const QString &program, const QStringList &arguments,
                                const QString &workingFolder) = 0;
    // Opens a document or URL with the desktop's opener.
    virtual bool openDocument(const QString &pathOrUrl) = 0;
    // Calls `function` of the shared library `library` (a file name or a path) without
    // arguments. A library once loaded stays loaded and is reused for the same name.
    // False, with lastError(), when the library or the function cannot be found.
    virtual bool callLibraryFunction(const QString &library, const QString &function) = 0;
};

class ShellActions {
public:
    virtual ~ShellActions() = default;
    virtual bool emptyTrash() = 0;
    virtual bool emptyClipboard() = 0;
    virtual QString cdDriveLetters() = 0;           // "D", "DE", … one letter per CD drive
    // QChar() = the first drive; a letter that names no CD drive fails.
    virtual bool ejectCd(QChar driveLetter) = 0;
    virtual bool closeCd(QChar driveLetter) = 0;
    virtual bool defragment(const QString &drive) = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    virtual void beep() = 0;
    virtual bool playSound(const QString &file) = 0;
    virtual bool setMasterMute(bool mute) = 0;
};

// Bounds of one transfer: a body over `maxBytes` bytes (0: no bound), or `silenceMs`
// without a byte from the server, ends it as failed.
struct TransferLimits {
    qint64 maxBytes = 0;
    int silenceMs = 120'000;
};

// One transfer of a web address into a file, reported on the thread that started it.
// The file is replaced only when the whole transfer succeeded.
class Transfer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transfer() override = default;
    virtual void start() = 0;
    // Ends the transfer as failed; safe to call more than once.
    virtual void cancel() = 0;
    // Why a failed transfer failed, for the log; empty when it did not say.
    QString errorText() const { return m_errorText; }

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void done(bool ok);   // once

protected:
    void setErrorText(const QString &text) { m_errorText = text; }

private:
    QString m_errorText;
};

// A UDP socket kept for many sends, created and used on one thread (any thread: the
// remote sender uses it on its own). Broadcast addresses are allowed.
class DatagramChannel {
public:
    virtual ~DatagramChannel() = default;
    // Sends one datagram to a dotted IPv4 address; false with `error` set when it could
    // not (an empty or invalid address included).
    virtual bool send(const QByteArray &data, const QString &address, quint16 port, QString *error) = 0;
};

class Network {
public:
    virtual ~Network() = default;
    // A channel for sends from the calling thread. Safe to call from any thread.
    virtual std::unique_ptr<DatagramChannel> openDatagramChannel() = 0;
    // Sends one UDP datagram. An empty host means the limited broadcast 255.255.255.255.
    virtual bool sendDatagram(const QByteArray &data, const QString &host, quint16 port) = 0;
    // A transfer of `url` (http or https) into `target`, not yet started.
    virtual std::unique_ptr<Transfer> download(const QUrl &url, const QString &target) = 0;
    // A small read of `url` (http or https) into `target` within `limits`, not yet
    // started: the update check's version file. It only reads, so the simulated platform
    // fetches for real too.
    virtual std::unique_ptr<Transfer> fetch(const QUrl &url, const QString &target, const TransferLimits &limits) = 0;
};

class Notices {
public:
    virtual ~Notices() = default;
    // The "WM_NCTChangeSettings" broadcast; a D-Bus signal on the session bus.
    virtual void postChangeNotice(int wParam) = 0;
};

class SystemSettings {
public:
    virtual ~SystemSettings() = default;
    // The "Run" values: autostart entries of the current user or of all users. A name is
    // the entry's file name without ".desktop", used as it is; one that is not a single
    // path component ("", ".", "..", or holding "/") is refused (false, lastError()).
    // An entry counts when it would start at logon: a "[Desktop Entry]" group with
    // Type=Application and an Exec= line, and not Hidden=true.
    //
    // The entries that count, sorted by name. An all-users entry shadowed by a current
    // user's file of the same name is left out. A file that cannot be read as an entry
    // (damaged, too big, not a file) is left out and named with the reason in `skipped`.
    virtual QList<StartupEntry> runEntries(bool allUsers, QStringList *skipped = nullptr) = 0;
    // The command line of one entry that counts (shadowing aside).
    virtual std::optional<QString> runEntry(bool allUsers, const QString &name) = 0;
    // Writes `commandLine` as the Exec= value (it must hold no line break), creating the
    // file when missing; every other line stays as it was, except that a switch-off
    // (Hidden=true, with X-Nocturo-Managed) is taken out.
    virtual bool setRunEntry(bool allUsers, const QString &name, const QString &commandLine) = 0;
    // Deletes the entry's file; true when there is none afterwards.
    virtual bool removeRunEntry(bool allUsers, const QString &name) = 0;
    // Switches an entry off because the start-up manager starts it itself: Hidden=true and
    // X-Nocturo-Managed=true, every other line kept. True when there is no file.
    virtual bool hideRunEntry(bool allUsers, const QString &name) = 0;
    // Deletes the entry's file only when it carries X-Nocturo-Managed=true.
    virtual bool removeHiddenRunEntry(bool allUsers, const QString &name) = 0;
    // "Disable Task Manager" policy values; no Linux meaning.
    virtual bool setTaskManagerPolicy(bool disabled) = 0;
    // Automatic logon at the computer's start (the display manager's setting). Whether it
    // can be switched here, else `why` says why for the person; whether it is on now, read
    // afresh each time.
    virtual bool autoLogonAvailable(QString *why)
    {
        if (why)
            *why = QStringLiteral("Automatic logon is not available on this computer");
        return false;
    }
    virtual bool autoLogonOn() { return false; }
    // On for `user` (the calling user; `domain` has no meaning here), or off. It may ask
    // for an administrator's password (polkit) and so take a while.
    virtual bool setAutoLogon(bool on, const QString &user, const QString &domain) = 0;
    // The user's login password checked (PAM); the password is never stored or logged.
    // Blocking: call it off the main thread. Safe to call from any thread.
    virtual bool checkPassword(const QString &user, const QString &password) = 0;
    virtual bool serviceInstalled(const QString &name) = 0;
    virtual bool serviceRunning(const QString &name) = 0;
    virtual bool startService(const QString &name) = 0;
};

// An open serial line: a terminal device opened non-blocking and set raw. Reads and
// writes never wait; the descriptor is for a read or write notifier.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    virtual int descriptor() const = 0;
    // > 0: bytes read; 0: nothing waiting; -1: the device is gone (an error such as EIO,
    // hang-up), with the reason in errorText().
    virtual qint64 read(char *data, qint64 maxSize) = 0;
    // Bytes taken (0 when the driver's queue is full); -1: the device is gone.
    virtual qint64 write(const char *data, qint64 size) = 0;
    virtual QString errorText() const = 0;
};

struct SerialLineSetup {
    quint32 baudRate = 4800;     // 8 data bits, no parity, 1 stop bit, no handshake
    bool raiseDtr = true;        // else DTR and RTS are dropped (a pty refuses both: no failure)
    bool raiseRts = true;
};

class Devices {
public:
    virtual ~Devices() = default;
    // Device paths, the n-th is "COMn": /dev/ttyS* with a UART behind it, then
    // ttyUSB*, ttyACM*, rfcomm*.
    virtual QStringList serialPorts() = 0;
    // Opens `path` only when it is a character device that is a terminal, for this
    // process alone (TIOCEXCL), set raw at the setup's line. Null with `error` when
    // missing, busy, no terminal or the line cannot be set. Opening only listens and
    // answers: the simulated platform opens the real device too.
    virtual std::unique_ptr<SerialLine> openSerialLine(const QString &path, const SerialLineSetup &setup,
                                                       QString *error) = 0;
    virtual std::optional<CpuTimes> cpuTimes() = 0;
};

// ---- the platform ------------------------------------------------------------

class Platform : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Platform() override = default;

    virtual SystemInfo &system() = 0;
    virtual PowerControl &power() = 0;
    virtual DisplayControl &display() = 0;
    virtual InputControl &input() = 0;
    virtual WindowsAndProcesses &windows() = 0;
    virtual Launcher &launcher() = 0;
    virtual ShellActions &shell() = 0;
    virtual Audio &audio() = 0;
    virtual Network &network() = 0;
    virtual Notices &notices() = 0;
    virtual SystemSettings &settings() = 0;
    virtual Devices &devices() = 0;

    virtual bool isSimulated() const = 0;
    // Lines for the log as soon as it is open: what the platform decided at start.
    virtual QStringList startNotes() const { return {}; }
    // Why the last failing call failed, for the log.
    QString lastError() const { return m_lastError; }
    void setLastError(const QString &text) { m_lastError = text; }

Q_SIGNALS:
    void prepareForSleep(bool start);   // true before suspend, false after resume
    void clockChanged();                // the wall clock was set
    void sessionEnding();               // the desktop session ends
    void powerSourceChanged();          // AC line or battery state changed
    void batteryLow();                  // the battery reached its warning level
    void hotKeyPressed(int id);

private:
    QString m_lastError;
};

} // namespace nct::platform
