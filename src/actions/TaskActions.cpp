#include "actions/TaskActions.h"

#include "actions/DownloadThread.h"
#include "actions/KeyboardTaskPerformer.h"
#include "actions/PowerEvents.h"
#include "actions/SparedPrograms.h"
#include "actions/Pump.h"
#include "control/CustomTasks.h"
#include "core/MessagePane.h"
#include "core/RemoteForwarder.h"
#include "core/Services.h"
#include "core/TaskNames.h"
#include "core/TaskRequest.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/IpText.h"
#include "util/Log.h"
#include "actions/WakeOnLan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace nct {

namespace {
constexpr int kCloseWaitMs = 200;       // after asking a window to close, before its process ends
constexpr int kTermGracePolls = 10;     // 100 ms each, between SIGTERM and SIGKILL
constexpr int kGroupPauseMs = 100;

// A MAC address as typed, without its separators.
QString plainMac(const QString &text)
{
    QString mac = text.trimmed();
    mac.remove(QLatin1Char('-')).remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
    return mac;
}
} // namespace

using K = TTaskKind;

const std::array<TaskActions::Handler, kTaskKindCount> TaskActions::kHandlers = [] {
    std::array<Handler, kTaskKindCount> h{};
    auto set = [&h](K kind, Handler handler) { h[static_cast<size_t>(kind)] = handler; };
    set(K::TurnOff, &TaskActions::turnOff);
    set(K::TurnOn, &TaskActions::turnOn);
    set(K::Restart, &TaskActions::restart);
    set(K::LogOff, &TaskActions::logOff);
    set(K::LockComputer, &TaskActions::lockComputer);
    set(K::BlockInput, &TaskActions::blockInput);
    set(K::UnblockInput, &TaskActions::unblockInput);
    set(K::TurnOffMonitor, &TaskActions::turnOffMonitor);
    set(K::ScreenSaver, &TaskActions::screenSaver);
    set(K::Standby, &TaskActions::standby);
    set(K::Hibernate, &TaskActions::hibernate);
    set(K::WakeUp, &TaskActions::wakeUp);
    set(K::WakeOnLan, &TaskActions::wakeOnLan);
    set(K::StartApplication, &TaskActions::startApplication);
    set(K::CloseApplication, &TaskActions::closeApplication);
    set(K::Defragmenter, &TaskActions::defragmenter);
    set(K::EmptyRecycleBin, &TaskActions::emptyRecycleBin);
    set(K::EmptyClipboard, &TaskActions::emptyClipboard);
    set(K::EjectCdRom, &TaskActions::ejectCdRom);
    set(K::CloseCdRom, &TaskActions::closeCdRom);
    set(K::CaptureScreen, &TaskActions::captureScreen);
    set(K::Message, &TaskActions::message);
    set(K::Beep, &TaskActions::beep);
    set(K::Sound, &TaskActions::sound);
    set(K::SoundOff, &TaskActions::soundOff);
    set(K::SoundOn, &TaskActions::soundOn);
    set(K::SendMessage, &TaskActions::sendMessage);
    set(K::Download, &TaskActions::download);
    return h;
}();

TaskActions::TaskActions(Services &services, QObject *parent) : QObject(parent), m_s(services) {}

TaskActions::~TaskActions() = default;

bool TaskActions::perform(const QString &name, const QString &parameter)
{
    return performTask(name, parameter, ActionContext{});
}

bool TaskActions::performTask(const QString &name, const QString &parameter, const ActionContext &context)
{
    if (const auto kind = m_s.names->builtInKind(name))
        return (this->*kHandlers[static_cast<size_t>(*kind)])(Call{name, parameter, context});
    if (m_s.names->isKeyboardTask(name))
        return keyboardTask(name);
    return customTask(name);
}

bool TaskActions::checked(const QString &name, bool ok) const
{
    if (!ok) {
        const QString reason = m_s.platform->lastError();
        if (!reason.isEmpty())
            m_s.log->handled(name, reason);
    }
    return ok;
}

// ---- power and session ----------------------------------------------------------

bool TaskActions::turnOff(const Call &c)
{
    if (c.context.releaseLock)
        c.context.releaseLock();
    return checked(c.name, m_s.platform->power().powerOff(true));
}

// "Turn On" has no timer: setting it put the computer to sleep, and the wake-up alarm
// woke it. Performed anyway, the computer is on.
bool TaskActions::turnOn(const Call &)
{
    return true;
}

bool TaskActions::restart(const Call &c)
{
    if (c.context.releaseLock)
        c.context.releaseLock();
    return checked(c.name, m_s.platform->power().reboot(true));
}

bool TaskActions::logOff(const Call &c)
{
    if (c.context.releaseLock)
        c.context.releaseLock();
    return checked(c.name, m_s.platform->power().logOff(true));
}

