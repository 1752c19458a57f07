/*
 * Writes and removes a systemd unit that runs one program, for the system manager or for the
 * calling user's. install() checks the program with checkedProgram(), writes text() atomically to
 * path(), then has a Systemd client reload, enable and start the unit. remove() stops and disables
 * it first, then deletes the file and reloads. Each step that is done appends a line to the
 * Outcome, and the first failing step ends the call with its error.
 */
#include "platform/linux/ServiceUnit.h"

#include "platform/linux/Systemd.h"
#include "util/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace nct::platform {

const QString ServiceUnit::kUnitName = QStringLiteral("nctservice.service");

ServiceUnit::ServiceUnit(bool system) : m_system(system) {}

QString ServiceUnit::folder() const
{
    // The variable reads as empty when unset, which leaves the real /etc/systemd/system.
    if (m_system)
        return qEnvironmentVariable("NOCTURO_SYSTEM_ROOT") + QStringLiteral("/etc/systemd/system");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

namespace {
// Owned by root and writable by nobody else (a folder with the sticky bit, such as /tmp,
// still lets others replace what they own: it counts as writable by them).
bool rootOnly(const QString &path, QString *error)
{
    struct stat info {};
    // lstat is applied to the parts of a canonical path, which hold no symbolic links, so each
    // owner and mode read belongs to the real entry.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *error = QStringLiteral("Cannot read ") + path;
        return false;
    }
    if (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *error = path + QStringLiteral(" must belong to root and be writable by nobody else");
        return false;
    }
    return true;
}
} // namespace

QString ServiceUnit::checkedProgram(const QString &program, QString *error) const
{
    const QFileInfo info(program);
    // Resolves links and relative parts, and is empty when the file is missing, so the unit names
    // the resolved file rather than the name it was given.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        *error = QStringLiteral("The program ") + program + QStringLiteral(" does not exist");
        return {};
    }
    if (!QFileInfo(canonical).isFile() || !QFileInfo(canonical).isExecutable()) {
        *error = QStringLiteral("The program ") + canonical + QStringLiteral(" is no executable file");
        return {};
    }
    // A newline or other control character would split the unit's lines, and text() escapes only
    // backslash, quote and percent.
    for (const QChar c : canonical) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            *error = QStringLiteral("The program's path holds a control character");
            return {};
        }
    }
    if (m_system) {
        // Climbs to the root: for /usr/bin/tool it checks the file, /usr/bin, /usr and /.
        // QFileInfo("/usr").path() is "/", and the loop stops once "/" has been checked.
        for (QString path = canonical; !path.isEmpty(); ) {
            if (!rootOnly(path, error))
                return {};
            if (path == QLatin1String("/"))
                break;
            path = QFileInfo(path).path();
        }
    }
    return canonical;
}

QByteArray ServiceUnit::text(const QString &program) const
{
    // ExecStart takes the path in double quotes: backslash and quote escaped, and "%"
    // doubled so that systemd expands no specifier in it.
    QString quoted = program;
    // Backslashes are escaped first so that the ones added before quotes are not doubled again:
    // a"b becomes a\"b.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QByteArray unit;
    unit += "# Written by nocturo --install-service";
    unit += m_system ? "\n" : " --user\n";
    unit += "[Unit]\nDescription=Nocturo background service\n\n[Service]\nType=simple\nExecStart=\"";
    unit += quoted.toUtf8();
    unit += "\"\nRestart=on-failure\n\n[Install]\nWantedBy=";
    unit += m_system ? "multi-user.target\n" : "default.target\n";
    return unit;
}

namespace {
QString managerName(bool system)
{
    return system ? QStringLiteral("systemd") : QStringLiteral("the user's systemd");
}
} // namespace

ServiceUnit::Outcome ServiceUnit::install(const QString &program) const
{
    Outcome out;
    const QString checked = checkedProgram(program, &out.error);
    if (checked.isEmpty())
        return out;
    if (!QDir().mkpath(folder())) {
        out.error = QStringLiteral("Cannot create ") + folder();
        return out;
    }
    if (!writeFileAtomically(path(), text(checked), &out.error))
        return out;
    out.lines << QStringLiteral("Wrote ") + path() + QStringLiteral(" (ExecStart ") + checked + QStringLiteral(")");

    Systemd systemd(m_system ? Systemd::Manager::System : Systemd::Manager::User);
    QString why;
    if (!systemd.running(&why)) {
        out.lines << managerName(m_system) + QStringLiteral(" is not running (") + why
                         + QStringLiteral("): the unit is written but not enabled or started");
        out.ok = true;
        return out;
    }
    // Reload comes before enable so that the manager has read the new file. On a failure the
    // written file and its "Wrote" line stay, with ok false.
    if (!systemd.reload(&out.error) || !systemd.enableUnitFile(kUnitName, &out.error)
        || !systemd.startUnit(kUnitName, &out.error))
        return out;
    out.lines << QStringLiteral("Enabled and started ") + kUnitName;
    out.ok = true;
    return out;
}

ServiceUnit::Outcome ServiceUnit::remove() const
{
    Outcome out;
    // QFileInfo::exists follows links and is false for a dangling one; isSymLink still catches
    // that case, so the link itself gets deleted.
    if (!QFileInfo::exists(path()) && !QFileInfo(path()).isSymLink()) {
        out.lines << QStringLiteral("There is no ") + path();
        out.ok = true;
        return out;
    }
    Systemd systemd(m_system ? Systemd::Manager::System : Systemd::Manager::User);
    QString why;
    const bool running = systemd.running(&why);
    if (running) {
        // A unit that is not loaded cannot be stopped: that is no failure.
        QString ignored;
        // Only a failed disable stops the removal, and it does so before the file is deleted.
        systemd.stopUnit(kUnitName, &ignored);
        if (!systemd.disableUnitFile(kUnitName, &out.error))
            return out;
        out.lines << QStringLiteral("Stopped and disabled ") + kUnitName;
    }
    QFile file(path());
    if (!file.remove()) {
        out.error = QStringLiteral("Cannot delete ") + path() + QStringLiteral(": ") + file.errorString();
        return out;
    }
    out.lines << QStringLiteral("Deleted ") + path();
    // Reload happens only when the manager answered earlier; otherwise one line gives the reason
    // it was not told.
    if (!running) {
        out.lines << managerName(m_system) + QStringLiteral(" is not running (") + why + QStringLiteral(")");
    } else if (!systemd.reload(&out.error)) {
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace nct::platform
