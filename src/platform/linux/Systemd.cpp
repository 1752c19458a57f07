/*
 * Sends D-Bus method calls to systemd's manager and turns the replies into optional argument
 * lists. Every request goes through send(), which picks the system or session bus from m_manager,
 * blocks for up to kTimeoutMs, and keeps the error name of a failed reply. call() builds
 * Manager-interface calls with interactive authorization off, and unitProperty() reads one Unit
 * property. unitState() chains them: LoadUnit, or GetUnit on UnknownMethod, then LoadState, then
 * ActiveState.
 */
#include "platform/linux/Systemd.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace nct::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kUnit = QStringLiteral("org.freedesktop.systemd1.Unit");
} // namespace

Systemd::Systemd(Manager manager) : m_manager(manager) {}

std::optional<QVariantList> Systemd::send(const QDBusMessage &message, QString *error)
{
    QDBusConnection bus = m_manager == Manager::System ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    const QString which = m_manager == Manager::System ? QStringLiteral("system") : QStringLiteral("session");
    if (!bus.isConnected()) {
        *error = QStringLiteral("No ") + which + QStringLiteral(" bus: ") + bus.lastError().message();
        return std::nullopt;
    }
    const QDBusMessage reply = bus.call(message, QDBus::Block, kTimeoutMs);
    // Cleared after every completed call, so the name only ever describes the most recent reply.
    m_lastErrorName.clear();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_lastErrorName = reply.errorName();
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        if (error->isEmpty())
            *error = QStringLiteral("No answer from systemd");
        return std::nullopt;
    }
    return reply.arguments();
}

std::optional<QVariantList> Systemd::call(const QString &method, const QVariantList &args, QString *error)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
    message.setArguments(args);
    // Without interactive authorization, polkit answers at once instead of prompting someone.
    message.setInteractiveAuthorizationAllowed(false);
    return send(message, error);
}

bool Systemd::running(QString *error)
{
    // Peer.Ping on the manager's object: any reply counts as running, and no Manager method is
    // called.
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath,
                                                          QStringLiteral("org.freedesktop.DBus.Peer"),
                                                          QStringLiteral("Ping"));
    return send(message, error).has_value();
}

std::optional<QVariant> Systemd::unitProperty(const QString &path, const QString &name, QString *error)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    message << kUnit << name;
    const auto args = send(message, error);
    if (!args)
        return std::nullopt;
    if (args->isEmpty()) {
        *error = QStringLiteral("No value of ") + name;
        return std::nullopt;
    }
    // Properties.Get returns the value wrapped in a D-Bus variant, which is unwrapped here.
    return qvariant_cast<QDBusVariant>(args->first()).variant();
}

std::optional<Systemd::UnitState> Systemd::unitState(const QString &unit, QString *error)
{
    // LoadUnit also finds a unit that nothing has loaded yet; GetUnit only loaded ones.
    auto path = call(QStringLiteral("LoadUnit"), {unit}, error);
    // Falls back only when the method itself is unknown; any other failure of LoadUnit is returned
    // as it is.
    if (!path && m_lastErrorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        path = call(QStringLiteral("GetUnit"), {unit}, error);
    if (!path || path->isEmpty())
        return std::nullopt;
    const QString unitPath = qvariant_cast<QDBusObjectPath>(path->first()).path();
    const auto load = unitProperty(unitPath, QStringLiteral("LoadState"), error);
    // ActiveState is read only after LoadState succeeded; if either is missing the result is
    // nullopt with that call's error.
    const auto active = load ? unitProperty(unitPath, QStringLiteral("ActiveState"), error) : std::nullopt;
    if (!active)
        return std::nullopt;
    return UnitState{load->toString(), active->toString()};
}

bool Systemd::startUnit(const QString &unit, QString *error)
{
    // In "replace" mode the new job replaces conflicting queued jobs instead of failing.
    return call(QStringLiteral("StartUnit"), {unit, QStringLiteral("replace")}, error).has_value();
}

bool Systemd::stopUnit(const QString &unit, QString *error)
{
    return call(QStringLiteral("StopUnit"), {unit, QStringLiteral("replace")}, error).has_value();
}

bool Systemd::reload(QString *error)
{
    return call(QStringLiteral("Reload"), {}, error).has_value();
}

bool Systemd::enableUnitFile(const QString &unit, QString *error)
{
    // Not only for this boot (runtime false); links replaced when they exist (force true).
    return call(QStringLiteral("EnableUnitFiles"), {QStringList{unit}, false, true}, error).has_value();
}

bool Systemd::disableUnitFile(const QString &unit, QString *error)
{
    // runtime false, matching enableUnitFile, so the persistent links are the ones removed.
    return call(QStringLiteral("DisableUnitFiles"), {QStringList{unit}, false}, error).has_value();
}

} // namespace nct::platform