bool TaskActions::lockComputer(const Call &c)
{
    return checked(c.name, m_s.platform->power().lockSession());
}

bool TaskActions::standby(const Call &c)
{
    return sleep(c, false);
}

bool TaskActions::hibernate(const Call &c)
{
    return sleep(c, true);
}

// Windows 2000 and later and ME hibernate (after making sure hibernation is allowed);
// the other 9x systems and NT 4 only know the standby request, for both kinds.
bool TaskActions::sleep(const Call &c, bool hibernate)
{
    if (c.context.reportFirst)
        c.context.reportFirst();
    const int version = m_s.platform->system().versionCode();
    platform::PowerControl &power = m_s.platform->power();
    const bool hibernates = hibernate && (version >= 10 || version == 5);
    if (hibernates)
        power.hibernateAllowed();
    const auto how = hibernates ? PowerEvents::Sleep::Hibernate : PowerEvents::Sleep::Standby;
    const bool ok = m_s.sleep ? m_s.sleep->sleepNow(how) : (hibernates ? power.hibernate() : power.suspend());
    return checked(c.name, ok);
}

// ---- display and input -----------------------------------------------------------

bool TaskActions::blockInput(const Call &c)
{
    return checked(c.name, m_s.platform->input().blockInput(true));
}

bool TaskActions::unblockInput(const Call &c)
{
    return checked(c.name, m_s.platform->input().blockInput(false));
}

bool TaskActions::turnOffMonitor(const Call &c)
{
    // Set by a key press (the remote control's 2 ms): the release of the key would
    // wake the monitor again at once.
    if (c.context.timerIntervalMs != 0 && c.context.timerIntervalMs <= 2)
        pumpEventsFor(200);
    return checked(c.name, m_s.platform->display().monitorOff());
}

bool TaskActions::screenSaver(const Call &c)
{
    return checked(c.name, m_s.platform->display().startScreenSaver());
}

bool TaskActions::wakeUp(const Call &c)
{
    return checked(c.name, m_s.platform->display().wakeDisplay());
}

// ---- wake-on-LAN -----------------------------------------------------------------

bool TaskActions::wakeOnLan(const Call &c)
{
    const qsizetype star = c.parameter.indexOf(QLatin1Char('*'));
    const QString mac = plainMac(star < 0 ? c.parameter : c.parameter.left(star));
    const QString target = star < 0 ? QString() : c.parameter.mid(star + 1).trimmed();
    platform::Network &network = m_s.platform->network();
    const quint16 port = m_s.advanced->wakeOnLanPort;

    if (target.isEmpty() || isValidIpText(target)) {
        if (!wakeOnLanDatagram(mac))
            return false;   // too short: nothing is sent
        const bool ok = checked(c.name, sendWakeOnLan(network, mac, target, port));
        // The computer may be on already with its display asleep: ask it to wake that.
        if (!target.isEmpty() && m_s.remote) {
            TTaskRequest request = TTaskRequest::fresh(m_s.clock->now());
            request.name = m_s.names->name(TTaskKind::WakeUp);
            request.kind = static_cast<qint32>(TTimeSetting::tsNow);
            request.active = true;
            m_s.remote->sendTaskRequest(request, target);
        }
        return ok;
    }

    // A group: every member that is a known client gets the datagram at its address.
    const QStringList members = m_s.remote ? m_s.remote->groupMembers(target) : QStringList();
    for (const QString &member : members) {
        pumpEventsFor(kGroupPauseMs);
        if (!m_s.remote)
            break;
        sendWakeOnLan(network, plainMac(m_s.remote->clientMac(member)), member, port);
        pumpEventsFor(1);
    }
    return true;
}

// ---- applications ----------------------------------------------------------------

ShellCommand TaskActions::startApplicationCommand(const QString &parameter)
{
    ShellCommand command;
    QString p = parameter;
    if (QFileInfo(p).isFile()) {
        command.file = p;
        command.folder = folderOfPath(p);
        return command;
    }
    // "?" puts the working folder at the end.
    const qsizetype question = p.lastIndexOf(QLatin1Char('?'));
    if (question >= 0) {
        const QString folder = p.mid(question + 1).trimmed();
        p = p.left(question).trimmed();
        command.folder = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : folderOfPath(p);
    }
    // The file ends at the first "*", or else at the last blank.
    qsizetype split = p.indexOf(QLatin1Char('*'));
    if (split < 0)
        split = p.lastIndexOf(QLatin1Char(' '));
    if (split < 0) {
        command.file = p;
        return command;
    }
    command.file = p.left(split).trimmed();
    command.arguments = p.mid(split + 1).trimmed();
    return command;
}

