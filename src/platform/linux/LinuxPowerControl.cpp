#include "platform/linux/LinuxPowerControl.h"

#include "platform/linux/Logind.h"
#include "platform/linux/PowerStatusReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace nct::platform {

LinuxPowerControl::~LinuxPowerControl()
{
    if (m_keepAwakeFd >= 0)
        ::close(m_keepAwakeFd);
}

bool LinuxPowerControl::fail(const QString &reason)
{
    m_owner.setLastError(reason);
    return false;
}

bool LinuxPowerControl::managerCall(const char *method, const QVariantList &args)
{
    QString error;
    if (Logind::call(QLatin1String(method), args, &error))
        return true;
    return fail(QLatin1String(method) + QStringLiteral(": ") + error);
}

// There is no privilege to switch on: polkit decides at each call.
bool LinuxPowerControl::enableShutdownPrivilege(bool) { return true; }

// "force" closes programs without asking on Windows; logind ends them anyway.
bool LinuxPowerControl::powerOff(bool) { return managerCall("PowerOff", {false}); }
bool LinuxPowerControl::reboot(bool) { return managerCall("Reboot", {false}); }
bool LinuxPowerControl::suspend() { return managerCall("Suspend", {false}); }
bool LinuxPowerControl::hibernate() { return managerCall("Hibernate", {false}); }

bool LinuxPowerControl::logOff(bool)
{
    QString error;
    const QString session = Logind::ownSessionId(&error);
    if (!session.isEmpty())
        return managerCall("TerminateSession", {session});
    // Not inside a login session (started by the user's service manager, say): end
    // every session of the user, as logging off from the desktop would.
    return managerCall("TerminateUser", {static_cast<uint>(::getuid())});
}

bool LinuxPowerControl::lockSession()
{
    QString error;
    QString session = Logind::ownSessionId(&error);
    if (session.isEmpty())
        session = Logind::userDisplaySessionId(&error);
    if (session.isEmpty())
        return fail(QStringLiteral("Lock: no login session found (") + error + QLatin1Char(')'));
    return managerCall("LockSession", {session});
}

bool LinuxPowerControl::hibernateAllowed()
{
    QString error;
    const auto answer = Logind::call(QStringLiteral("CanHibernate"), {}, &error);
    if (!answer || answer->isEmpty())
        return fail(QStringLiteral("CanHibernate: ") + error);
    const QString value = answer->first().toString();
    return value == QLatin1String("yes") || value == QLatin1String("challenge");
}

// The computer stays awake while we hold a "sleep:idle" block inhibitor.
bool LinuxPowerControl::keepAwake(bool on)
{
    if (!on) {
        if (m_keepAwakeFd >= 0)
            ::close(std::exchange(m_keepAwakeFd, -1));
        return true;
    }
    if (m_keepAwakeFd >= 0)
        return true;
    QString error;
    m_keepAwakeFd = Logind::inhibit(QStringLiteral("sleep:idle"), QStringLiteral("a task keeps the computer awake"),
                                    QStringLiteral("block"), &error);
    return m_keepAwakeFd >= 0 || fail(QStringLiteral("Keep awake: ") + error);
}

QString LinuxPowerControl::wakeAlarmPath()
{
    const QString overridden = qEnvironmentVariable("NOCTURO_RTC_WAKEALARM");
    return overridden.isEmpty() ? QStringLiteral("/sys/class/rtc/rtc0/wakealarm") : overridden;
}

// The RTC takes one alarm: "0" clears the old one, then the new time in seconds since
// the epoch arms it. A device attribute is written in place; it cannot be replaced.
bool LinuxPowerControl::setWakeAlarm(const QDateTime &at)
{
    const QString path = wakeAlarmPath();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(QStringLiteral("Wake alarm ") + path + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(errno)));
    auto put = [fd](const QByteArray &text) {
        return ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    };
    bool ok = put("0\n");
    if (ok && at.isValid()) {
        // An alarm in the past would never ring: one due now wakes as soon as possible.
        const qint64 earliest = QDateTime::currentSecsSinceEpoch() + 2;
        ok = put(QByteArray::number(std::max(at.toSecsSinceEpoch(), earliest)) + '\n');
    }
    const int writeError = errno;
    ::close(fd);
    if (!ok)
        return fail(QStringLiteral("Wake alarm ") + path + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(writeError)));
    return true;
}

PowerStatus LinuxPowerControl::powerStatus() { return PowerStatusReader::read(); }

} // namespace nct::platform
