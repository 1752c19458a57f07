/*
 * Manages what starts at logon through XDG autostart entries, plus automatic logon, password
 * checks and systemd services. Entry names become paths through entryPath, which accepts only a
 * single path component. Reads go through DesktopEntryFile and startingCommand; changes go through
 * loadForChange and then save, which creates the folder first. Most failures return false or
 * nothing and leave a reason with the owning Platform's setLastError. Automatic logon is written
 * directly when running as root, and otherwise through a helper started by pkexec. Services are
 * looked for in the system manager first, then in the user manager.
 */
#include "platform/linux/LinuxSystemSettings.h"

#include "platform/linux/DesktopEntryFile.h"
#include "platform/linux/DisplayManagerConfig.h"
#include "platform/linux/PamPasswordCheck.h"
#include "platform/linux/Systemd.h"

#include "util/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <unistd.h>

namespace nct::platform {

namespace {

const QString kSuffix = QStringLiteral(".desktop");
const QByteArray kHidden = "Hidden";
// Written only by hideRunEntry, together with Hidden=true, so removeHiddenRunEntry can tell
// entries hidden here from those hidden by other tools.
const QByteArray kMarker = "X-Nocturo-Managed";

// The command line of an entry that starts at logon, else nothing (`why` says why not
// when the file is no usable entry at all).
std::optional<QString> startingCommand(const DesktopEntryFile &file, QString *why)
{
    // A hidden entry yields nothing and leaves `why` empty, so runEntries lists it neither as an
    // entry nor as skipped. A missing Type counts as not Application.
    if (file.isTrue(kHidden))
        return std::nullopt;
    if (file.value("Type").value_or(QByteArray()) != "Application") {
        *why = QStringLiteral("not of Type=Application");
        return std::nullopt;
    }
    const auto exec = file.value("Exec");
    if (!exec || exec->isEmpty()) {
        *why = QStringLiteral("no Exec= line");
        return std::nullopt;
    }
    return QString::fromUtf8(*exec);
}

} // namespace

QString LinuxSystemSettings::autostartFolder(bool allUsers)
{
    // For all users, the test override if set, else the system folder; for the current user, Qt's
    // generic config location (XDG_CONFIG_HOME, else ~/.config) plus /autostart.
    if (allUsers) {
        const QString overridden = qEnvironmentVariable("NOCTURO_SYSTEM_AUTOSTART_DIR");
        return overridden.isEmpty() ? QStringLiteral("/etc/xdg/autostart") : overridden;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart");
}

bool LinuxSystemSettings::isEntryName(const QString &name)
{
    // Rejects "", ".", "..", "a/b" and NUL, which would end the encoded path early; "my app"
    // passes.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString LinuxSystemSettings::entryPath(bool allUsers, const QString &name)
{
    if (!isEntryName(name)) {
        m_owner.setLastError(QStringLiteral("'") + name + QStringLiteral("' cannot be the name of an autostart entry"));
        return {};
    }
    // The name "editor" for the current user gives ~/.config/autostart/editor.desktop.
    return autostartFolder(allUsers) + QLatin1Char('/') + name + kSuffix;
}

QList<StartupEntry> LinuxSystemSettings::runEntries(bool allUsers, QStringList *skipped)
{
    const QDir folder(autostartFolder(allUsers));
    // Directories, special and dot-named files are listed too, so they reach load instead of being
    // silently left out.
    const QDir::Filters filter = QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    QSet<QString> shadowing;
    // A system entry whose file name also exists in the user's folder is skipped, because XDG
    // autostart lets the user's file replace it. The match is exact and case-sensitive.
    if (allUsers) {
        const QStringList userFiles = QDir(autostartFolder(false)).entryList({QLatin1Char('*') + kSuffix}, filter);
        shadowing = QSet<QString>(userFiles.cbegin(), userFiles.cend());
    }
    QList<StartupEntry> entries;
    const QStringList files = folder.entryList({QLatin1Char('*') + kSuffix}, filter, QDir::Name | QDir::IgnoreCase);
    for (const QString &fileName : files) {
        // A file named just ".desktop" gives an empty name and is skipped.
        const QString name = fileName.chopped(kSuffix.size());
        if (name.isEmpty() || shadowing.contains(fileName))
            continue;
        DesktopEntryFile file;
        QString why;
        std::optional<QString> command;
        if (file.load(folder.filePath(fileName), &why))
            command = startingCommand(file, &why);
        // An entry is reported as skipped only with a reason, so hidden entries drop out quietly.
        if (command)
            entries.append({name, *command, QString::fromUtf8(file.value("Icon").value_or(QByteArray()))});
        else if (!why.isEmpty() && skipped)
            skipped->append(folder.filePath(fileName) + QStringLiteral(": ") + why);
    }
    return entries;
}

std::optional<QString> LinuxSystemSettings::runEntry(bool allUsers, const QString &name)
{
    const QString path = entryPath(allUsers, name);
    DesktopEntryFile file;
    QString why;
    // An invalid name sets lastError through entryPath. A missing, unloadable or hidden file
    // returns nothing without setting it.
    if (path.isEmpty() || !file.load(path, &why))
        return std::nullopt;
    return startingCommand(file, &why);
}

namespace {
// Loads `path` for a change: it is missing, or an entry, or no entry we may change (the
// reason in `error`).
enum class Loaded { Ok, Missing, Refused };
Loaded loadForChange(const QString &path, DesktopEntryFile &file, QString *error)
{
    // QFileInfo::exists follows links, so a dangling link is not taken as missing. It goes to load
    // like any existing file instead of being created anew.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return Loaded::Missing;
    QString why;
    if (file.load(path, &why))
        return Loaded::Ok;
    *error = path + QStringLiteral(": ") + why;
    return Loaded::Refused;
}
} // namespace

bool LinuxSystemSettings::save(const QString &path, const QByteArray &bytes)
{
    // The user's autostart folder may not exist yet; mkpath also succeeds when it already exists.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        m_owner.setLastError(QStringLiteral("Cannot create ") + QFileInfo(path).path());
        return false;
    }
    QString error;
    if (!writeFileAtomically(path, bytes, &error)) {
        m_owner.setLastError(error);
        return false;
    }
    return true;
}

bool LinuxSystemSettings::setRunEntry(bool allUsers, const QString &name, const QString &commandLine)
{
    const QString path = entryPath(allUsers, name);
    if (path.isEmpty())
        return false;
    // A line break would start a new key line in the file, and NUL cannot be stored, so both are
    // refused before the file is touched.
    if (commandLine.contains(QLatin1Char('\n')) || commandLine.contains(QLatin1Char('\r'))
        || commandLine.contains(QChar(0))) {
        m_owner.setLastError(QStringLiteral("A command line of an autostart entry holds no line break"));
        return false;
    }
    DesktopEntryFile file;
    QString error;
    switch (loadForChange(path, file, &error)) {
    case Loaded::Refused:
        m_owner.setLastError(error);
        return false;
    case Loaded::Missing:
        // A missing file starts as a fresh entry created from `name`.
        file.create(name);
        break;
    case Loaded::Ok:
        break;
    }
    const QByteArray before = file.bytes();
    // Dropping Hidden and the marker switches back on an entry hidden here or by another tool.
    file.remove(kHidden);
    file.remove(kMarker);
    file.set("Exec", commandLine.toUtf8());
    const QByteArray after = file.bytes();
    // Writing is skipped only when nothing changed and the file exists, so an unchanged entry
    // keeps its bytes and time stamp.
    return (after == before && QFileInfo::exists(path)) || save(path, after);
}

bool LinuxSystemSettings::removeRunEntry(bool allUsers, const QString &name)
{
    const QString path = entryPath(allUsers, name);
    if (path.isEmpty())
        return false;
    // Nothing there counts as removed; a dangling link fails this test and is itself deleted.
    if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
        return true;
    QFile file(path);
    // A directory with the entry's name is refused, not removed. When errorString is empty, the
    // message has no colon suffix.
    if (QFileInfo(path).isDir() || !file.remove()) {
        m_owner.setLastError(QStringLiteral("Cannot delete ") + path
                             + (file.errorString().isEmpty() ? QString() : QStringLiteral(": ") + file.errorString()));
        return false;
    }
    return true;
}

bool LinuxSystemSettings::hideRunEntry(bool allUsers, const QString &name)
{
    const QString path = entryPath(allUsers, name);
    if (path.isEmpty())
        return false;
    DesktopEntryFile file;
    QString error;
    switch (loadForChange(path, file, &error)) {
    case Loaded::Missing:
        return true;
    case Loaded::Refused:
        m_owner.setLastError(error);
        return false;
    case Loaded::Ok:
        break;
    }
    // An entry already hidden without the marker stays unmarked, so removeHiddenRunEntry will not
    // delete it later.
    if (file.isTrue(kHidden))
        return true;   // off already, by us or by another tool
    file.set(kHidden, "true");
    file.set(kMarker, "true");
    return save(path, file.bytes());
}

bool LinuxSystemSettings::removeHiddenRunEntry(bool allUsers, const QString &name)
{
    const QString path = entryPath(allUsers, name);
    if (path.isEmpty())
        return false;
    DesktopEntryFile file;
    QString error;
    // Missing, refused or unmarked files return true with nothing deleted; only marked entries go,
    // through removeRunEntry with its error reporting.
    if (loadForChange(path, file, &error) != Loaded::Ok || !file.isTrue(kMarker))
        return true;   // nothing of ours
    return removeRunEntry(allUsers, name);
}

bool LinuxSystemSettings::setTaskManagerPolicy(bool)
{
    return true;   // the policy has no meaning on Linux: stored and shown only
}

bool LinuxSystemSettings::unavailable(const char *what)
{
    // Returns false so that callers can write `return unavailable(...)`.
    m_owner.setLastError(QLatin1String(what) + QStringLiteral(" is not available on this computer"));
    return false;
}

bool LinuxSystemSettings::autoLogonAvailable(QString *why)
{
    return DisplayManagerConfig(DisplayManagerConfig::rootFromEnvironment()).available(why);
}

bool LinuxSystemSettings::autoLogonOn()
{
    QString error;
    // An unreadable state counts as off; the error is dropped and lastError stays as it was.
    const auto state = DisplayManagerConfig(DisplayManagerConfig::rootFromEnvironment()).state(&error);
    return state && state->on;
}

QString LinuxSystemSettings::autoLogonHelper()
{
    // A build-time path. When no executable is there, the helper with the same file name beside
    // the running program is used.
    const QString installed = QStringLiteral(NOCTURO_AUTOLOGON_HELPER);
    if (QFileInfo(installed).isExecutable())
        return installed;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QFileInfo(installed).fileName();
}

bool LinuxSystemSettings::setAutoLogon(bool on, const QString &user, const QString &)
{
    QString error;
    // Chosen by effective user ID; the domain argument is ignored.
    const bool ok = ::geteuid() == 0 ? switchAutoLogonDirectly(on, user, &error) : switchAutoLogonWithHelper(on, user, &error);
    if (!ok)
        m_owner.setLastError(error);
    return ok;
}

bool LinuxSystemSettings::switchAutoLogonDirectly(bool on, const QString &user, QString *error)
{
    const DisplayManagerConfig config(DisplayManagerConfig::rootFromEnvironment());
    return on ? config.switchOn(user, error) : config.switchOff(error);
}

bool LinuxSystemSettings::switchAutoLogonWithHelper(bool on, const QString &user, QString *error)
{
    // The helper switches for the user pkexec names as its caller, nobody else.
    if (on && user != m_owner.system().userName()) {
        *error = QStringLiteral("Automatic logon can be switched on only for the calling user");
        // Only switching on is checked against the calling user; switching off needs no user.
        return false;
    }
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        *error = QStringLiteral("pkexec is not installed: automatic logon needs administrator rights");
        return false;
    }
    QProcess helper;
    helper.setProgram(pkexec);
    helper.setArguments({autoLogonHelper(), on ? QStringLiteral("on") : QStringLiteral("off")});
    // The helper reads from the null device, so it never waits for input from this program.
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.start();
    // The person may take a while with the administrator's password.
    if (!helper.waitForFinished(10 * 60 * 1000)) {
        helper.kill();
        helper.waitForFinished(5000);
        *error = QStringLiteral("The automatic logon helper did not finish");
        return false;
    }
    // A crash or any nonzero code is a failure.
    if (helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0)
        return true;
    // At most the first 2000 bytes of the helper's error output become the reason.
    const QString said = QString::fromUtf8(helper.readAllStandardError().left(2000)).trimmed();
    // Exit codes 126 and 127 are taken as a refused or dismissed authorization by pkexec.
    if (helper.exitCode() == 126 || helper.exitCode() == 127)
        *error = QStringLiteral("Not authorized to switch automatic logon") + (said.isEmpty() ? QString() : QStringLiteral(": ") + said);
    else
        *error = said.isEmpty() ? QStringLiteral("The automatic logon helper failed") : said;
    return false;
}

bool LinuxSystemSettings::checkPassword(const QString &user, const QString &password)
{
    QString error;
    if (checkPasswordWithPam(user, password, &error))
        return true;
    // The check runs on a worker thread: the reason reaches the platform on its own thread.
    const QString text = QStringLiteral("Password check for ") + user + QStringLiteral(": ") + error;
    // Off the owner's thread, the error is queued to run in the owner's event loop, so this call
    // returns false before lastError holds the reason.
    if (QThread::currentThread() == m_owner.thread())
        m_owner.setLastError(text);
    else
        QMetaObject::invokeMethod(&m_owner, [owner = &m_owner, text] { owner->setLastError(text); }, Qt::QueuedConnection);
    return false;
}
namespace {
QString unitName(const QString &service)
{
    // "sshd" becomes "sshd.service"; "cups.service" stays as it is.
    return service.endsWith(QLatin1String(".service")) ? service : service + QStringLiteral(".service");
}
} // namespace

// The system manager's unit when it has one loaded, else the user manager's.
std::optional<LinuxSystemSettings::LocatedService> LinuxSystemSettings::locateService(const QString &name)
{
    QString error;
    // The first manager that has the unit loaded wins. The reason kept is that of the first query
    // that failed outright; when both queries work but neither has the unit loaded, the message is
    // "No unit …".
    for (const Systemd::Manager manager : {Systemd::Manager::System, Systemd::Manager::User}) {
        Systemd systemd(manager);
        QString why;
        const auto state = systemd.unitState(unitName(name), &why);
        if (state && state->loadState == QLatin1String("loaded"))
            return LocatedService{manager, *state};
        if (!state && error.isEmpty())
            error = why;
    }
    m_owner.setLastError(error.isEmpty() ? QStringLiteral("No unit ") + unitName(name) : error);
    return std::nullopt;
}

bool LinuxSystemSettings::serviceInstalled(const QString &name)
{
    return locateService(name).has_value();
}

bool LinuxSystemSettings::serviceRunning(const QString &name)
{
    const auto found = locateService(name);
    if (!found)
        return false;
    const QString &state = found->state.activeState;
    // Active, activating and reloading count as running; inactive, failed and deactivating do not.
    return state == QLatin1String("active") || state == QLatin1String("activating")
           || state == QLatin1String("reloading");
}

bool LinuxSystemSettings::startService(const QString &name)
{
    const auto found = locateService(name);
    if (!found)
        return false;
    QString error;
    // The unit is started in the same manager, system or user, that had it loaded.
    if (!Systemd(found->manager).startUnit(unitName(name), &error)) {
        m_owner.setLastError(QStringLiteral("Cannot start ") + unitName(name) + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

} // namespace nct::platform