bool TaskActions::startApplication(const Call &c)
{
    if (shellOpen(m_s.platform->launcher(), startApplicationCommand(c.parameter)))
        return true;
    m_s.log->write(QStringLiteral("Start Application failed - ") + c.parameter + QStringLiteral(" - File not found"));
    return false;
}

// Every top-level window but the desktop's own, ours, and the background service's.
QList<TaskActions::Window> TaskActions::otherWindows()
{
    platform::WindowsAndProcesses &wp = m_s.platform->windows();
    const qint64 own = wp.ownPid();
    QList<Window> out;
    for (const platform::WindowInfo &w : wp.topLevelWindows(false)) {
        if (w.desktopShell || (w.pid != 0 && w.pid == own))
            continue;
        // A window of another computer is closed, but its PID is not one of ours to end.
        const qint64 pid = w.otherHost ? 0 : w.pid;
        const QString exe = pid > 0 ? wp.processExePath(pid) : QString();
        if (isSparedProgram(exe))
            continue;
        out.append({w.id, pid, w.title, exe});
    }
    return out;
}

// SIGTERM first, SIGKILL when it is still there a second later. A process that is gone
// (or unknown) counts as ended.
bool TaskActions::endProcess(qint64 pid)
{
    platform::WindowsAndProcesses &wp = m_s.platform->windows();
    if (pid <= 0 || pid == wp.ownPid() || !wp.processExists(pid))
        return true;
    if (!wp.terminateProcess(pid, false))
        return false;
    for (int poll = 0; poll < kTermGracePolls && wp.processExists(pid); ++poll)
        pumpEventsFor(100);
    return !wp.processExists(pid) || wp.terminateProcess(pid, true);
}

bool TaskActions::closeApplication(const Call &c)
{
    platform::WindowsAndProcesses &wp = m_s.platform->windows();
    const QString p = c.parameter.trimmed();

    if (p == QLatin1String("*") || p == QLatin1String("*+")) {
        // Every window is asked first; then their programs get the configured time to
        // end together before the ones still running are ended.
        const QList<Window> windows = otherWindows();
        QList<qint64> pids;
        for (const Window &w : windows) {
            wp.closeWindow(w.id);
            if (w.pid > 0 && !pids.contains(w.pid))
                pids << w.pid;
        }
        const int polls = std::clamp(m_s.advanced->waitBeforeKillApplication, 0, 3600) * 10;
        for (int poll = 0; poll < polls; ++poll) {
            if (std::none_of(pids.cbegin(), pids.cend(), [&wp](qint64 pid) { return wp.processExists(pid); }))
                break;
            pumpEventsFor(100);
        }
        bool ok = true;
        for (const qint64 pid : std::as_const(pids))
            ok = endProcess(pid) && ok;
        if (p == QLatin1String("*+"))
            Q_EMIT programEndRequested(false);
        return checked(c.name, ok);
    }

    if (p == QLatin1String("**") || p == QLatin1String("**+")) {
        bool ok = true;
        for (const Window &w : otherWindows())
            ok = wp.closeWindow(w.id) && ok;
        pumpEventsFor(25);
        Q_EMIT programEndRequested(p == QLatin1String("**"));
        return checked(c.name, ok);
    }

    // A program file: each of its windows is closed and its process ended.
    QList<Window> matches;
    if (QFileInfo(p).isFile()) {
        const QString canonical = QFileInfo(p).canonicalFilePath();
        for (const Window &w : otherWindows())
            if (!w.exePath.isEmpty()
                && (w.exePath == p || (!canonical.isEmpty() && QFileInfo(w.exePath).canonicalFilePath() == canonical)))
                matches << w;
    } else {
        // A window title: the first window with it.
        for (const Window &w : otherWindows())
            if (w.title.compare(p, Qt::CaseInsensitive) == 0) {
                matches << w;
                break;
            }
    }
    if (matches.isEmpty())
        return false;
    bool ok = true;
    for (const Window &w : std::as_const(matches)) {
        wp.closeWindow(w.id);
        pumpEventsFor(kCloseWaitMs);
        ok = endProcess(w.pid) && ok;
    }
    return checked(c.name, ok);
}

// ---- shell, drives, screen -------------------------------------------------------

// The parameter is a file system, folder or file as it stands: a drive letter's ":"
// would only make a path that does not exist.
bool TaskActions::defragmenter(const Call &c)
{
    return checked(c.name, m_s.platform->shell().defragment(c.parameter));
}

bool TaskActions::emptyRecycleBin(const Call &c)
{
    return checked(c.name, m_s.platform->shell().emptyTrash());
}

bool TaskActions::emptyClipboard(const Call &c)
{
    return checked(c.name, m_s.platform->shell().emptyClipboard());
}

