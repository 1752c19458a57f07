#pragma once
// The simulated platform: records every call in order with its arguments, answers with
// results a test sets (success by default) and fakes the state of a computer. Nothing
// reaches the operating system except UDP datagrams to loopback addresses (and, with
// NOCTURO_SIM_NETWORK=1 inside a private network namespace, to any address).

#include "platform/Platform.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

namespace nct::platform {

class SimPlatform final : public Platform,
                          public SystemInfo,
                          public PowerControl,
                          public DisplayControl,
                          public InputControl,
                          public WindowsAndProcesses,
                          public Launcher,
                          public ShellActions,
                          public Audio,
                          public Network,
                          public Notices,
                          public SystemSettings,
                          public Devices {
    Q_OBJECT
public:
    struct Call {
        QString name;
        QStringList args;
        QString text() const;   // "name(arg1, arg2)"
    };

    // The faked computer. Tests change these fields directly.
    struct Fakes {
        int versionCode = 21;
        QString versionName = QStringLiteral("Simulated Linux");
        QString servicePack = QStringLiteral("sim");
        bool is64Bit = true;
        bool administrator = true;
        bool elevated = false;
        QString userName = QStringLiteral("simuser");
        QString computerName = QStringLiteral("simhost");
        QString localIp = QStringLiteral("127.0.0.1");
        QHash<QString, QString> macByIp;
        // The interfaces' addresses; by default the loopback one.
        QList<InterfaceAddress> interfaces{InterfaceAddress{QStringLiteral("127.0.0.1"), QString(), QString(), true, true}};
        QList<WindowInfo> windows;
        QList<ProcessInfo> processes;
        // Whether windows can be listed (false: a Wayland session without X); then the
        // processes of `displayPids` are the ones whose environment names a display.
        bool windowList = true;
        QList<qint64> displayPids;
        qint64 ownPid = 4242;
        std::optional<quint32> idleSeconds = 0;   // nullopt: the session tells no idle time
        QString idleSource = QStringLiteral("simulated idle time");
        PowerStatus powerStatus;
        QString cdDriveLetters;
        // The present serial ports; unset: the real ones (listing them changes nothing).
        std::optional<QStringList> serialPorts;
        CpuTimes cpuTimes;
        QHash<QString, QString> runEntriesUser;  // name -> command line
        QHash<QString, QString> runEntriesAll;
        QSet<QString> hiddenRunEntriesUser;      // switched off by hideRunEntry
        QSet<QString> hiddenRunEntriesAll;
        QHash<QString, bool> services;           // name -> running
        QString password;                        // what checkPassword accepts
        QString autoLogonUnavailable;            // why automatic logon cannot be switched ("": it can)
        bool autoLogonOn = false;
        // Why hot keys and sent keys cannot work here ("" when they can): registerHotKey
        // and sendKey then fail with it.
        QString keyInputUnavailable;
    };

    explicit SimPlatform(QObject *parent = nullptr);

    Fakes &fakes() { return m_fakes; }
    const QList<Call> &calls() const { return m_calls; }
    QStringList callTexts() const;
    bool wasCalled(const QString &name) const;
    void clearCalls() { m_calls.clear(); }
    // The answer of every later call of that name; calls not set succeed.
    void setResult(const QString &callName, bool ok) { m_results.insert(callName, ok); }
    // Receives one line per recorded call ("Simulated: name(args)").
    void setReporter(std::function<void(const QString &)> reporter);

    // Emits the platform's signals as the real computer would.
    void simulateSleep() { Q_EMIT prepareForSleep(true); }
    void simulateResume() { Q_EMIT prepareForSleep(false); }
    void simulateClockChange() { Q_EMIT clockChanged(); }
    void simulateSessionEnd() { Q_EMIT sessionEnding(); }
    void simulateHotKey(int id) { Q_EMIT hotKeyPressed(id); }
    // Hot keys go to this input control instead of being recorded (a real one under
    // --simulate: a grab changes nothing on the computer, and a person can try them). Its
    // errors and `hotKeyPressed` are this platform's. Sent keys stay simulated.
    void setHotKeyInput(std::unique_ptr<InputControl> input) { m_hotKeyInput = std::move(input); }
    // The idle time comes from this reader instead of the fakes (the real one under
    // --simulate: reading it changes nothing).
    void setIdleTime(std::unique_ptr<IdleTime> idle) { m_idleTime = std::move(idle); }
    void simulateBatteryLow() { Q_EMIT batteryLow(); }
    // The AC line or the battery changed (the fakes hold the new state).
    void simulatePowerSourceChange() { Q_EMIT powerSourceChanged(); }
    // The power status comes from this reader instead of the fakes (the real one under
    // --simulate: reading it changes nothing).
    void setPowerStatusReader(std::function<PowerStatus()> read) { m_powerStatusReader = std::move(read); }

    // Platform
    SystemInfo &system() override { return *this; }
    PowerControl &power() override { return *this; }
    DisplayControl &display() override { return *this; }
    InputControl &input() override { return *this; }
    WindowsAndProcesses &windows() override { return *this; }
    Launcher &launcher() override { return *this; }
    ShellActions &shell() override { return *this; }
    Audio &audio() override { return *this; }
    Network &network() override { return *this; }
    Notices &notices() override { return *this; }
    SystemSettings &settings() override { return *this; }
    Devices &devices() override { return *this; }
    bool isSimulated() const override { return true; }
    // With NOCTURO_SIM_NETWORK=1: whether datagrams really leave, and why.
    QStringList startNotes() const override;

    // SystemInfo
    int versionCode() const override { return m_fakes.versionCode; }
    QString versionName() const override { return m_fakes.versionName; }
    QString servicePackText() const override { return m_fakes.servicePack; }
    bool is64Bit() const override { return m_fakes.is64Bit; }
    bool IsAdministrator() const override { return m_fakes.administrator; }
    bool isElevated() const override { return m_fakes.elevated; }
    QString userName() const override { return m_fakes.userName; }
    QString computerName() const override { return m_fakes.computerName; }
    QString localIpAddress() const override { return m_fakes.localIp; }
    QString macAddress(const QString &ip) const override { return m_fakes.macByIp.value(ip); }
    QList<InterfaceAddress> interfaceAddresses() const override { return m_fakes.interfaces; }

    // PowerControl
    bool enableShutdownPrivilege(bool on) override;
    bool powerOff(bool force) override;
    bool reboot(bool force) override;
    bool logOff(bool force) override;
    bool lockSession() override;
    bool suspend() override;
    bool hibernate() override;
    bool hibernateAllowed() override;
    bool keepAwake(bool on) override;
    bool setWakeAlarm(const QDateTime &at) override;
    PowerStatus powerStatus() override { return m_powerStatusReader ? m_powerStatusReader() : m_fakes.powerStatus; }

    // DisplayControl
    bool monitorOff() override;
    bool startScreenSaver() override;
    bool wakeDisplay() override;
    bool nudgeMouse() override;
    std::optional<quint32> idleSeconds() override { return m_idleTime ? m_idleTime->seconds() : m_fakes.idleSeconds; }
    QString idleSource() override { return m_idleTime ? m_idleTime->source() : m_fakes.idleSource; }
    bool captureScreen(const QString &bmpPath) override;

    // InputControl
    bool blockInput(bool block) override;
    bool sendKey(quint64 window, quint32 virtualKey, quint32 modifiers) override;
    bool registerHotKey(int id, quint32 virtualKey, quint32 modifiers) override;
    bool unregisterHotKey(int id) override;
    QString keyInputUnavailable() override;

    // WindowsAndProcesses
    QList<WindowInfo> topLevelWindows(bool visibleOnly) override;
    bool closeWindow(quint64 window) override;
    bool activateWindow(quint64 window) override;
    QList<ProcessInfo> processes() override { return m_fakes.processes; }
    QString processExePath(qint64 pid) override;
    bool processExists(qint64 pid) override;
    bool terminateProcess(qint64 pid, bool kill) override;
    std::optional<ProcessInfo> process(qint64 pid) override;
    // Recorded as terminateProcess; a PID whose fake start time differs, or our own, is
    // refused unrecorded, as the real platform sends nothing then.
    bool terminateProcessStartedAt(qint64 pid, quint64 startTime, bool kill) override;
    bool canListWindows() override { return m_fakes.windowList; }
    QList<ProcessInfo> displayProcesses() override;
    qint64 ownPid() const override { return m_fakes.ownPid; }

    // Launcher
    qint64 startProgram(const QString &program, const QStringList &arguments,
                        const QString &workingFolder) override;
    bool openDocument(const QString &pathOrUrl) override;
    bool callLibraryFunction(const QString &library, const QString &function) override;

    // ShellActions
    bool emptyTrash() override;
    bool emptyClipboard() override;
    QString cdDriveLetters() override { return m_fakes.cdDriveLetters; }
    bool ejectCd(QChar driveLetter) override;
    bool closeCd(QChar driveLetter) override;
    bool defragment(const QString &drive) override;

    // Audio
    void beep() override;
    bool playSound(const QString &file) override;
    bool setMasterMute(bool mute) override;

    // Network
    bool sendDatagram(const QByteArray &data, const QString &host, quint16 port) override;
    // Its sends are recorded like sendDatagram's (on this object's thread, in order) and
    // leave the computer under the same rule.
    std::unique_ptr<DatagramChannel> openDatagramChannel() override;
    // Nothing is fetched or written: the start is recorded and reported as the set result.
    std::unique_ptr<Transfer> download(const QUrl &url, const QString &target) override;
    // Tests of the transfer itself fetch for real (from a server of their own).
    void setRealDownloads(bool on) { m_realDownloads = on; }
    // Recorded, and fetched for real: the update check only reads, into the
    // configuration folder.
    std::unique_ptr<Transfer> fetch(const QUrl &url, const QString &target, const TransferLimits &limits) override;

    // Notices
    void postChangeNotice(int wParam) override;

    // SystemSettings
    QList<StartupEntry> runEntries(bool allUsers, QStringList *skipped = nullptr) override;
    std::optional<QString> runEntry(bool allUsers, const QString &name) override;
    bool setRunEntry(bool allUsers, const QString &name, const QString &commandLine) override;
    bool removeRunEntry(bool allUsers, const QString &name) override;
    bool hideRunEntry(bool allUsers, const QString &name) override;
    bool removeHiddenRunEntry(bool allUsers, const QString &name) override;
    bool setTaskManagerPolicy(bool disabled) override;
    bool autoLogonAvailable(QString *why) override;
    bool autoLogonOn() override { return m_fakes.autoLogonOn; }
    bool setAutoLogon(bool on, const QString &user, const QString &domain) override;
    bool checkPassword(const QString &user, const QString &password) override;
    bool serviceInstalled(const QString &name) override;
    bool serviceRunning(const QString &name) override;
    bool startService(const QString &name) override;

    // Devices
    QStringList serialPorts() override;
    // The real device: a serial line only listens and answers.
    std::unique_ptr<SerialLine> openSerialLine(const QString &path, const SerialLineSetup &setup,
                                               QString *error) override;
    std::optional<CpuTimes> cpuTimes() override { return m_fakes.cpuTimes; }

    // Sent datagrams that were recorded instead of sent (host, port, bytes).
    struct Datagram {
        QString host;
        quint16 port = 0;
        QByteArray data;
        bool sent = false;   // true when it really left (loopback, or inside a test namespace)
    };
    const QList<Datagram> &datagrams() const { return m_datagrams; }
    void clearDatagrams() { m_datagrams.clear(); }

private:
    class SimChannel;
    bool record(const QString &name, const QStringList &args = {});
    // Takes a channel's send into the records; called on this object's thread.
    void recordChannelSend(const Datagram &d, const QString &error);

    Fakes m_fakes;
    QList<Call> m_calls;
    QHash<QString, bool> m_results;
    QList<Datagram> m_datagrams;
    std::function<void(const QString &)> m_reporter;
    bool m_realNetwork = false;
    bool m_realDownloads = false;
    QString m_startNote;
    qint64 m_nextPid = 10000;
    std::unique_ptr<InputControl> m_hotKeyInput;   // ends before the platform's signals do
    std::unique_ptr<IdleTime> m_idleTime;
    std::function<PowerStatus()> m_powerStatusReader;
};

} // namespace nct::platform
