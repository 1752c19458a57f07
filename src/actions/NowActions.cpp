/*
 * Carries out the immediate power menu commands (turn off, restart, log off, lock, standby and
 * hibernate) through the platform's power control. Each command enables the shutdown privilege
 * before its call and disables it afterwards. Turn off, restart and log off report only to the
 * log. Lock and the sleep commands also show the kind's translated name in the message pane: blue
 * on success, red with the word for "failed". Sleeping uses the services' sleep handler when one
 * is set.
 */
#include "actions/NowActions.h"

#include "actions/PowerEvents.h"
#include "core/MessagePane.h"
#include "core/Services.h"
#include "core/TaskNames.h"
#include "platform/Platform.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "util/Log.h"

#include <exception>

namespace nct {

namespace {
// The 9x family but ME, and NT 4: standby and hibernation both are the system's standby
// request there.
bool onlyStandbyRequest(int version, bool hibernate)
{
    // Version 5 with hibernate gives false, so it really hibernates. Version 5 for standby gives
    // true, version 4 for hibernate gives true, and any version from 10 up gives false.
    return version < 10 && !(hibernate && version == 5);
}
} // namespace

NowActions::NowActions(Services &services, QObject *parent) : QObject(parent), m_s(services) {}

// Turn off, restart and log off write only the log.
static void sessionAction(Services &s, bool (platform::PowerControl::*call)(bool), const QString &logText)
{
    platform::PowerControl &power = s.platform->power();
    power.enableShutdownPrivilege(true);
    const bool ok = (power.*call)(true);
    // A failure appends " failed" to the text, for example "Restart Now failed".
    s.log->write(ok ? logText : logText + QStringLiteral(" failed"));
    power.enableShutdownPrivilege(false);
}

void NowActions::turnOffNow()
{
    sessionAction(m_s, &platform::PowerControl::powerOff, QStringLiteral("Turn Off Now"));
}

void NowActions::restartNow()
{
    sessionAction(m_s, &platform::PowerControl::reboot, QStringLiteral("Restart Now"));
}

void NowActions::logOffNow()
{
    sessionAction(m_s, &platform::PowerControl::logOff, QStringLiteral("Log Off Now"));
}

void NowActions::lockWorkstationNow()
{
    // Below version 6 nothing happens: nothing is logged, nothing is shown and the privilege is
    // never touched.
    if (!lockAvailable())
        return;
    platform::PowerControl &power = m_s.platform->power();
    power.enableShutdownPrivilege(true);
    const QString name = m_s.names->name(TTaskKind::LockComputer);
    if (power.lockSession()) {
        m_s.log->write(QStringLiteral("Lock Computer Now"));
        m_s.pane->append(name, MessagePane::Color::Blue);
    } else {
        m_s.log->write(QStringLiteral("Lock Computer Now failed"));
        m_s.pane->append(name + QLatin1Char(' ') + m_s.texts->text(slot::WordFailed), MessagePane::Color::Red);
    }
    power.enableShutdownPrivilege(false);
}

// Standby and hibernation share their reporting: the log text on success or failure, the
// kind's name in blue, or in red with the word for "failed". An error raised on the way
// logs the failure text and the menu item's name with the error.
void NowActions::sleepNow(bool hibernate, const QString &sender)
{
    platform::PowerControl &power = m_s.platform->power();
    power.enableShutdownPrivilege(true);
    const int version = m_s.platform->system().versionCode();
    // Example: hibernate at version 4 gives true, so the kind falls back to Standby and the log
    // reads "Standby Now". Standby at version 12 gives false and the log reads "Standby".
    const bool request = onlyStandbyRequest(version, hibernate);
    const TTaskKind kind = hibernate && !request ? TTaskKind::Hibernate : TTaskKind::Standby;
    QString success, failure;
    if (!hibernate) {
        success = request ? QStringLiteral("Standby Now") : QStringLiteral("Standby");
        failure = QStringLiteral("Standby failed");
    } else {
        success = request ? QStringLiteral("Standby Now") : QStringLiteral("Hibernate Now");
        failure = request ? QStringLiteral("Standby Now failed") : QStringLiteral("Hibernate Now failed");
    }
    const QString name = m_s.names->name(kind);
    // Built before the try block so that both the failure branch and the catch show the same red
    // line.
    const QString failedLine = name + QLatin1Char(' ') + m_s.texts->text(slot::WordFailed);
    try {
        const auto how = kind == TTaskKind::Hibernate ? PowerEvents::Sleep::Hibernate : PowerEvents::Sleep::Standby;
        bool ok = false;
        // A set sleep handler takes precedence; otherwise the power control hibernates or suspends
        // directly.
        if (m_s.sleep)
            ok = m_s.sleep->sleepNow(how);
        else
            ok = how == PowerEvents::Sleep::Hibernate ? power.hibernate() : power.suspend();
        if (ok) {
            m_s.log->write(success);
            m_s.pane->append(name, MessagePane::Color::Blue);
        } else {
            m_s.log->write(failure);
            m_s.pane->append(failedLine, MessagePane::Color::Red);
        }
    } catch (const std::exception &error) {
        // Only std::exception is caught. The failure text is logged, then the sender's menu item
        // name with the error message.
        m_s.log->write(failure);
        m_s.log->write(sender + QLatin1Char(' ') + QString::fromUtf8(error.what()));
        m_s.pane->append(failedLine, MessagePane::Color::Red);
    }
    // Reached after success, failure or a caught std::exception. Any other exception type leaves
    // the privilege enabled.
    power.enableShutdownPrivilege(false);
}

void NowActions::standbyNow()
{
    // The sender name appears only in the log line of a caught error.
    sleepNow(false, QStringLiteral("miStandbyNow"));
}

void NowActions::hibernateNow()
{
    sleepNow(true, QStringLiteral("miHibernateNow"));
}

bool NowActions::lockAvailable() const
{
    // Same threshold that lockWorkstationNow checks before doing anything.
    return m_s.platform->system().versionCode() >= 6;
}

} // namespace nct