// The drive the parameter's first letter names when it is a CD drive, else the first.
std::optional<QChar> TaskActions::cdDrive(const QString &parameter)
{
    const QString letters = m_s.platform->shell().cdDriveLetters().toUpper();
    if (letters.isEmpty())
        return std::nullopt;
    if (!parameter.isEmpty() && letters.contains(parameter.at(0).toUpper()))
        return parameter.at(0).toUpper();
    return letters.at(0);
}

bool TaskActions::ejectCdRom(const Call &c)
{
    const auto drive = cdDrive(c.parameter);
    return drive && checked(c.name, m_s.platform->shell().ejectCd(*drive));
}

bool TaskActions::closeCdRom(const Call &c)
{
    const auto drive = cdDrive(c.parameter);
    return drive && checked(c.name, m_s.platform->shell().closeCd(*drive));
}

QString TaskActions::captureFileName(const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    const auto n = [](int v) { return QString::number(v); };
    return QStringLiteral("Cap_") + n(d.month()) + QLatin1Char('_') + n(d.day()) + QLatin1Char('_') + n(d.year())
           + QLatin1Char('_') + n(t.hour()) + QLatin1Char('_') + n(t.minute()) + QLatin1Char('_') + n(t.second())
           + QLatin1Char('_') + n(t.msec()) + QStringLiteral(".bmp");
}

bool TaskActions::captureScreen(const Call &c)
{
    const QString folder = m_s.settings->downloadDir;
    downloadFolderReady(folder, *m_s.folders, *m_s.log, m_s.platform->isSimulated());
    const QString path = QDir(folder).filePath(captureFileName(m_s.clock->now()));
    return checked(c.name, m_s.platform->display().captureScreen(path));
}

// ---- messages and sounds ---------------------------------------------------------

bool TaskActions::message(const Call &c)
{
    if (m_s.prompt)
        m_s.prompt->informationBox(QStringLiteral("Nocturo"), c.parameter);
    return true;
}

bool TaskActions::beep(const Call &)
{
    m_s.platform->audio().beep();
    return true;
}

bool TaskActions::sound(const Call &c)
{
    return checked(c.name, m_s.platform->audio().playSound(c.parameter));
}

bool TaskActions::soundOff(const Call &c)
{
    return checked(c.name, m_s.platform->audio().setMasterMute(true));
}

bool TaskActions::soundOn(const Call &c)
{
    return checked(c.name, m_s.platform->audio().setMasterMute(false));
}

// A private message of the remote protocol to an IP address or to each member of a
// group; no command is ever run for it.
bool TaskActions::sendMessage(const Call &c)
{
    const qsizetype blank = c.parameter.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        m_s.log->write(QStringLiteral("Send Message failed."));
        return false;
    }
    const QString target = c.parameter.left(blank).trimmed();
    const QString text = c.parameter.mid(blank + 1).trimmed();
    if (isValidIpText(target))
        return m_s.remote && m_s.remote->sendPrivateMessage(target, text);
    const QStringList members = m_s.remote ? m_s.remote->groupMembers(target) : QStringList();
    bool ok = false;
    for (const QString &member : members) {
        ok = true;
        pumpEventsFor(kGroupPauseMs);
        if (!m_s.remote)
            break;
        m_s.remote->sendPrivateMessage(member, text);
        pumpEventsFor(1);
    }
    return ok;
}

bool TaskActions::download(const Call &c)
{
    const QString folder = m_s.settings->downloadDir;
    if (!downloadFolderReady(folder, *m_s.folders, *m_s.log, m_s.platform->isSimulated())) {
        m_s.log->write(QStringLiteral("Download - ") + c.parameter + QStringLiteral(" failed - Invalid download directory"));
        m_s.pane->append(m_s.names->name(TTaskKind::Download) + QStringLiteral(" - ") + c.parameter + QLatin1Char(' ')
                             + m_s.texts->text(slot::WordFailed) + QStringLiteral(" - ")
                             + m_s.texts->text(slot::ErrorNoDownloadFolder),
                         MessagePane::Color::Red);
        return false;
    }
    auto *worker = new TDownloadThread(m_s.platform->network(), c.parameter, folder, *m_s.pane,
                                       {m_s.names->name(TTaskKind::Download), m_s.texts->text(slot::WordFailed)},
                                       m_s.downloadWindows, this);
    worker->start();
    return true;
}

// ---- keyboard and custom tasks ---------------------------------------------------

bool TaskActions::keyboardTask(const QString &name)
{
    if (!m_keyboard) {
        m_s.log->write(name + QStringLiteral(" failed"));
        return false;
    }
    return m_keyboard->performKeyboardTask(name);
}

bool TaskActions::customTask(const QString &name)
{
    return CustomTasks(m_s.folders->config, *m_s.names, *m_s.log, *m_s.platform).PerformCustomTask(name);
}

} // namespace nct
