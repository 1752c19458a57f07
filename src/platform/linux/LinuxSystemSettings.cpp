#include "platform/linux/LinuxSystemSettings.h"

#include "util/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace nct::platform {

QString LinuxSystemSettings::autostartFolder(bool allUsers)
{
    if (allUsers) {
        const QString overridden = qEnvironmentVariable("NOCTURO_SYSTEM_AUTOSTART_DIR");
        return overridden.isEmpty() ? QStringLiteral("/etc/xdg/autostart") : overridden;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart");
}

QString LinuxSystemSettings::entryPath(bool allUsers, const QString &name) const
{
    return autostartFolder(allUsers) + QLatin1Char('/') + name.toLower() + QStringLiteral(".desktop");
}

std::optional<QString> LinuxSystemSettings::runEntry(bool allUsers, const QString &name)
{
    QFile file(entryPath(allUsers, name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return std::nullopt;
}

bool LinuxSystemSettings::setRunEntry(bool allUsers, const QString &name, const QString &commandLine)
{
    const QString folder = autostartFolder(allUsers);
    if (!QDir().mkpath(folder)) {
        m_owner.setLastError(QStringLiteral("Cannot create ") + folder);
        return false;
    }
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name
                         + QStringLiteral("\nComment=Scheduled system tasks\nExec=") + commandLine
                         + QStringLiteral("\nIcon=nocturo\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    QString error;
    if (!writeFileAtomically(entryPath(allUsers, name), text.toUtf8(), &error)) {
        m_owner.setLastError(error);
        return false;
    }
    return true;
}

bool LinuxSystemSettings::removeRunEntry(bool allUsers, const QString &name)
{
    const QString path = entryPath(allUsers, name);
    return !QFile::exists(path) || QFile::remove(path);
}

bool LinuxSystemSettings::setTaskManagerPolicy(bool)
{
    return true;   // the policy has no meaning on Linux: stored and shown only
}

bool LinuxSystemSettings::unavailable(const char *what)
{
    m_owner.setLastError(QLatin1String(what) + QStringLiteral(" is not available on this computer"));
    return false;
}

bool LinuxSystemSettings::setAutoLogon(bool, const QString &, const QString &) { return unavailable("Automatic logon"); }
bool LinuxSystemSettings::checkPassword(const QString &, const QString &) { return unavailable("Password check"); }
bool LinuxSystemSettings::serviceInstalled(const QString &) { return false; }
bool LinuxSystemSettings::serviceRunning(const QString &) { return false; }
bool LinuxSystemSettings::startService(const QString &) { return unavailable("Service control"); }

} // namespace nct::platform
