/*
 * Simulates the computer for tests and dry runs. Almost every action goes through record, which
 * appends a Call with its name and text arguments and checks whether the test set that name to
 * fail; a name that was not set succeeds. On a failure, record also sets the last error, and in
 * every case it passes a line to the reporter. Fake windows, processes, run entries and services
 * in m_fakes answer the queries, and successful actions change them, so later queries see their
 * effect. Datagrams go out for real only to loopback, or to any address when the constructor's
 * namespace check opened the gate, and each is kept in m_datagrams.
 */
#include "platform/sim/SimPlatform.h"

#include "platform/HttpTransfer.h"
#include "platform/UdpSend.h"
#include "platform/linux/SerialDevice.h"
#include "platform/sim/SimNetworkGate.h"

#include <QHostAddress>
#include <QPointer>
#include <QThread>

#include <QFile>
#include <QFileInfo>

namespace nct::platform {

namespace {
QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

// Renders a call for the log and for tests; e.g. powerOff with the argument "true" becomes
// "powerOff(true)".
QString SimPlatform::Call::text() const
{
    return name + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// When the variable is not "1", the namespace is not examined and no start note is made.
SimPlatform::SimPlatform(QObject *parent) : Platform(parent)
{
    // Decided once: a test's namespace does not change under a running instance.
    if (qEnvironmentVariable("NOCTURO_SIM_NETWORK") == QLatin1String("1")) {
        const SimNetworkGate gate = judgeNetworkNamespace();
        m_realNetwork = gate.open;
        if (gate.open)
            m_startNote = QStringLiteral("Simulated network: real sends inside this test namespace (") + gate.reason + QLatin1Char(')');
        else
            m_startNote = QStringLiteral("Simulated network: NOCTURO_SIM_NETWORK ignored: ") + gate.reason;
    }
}

QStringList SimPlatform::startNotes() const
{
    return m_startNote.isEmpty() ? QStringList() : QStringList{m_startNote};
}

void SimPlatform::setReporter(std::function<void(const QString &)> reporter)
{
    m_reporter = std::move(reporter);
}

QStringList SimPlatform::callTexts() const
{
    QStringList texts;
    for (const Call &c : m_calls)
        texts << c.text();
    return texts;
}

bool SimPlatform::wasCalled(const QString &name) const
{
    return std::any_of(m_calls.cbegin(), m_calls.cend(),
                       [&](const Call &c) { return c.name == name; });
}

bool SimPlatform::record(const QString &name, const QStringList &args)
{
    m_calls.append({name, args});
    // A name the test has not set succeeds. E.g. with m_results mapping "reboot" to false,
    // reboot(false) is still recorded, returns false, and the reporter gets "Simulated:
    // reboot(false) - failed".
    const bool ok = m_results.value(name, true);
    if (!ok)
        setLastError(QStringLiteral("Simulated failure of ") + name);
    if (m_reporter)
        m_reporter(QStringLiteral("Simulated: ") + m_calls.last().text()
                   + (ok ? QString() : QStringLiteral(" - failed")));
    return ok;
}

bool SimPlatform::enableShutdownPrivilege(bool on) { return record(QStringLiteral("enableShutdownPrivilege"), {flag(on)}); }
bool SimPlatform::powerOff(bool force) { return record(QStringLiteral("powerOff"), {flag(force)}); }
bool SimPlatform::reboot(bool force) { return record(QStringLiteral("reboot"), {flag(force)}); }
bool SimPlatform::logOff(bool force) { return record(QStringLiteral("logOff"), {flag(force)}); }
bool SimPlatform::lockSession() { return record(QStringLiteral("lockSession")); }
bool SimPlatform::suspend() { return record(QStringLiteral("suspend")); }
bool SimPlatform::hibernate() { return record(QStringLiteral("hibernate")); }
// Even this query is recorded, so a test can make hibernation look unavailable by setting it to
// fail.
bool SimPlatform::hibernateAllowed() { return record(QStringLiteral("hibernateAllowed")); }
bool SimPlatform::keepAwake(bool on) { return record(QStringLiteral("keepAwake"), {flag(on)}); }

bool SimPlatform::setWakeAlarm(const QDateTime &at)
{
    // An invalid time stands for cancelling the alarm and is recorded as "cancel".
    return record(QStringLiteral("setWakeAlarm"),
                  {at.isValid() ? at.toString(Qt::ISODate) : QStringLiteral("cancel")});
}

bool SimPlatform::monitorOff() { return record(QStringLiteral("monitorOff")); }
bool SimPlatform::startScreenSaver() { return record(QStringLiteral("startScreenSaver")); }
bool SimPlatform::wakeDisplay() { return record(QStringLiteral("wakeDisplay")); }
bool SimPlatform::nudgeMouse() { return record(QStringLiteral("nudgeMouse")); }

bool SimPlatform::captureScreen(const QString &bmpPath)
{
    return record(QStringLiteral("captureScreen"), {bmpPath});
}

bool SimPlatform::blockInput(bool block) { return record(QStringLiteral("blockInput"), {flag(block)}); }

bool SimPlatform::sendKey(quint64 window, quint32 virtualKey, quint32 modifiers)
{
    // A faked lack of key input fails with that text as the last error and leaves no call in the
    // records.
    if (!m_fakes.keyInputUnavailable.isEmpty()) {
        setLastError(m_fakes.keyInputUnavailable);
        return false;
    }
    return record(QStringLiteral("sendKey"),
                  {QString::number(window), QString::number(virtualKey), QString::number(modifiers)});
}

bool SimPlatform::registerHotKey(int id, quint32 virtualKey, quint32 modifiers)
{
    if (!m_fakes.keyInputUnavailable.isEmpty()) {
        setLastError(m_fakes.keyInputUnavailable);
        return false;
    }
    // With a hot-key input attached, registrations and removals go to it and are not recorded
    // here.
    if (m_hotKeyInput)
        return m_hotKeyInput->registerHotKey(id, virtualKey, modifiers);
    return record(QStringLiteral("registerHotKey"),
                  {QString::number(id), QString::number(virtualKey), QString::number(modifiers)});
}

bool SimPlatform::unregisterHotKey(int id)
{
    if (m_hotKeyInput)
        return m_hotKeyInput->unregisterHotKey(id);
    return record(QStringLiteral("unregisterHotKey"), {QString::number(id)});
}

QString SimPlatform::keyInputUnavailable()
{
    if (!m_fakes.keyInputUnavailable.isEmpty())
        return m_fakes.keyInputUnavailable;
    return m_hotKeyInput ? m_hotKeyInput->keyInputUnavailable() : QString();
}

QList<WindowInfo> SimPlatform::topLevelWindows(bool visibleOnly)
{
    QList<WindowInfo> result;
    // Each window is copied, so marking it as another computer's changes only the result, not the
    // fakes.
    for (WindowInfo w : std::as_const(m_fakes.windows)) {
        if (visibleOnly && !w.visible)
            continue;
        if (isOtherHost(w.clientMachine, m_fakes.computerName)) {
            w.otherHost = true;
            w.pid = 0;   // as the real platform reports a window of another computer
        }
        result.append(w);
    }
    return result;
}

bool SimPlatform::closeWindow(quint64 window)
{
    const bool ok = record(QStringLiteral("closeWindow"), {QString::number(window)});
    // A closed window disappears from the fakes, so the next topLevelWindows no longer lists it.
    if (ok)
        m_fakes.windows.removeIf([&](const WindowInfo &w) { return w.id == window; });
    return ok;
}

bool SimPlatform::activateWindow(quint64 window) { return record(QStringLiteral("activateWindow"), {QString::number(window)}); }

QString SimPlatform::processExePath(qint64 pid)
{
    for (const ProcessInfo &p : std::as_const(m_fakes.processes))
        if (p.pid == pid)
            return p.exePath;
    return {};
}

bool SimPlatform::processExists(qint64 pid)
{
    return std::any_of(m_fakes.processes.cbegin(), m_fakes.processes.cend(),
                       [&](const ProcessInfo &p) { return p.pid == pid; });
}

bool SimPlatform::terminateProcess(qint64 pid, bool kill)
{
    const bool ok = record(QStringLiteral("terminateProcess"), {QString::number(pid), flag(kill)});
    if (ok) {
        // Ending a process also takes away the fake windows that carry its pid.
        m_fakes.processes.removeIf([&](const ProcessInfo &p) { return p.pid == pid; });
        m_fakes.windows.removeIf([&](const WindowInfo &w) { return w.pid == pid; });
    }
    return ok;
}

std::optional<ProcessInfo> SimPlatform::process(qint64 pid)
{
    for (const ProcessInfo &p : std::as_const(m_fakes.processes))
        if (p.pid == pid)
            return p;
    return std::nullopt;
}

bool SimPlatform::terminateProcessStartedAt(qint64 pid, quint64 startTime, bool kill)
{
    // Refusals and stale pids fail before terminateProcess is reached, so they leave no recorded
    // call.
    if (pid <= 1 || pid == m_fakes.ownPid) {
        setLastError(QStringLiteral("Refused to end process %1").arg(pid));
        return false;
    }
    const auto p = process(pid);
    if (!p) {
        setLastError(QStringLiteral("No such process %1").arg(pid));
        return false;
    }
    if (p->startTime != startTime) {   // fakes without a start time match each other
        setLastError(QStringLiteral("Process %1 is no longer the one that was listed").arg(pid));
        return false;
    }
    return terminateProcess(pid, kill);
}

QList<ProcessInfo> SimPlatform::displayProcesses()
{
    QList<ProcessInfo> result;
    for (const ProcessInfo &p : std::as_const(m_fakes.processes))
        if (m_fakes.displayPids.contains(p.pid))
            result << p;
    return result;
}

qint64 SimPlatform::startProgram(const QString &program, const QStringList &arguments,
                                 const QString &workingFolder)
{
    // The recorded arguments are the program, then each argument, then the working folder last;
    // e.g. ("app", {"-x"}, "/tmp") records "startProgram(app, -x, /tmp)".
    QStringList args{program};
    args << arguments;
    args << workingFolder;
    // 0 stands for a failed start. On success, the next pid from m_nextPid becomes a fake process
    // that processExists and terminateProcess then see.
    if (!record(QStringLiteral("startProgram"), args))
        return 0;
    const qint64 pid = m_nextPid++;
    m_fakes.processes.append({pid, program, QFileInfo(program).fileName()});
    return pid;
}

bool SimPlatform::openDocument(const QString &pathOrUrl) { return record(QStringLiteral("openDocument"), {pathOrUrl}); }

bool SimPlatform::callLibraryFunction(const QString &library, const QString &function)
{
    return record(QStringLiteral("callLibraryFunction"), {library, function});
}
bool SimPlatform::emptyTrash() { return record(QStringLiteral("emptyTrash")); }
bool SimPlatform::emptyClipboard() { return record(QStringLiteral("emptyClipboard")); }

bool SimPlatform::ejectCd(QChar driveLetter)
{
    // A null drive letter is recorded as an empty argument.
    return record(QStringLiteral("ejectCd"), {driveLetter.isNull() ? QString() : QString(driveLetter)});
}

bool SimPlatform::closeCd(QChar driveLetter)
{
    return record(QStringLiteral("closeCd"), {driveLetter.isNull() ? QString() : QString(driveLetter)});
}

bool SimPlatform::defragment(const QString &drive) { return record(QStringLiteral("defragment"), {drive}); }

// The result of the record is dropped; a failure set for beep still sets the last error.
void SimPlatform::beep() { record(QStringLiteral("beep")); }
bool SimPlatform::playSound(const QString &file) { return record(QStringLiteral("playSound"), {file}); }
bool SimPlatform::setMasterMute(bool mute) { return record(QStringLiteral("setMasterMute"), {flag(mute)}); }

namespace {
// Stands in for a download. The record is made when start is called, and done is emitted later
// from the event loop, so a caller that connects to done after start still receives it.
class SimTransfer final : public Transfer {
public:
    SimTransfer(std::function<bool()> recordStart) : m_recordStart(std::move(recordStart)) {}
    void start() override
    {
        if (m_started)
            return;
        m_started = true;
        const bool ok = m_recordStart();
        QMetaObject::invokeMethod(this, [this, ok] { finish(ok); }, Qt::QueuedConnection);
    }
    // Cancelling before start does nothing. After start, a queued finish(false) follows, and
    // whichever finish runs first decides the single done.
    void cancel() override
    {
        if (m_started)
            QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
    }

private:
    void finish(bool ok)
    {
        // m_done makes done fire at most once, e.g. when start's queued finish(true) and a
        // cancel's finish(false) both arrive.
        if (m_done)
            return;
        m_done = true;
        Q_EMIT done(ok);
    }
    std::function<bool()> m_recordStart;
    bool m_started = false;
    bool m_done = false;
};
} // namespace

std::unique_ptr<Transfer> SimPlatform::download(const QUrl &url, const QString &target)
{
    // With real downloads, the call is recorded at once and its simulated result is ignored;
    // otherwise recording waits until the transfer is started.
    if (m_realDownloads) {
        record(QStringLiteral("download"), {url.toString(), target});
        return std::make_unique<HttpTransfer>(url, target);
    }
    return std::make_unique<SimTransfer>([this, url, target] {
        return record(QStringLiteral("download"), {url.toString(), target});
    });
}

std::unique_ptr<Transfer> SimPlatform::fetch(const QUrl &url, const QString &target, const TransferLimits &limits)
{
    // User name and password are removed from the URL before it is recorded.
    record(QStringLiteral("fetch"), {url.toDisplayString(QUrl::RemoveUserInfo), target});
    return std::make_unique<HttpTransfer>(url, target, limits);
}

bool SimPlatform::sendDatagram(const QByteArray &data, const QString &host, quint16 port)
{
    // An empty host means a broadcast and is recorded as 255.255.255.255.
    const bool ok = record(QStringLiteral("sendDatagram"),
                           {host.isEmpty() ? QStringLiteral("255.255.255.255") : host,
                            QString::number(port), QString::number(data.size())});
    Datagram d{host, port, data, false};
    const bool loopback = !host.isEmpty() && isLoopbackHost(host);
    // Nothing is sent when the record failed. A real send happens only to a loopback host, or when
    // the namespace gate opened in the constructor.
    if (ok && (m_realNetwork || loopback)) {
        QString error;
        d.sent = sendUdpDatagram(data, host, port, &error);
        if (!d.sent) {
            setLastError(error);
            // A failed real send is still kept, with sent false.
            m_datagrams.append(d);
            return false;
        }
        // Only the test namespace's sends leave the computer's own addresses: say so.
        if (!loopback && m_reporter)
            m_reporter(QStringLiteral("Simulated network: sent for real to ")
                       + (host.isEmpty() ? QStringLiteral("255.255.255.255") : host) + QLatin1Char(':')
                       + QString::number(port));
    }
    m_datagrams.append(d);
    return ok;
}

void SimPlatform::postChangeNotice(int wParam) { record(QStringLiteral("postChangeNotice"), {QString::number(wParam)}); }

QList<StartupEntry> SimPlatform::runEntries(bool allUsers, QStringList *)
{
    const auto &entries = allUsers ? m_fakes.runEntriesAll : m_fakes.runEntriesUser;
    const auto &hidden = allUsers ? m_fakes.hiddenRunEntriesAll : m_fakes.hiddenRunEntriesUser;
    QList<StartupEntry> out;
    // Hidden names are left out of both lists. In the all-users list, a name that is also in the
    // user's own list is left out too.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (!hidden.contains(it.key()) && !(allUsers && m_fakes.runEntriesUser.contains(it.key())))
            out.append({it.key(), it.value(), {}});
    // Sorted by name ignoring case; e.g. "beta" and "Alpha" come out as Alpha, beta.
    std::sort(out.begin(), out.end(), [](const StartupEntry &a, const StartupEntry &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

std::optional<QString> SimPlatform::runEntry(bool allUsers, const QString &name)
{
    const auto &entries = allUsers ? m_fakes.runEntriesAll : m_fakes.runEntriesUser;
    const auto it = entries.constFind(name);
    // A hidden entry reads as absent, although it stays in the entries map.
    if (it == entries.cend() || (allUsers ? m_fakes.hiddenRunEntriesAll : m_fakes.hiddenRunEntriesUser).contains(name))
        return std::nullopt;
    return *it;
}

bool SimPlatform::setRunEntry(bool allUsers, const QString &name, const QString &commandLine)
{
    const bool ok = record(QStringLiteral("setRunEntry"), {flag(allUsers), name, commandLine});
    // Setting an entry also unhides it.
    if (ok) {
        (allUsers ? m_fakes.runEntriesAll : m_fakes.runEntriesUser).insert(name, commandLine);
        (allUsers ? m_fakes.hiddenRunEntriesAll : m_fakes.hiddenRunEntriesUser).remove(name);
    }
    return ok;
}

bool SimPlatform::removeRunEntry(bool allUsers, const QString &name)
{
    const bool ok = record(QStringLiteral("removeRunEntry"), {flag(allUsers), name});
    if (ok) {
        (allUsers ? m_fakes.runEntriesAll : m_fakes.runEntriesUser).remove(name);
        (allUsers ? m_fakes.hiddenRunEntriesAll : m_fakes.hiddenRunEntriesUser).remove(name);
    }
    return ok;
}

bool SimPlatform::hideRunEntry(bool allUsers, const QString &name)
{
    const bool ok = record(QStringLiteral("hideRunEntry"), {flag(allUsers), name});
    // Only an existing entry can be hidden; hiding an unknown name is recorded but changes
    // nothing.
    if (ok && (allUsers ? m_fakes.runEntriesAll : m_fakes.runEntriesUser).contains(name))
        (allUsers ? m_fakes.hiddenRunEntriesAll : m_fakes.hiddenRunEntriesUser).insert(name);
    return ok;
}

bool SimPlatform::removeHiddenRunEntry(bool allUsers, const QString &name)
{
    const bool ok = record(QStringLiteral("removeHiddenRunEntry"), {flag(allUsers), name});
    // The entry itself is removed only when it was hidden, since remove returns whether the name
    // was in the hidden set.
    if (ok && (allUsers ? m_fakes.hiddenRunEntriesAll : m_fakes.hiddenRunEntriesUser).remove(name))
        (allUsers ? m_fakes.runEntriesAll : m_fakes.runEntriesUser).remove(name);
    return ok;
}

bool SimPlatform::setTaskManagerPolicy(bool disabled) { return record(QStringLiteral("setTaskManagerPolicy"), {flag(disabled)}); }

bool SimPlatform::autoLogonAvailable(QString *why)
{
    if (why)
        *why = m_fakes.autoLogonUnavailable;
    // An empty reason means auto logon is available.
    return m_fakes.autoLogonUnavailable.isEmpty();
}

bool SimPlatform::setAutoLogon(bool on, const QString &user, const QString &domain)
{
    // When auto logon is unavailable, the call fails without a record, and the fake state keeps
    // its value.
    if (!m_fakes.autoLogonUnavailable.isEmpty()) {
        setLastError(m_fakes.autoLogonUnavailable);
        return false;
    }
    const bool ok = record(QStringLiteral("setAutoLogon"), {flag(on), user, domain});
    if (ok)
        m_fakes.autoLogonOn = on;
    return ok;
}

bool SimPlatform::checkPassword(const QString &user, const QString &password)
{
    // A dialog checks from a worker thread; the records live on this object's thread.
    if (QThread::currentThread() != thread()) {
        bool ok = false;
        // Blocks the worker until this object's thread has run the check, which is why capturing
        // ok and the arguments by reference holds.
        QMetaObject::invokeMethod(this, [&] { ok = checkPassword(user, password); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    // The password itself is never recorded.
    return record(QStringLiteral("checkPassword"), {user}) && password == m_fakes.password;
}

bool SimPlatform::serviceInstalled(const QString &name) { return m_fakes.services.contains(name); }
// An unknown service counts as not running.
bool SimPlatform::serviceRunning(const QString &name) { return m_fakes.services.value(name, false); }

bool SimPlatform::startService(const QString &name)
{
    const bool ok = record(QStringLiteral("startService"), {name});
    // Only a service the fakes already know is marked running; starting an unknown one is recorded
    // but adds nothing.
    if (ok && m_fakes.services.contains(name))
        m_fakes.services[name] = true;
    return ok;
}

// A channel of the simulated computer: sends for real only to loopback addresses or inside
// a test's own namespace, and hands every send to the platform's records on its thread.
class SimPlatform::SimChannel final : public DatagramChannel {
public:
    SimChannel(SimPlatform &owner, bool realNetwork) : m_owner(owner), m_realNetwork(realNetwork) {}
    bool send(const QByteArray &data, const QString &address, quint16 port, QString *error) override
    {
        Datagram d{address, port, data, false};
        QString failure;
        // Only an IPv4 literal passes; a host name fails with "Invalid address" and is never sent.
        const bool valid = QHostAddress(address.trimmed()).protocol() == QAbstractSocket::IPv4Protocol;
        if (!valid)
            failure = QStringLiteral("Invalid address \"") + address + QLatin1Char('"');
        else if (m_realNetwork || isLoopbackHost(address))
            d.sent = m_real.send(data, address, port, &failure);
        // The record goes to the owner's thread: directly when already on it, queued from any
        // other thread. The QPointer drops the record if the platform was destroyed meanwhile,
        // which is why d and failure are captured by value.
        QPointer<SimPlatform> owner(&m_owner);
        QMetaObject::invokeMethod(&m_owner, [owner, d, failure] {
            if (owner)
                owner->recordChannelSend(d, failure);
        }, QThread::currentThread() == m_owner.thread() ? Qt::DirectConnection : Qt::QueuedConnection);
        if (error)
            *error = failure;
        // Success means no failure, including when the datagram was only recorded and not sent.
        return failure.isEmpty();
    }

private:
    SimPlatform &m_owner;
    const bool m_realNetwork;
    UdpChannel m_real;
};

std::unique_ptr<DatagramChannel> SimPlatform::openDatagramChannel()
{
    return std::make_unique<SimChannel>(*this, m_realNetwork);
}

void SimPlatform::recordChannelSend(const Datagram &d, const QString &error)
{
    // Channel sends bypass record, so m_results cannot make them fail and no last error is set
    // here; the failure text only marks the reported line.
    m_calls.append({QStringLiteral("sendDatagram"), {d.host, QString::number(d.port), QString::number(d.data.size())}});
    if (m_reporter) {
        m_reporter(QStringLiteral("Simulated: ") + m_calls.last().text()
                   + (error.isEmpty() ? QString() : QStringLiteral(" - failed")));
        // Only the test namespace's sends leave the computer's own addresses: say so.
        if (d.sent && !isLoopbackHost(d.host))
            m_reporter(QStringLiteral("Simulated network: sent for real to ") + d.host + QLatin1Char(':')
                       + QString::number(d.port));
    }
    m_datagrams.append(d);
}

// ---- devices -----------------------------------------------------------------

QStringList SimPlatform::serialPorts()
{
    // Uses the fake ports when the test set a list, even an empty one; otherwise the real ones.
    return m_fakes.serialPorts ? *m_fakes.serialPorts : listSerialPorts();
}

std::unique_ptr<SerialLine> SimPlatform::openSerialLine(const QString &path, const SerialLineSetup &setup,
                                                        QString *error)
{
    // Opens the real device even in simulation.
    return openSerialDevice(path, setup, error);
}

} // namespace nct::platform
