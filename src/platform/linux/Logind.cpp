/*
 * Makes blocking calls to logind on the system bus and turns every failure into text in `error`,
 * which must not be null. Manager methods go through call(), which turns off interactive
 * authorization and hands the message to send(); send() checks the bus, waits up to kTimeoutMs and
 * returns the reply's arguments. property() reads any object's property the same way.
 * ownSessionId() and userDisplaySessionId() first ask the manager for an object path, then read
 * one property of that object. An inhibitor is taken either with inhibit(), or by sending
 * inhibitMessage() yourself and passing the reply to inhibitorFromReply().
 */
#include "platform/linux/Logind.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include <fcntl.h>
#include <unistd.h>

namespace nct::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// Shared by call() and property(). For an error reply, the text is the error message, else the
// error name, else a fixed text, so `error` is never left empty on failure.
std::optional<QVariantList> send(const QDBusMessage &message, QString *error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *error = QStringLiteral("No system bus: ") + bus.lastError().message();
        return std::nullopt;
    }
    const QDBusMessage reply = bus.call(message, QDBus::Block, Logind::kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        if (error->isEmpty())
            *error = QStringLiteral("No answer from logind");
        return std::nullopt;
    }
    return reply.arguments();
}
} // namespace

std::optional<QVariantList> Logind::call(const QString &method, const QVariantList &args, QString *error)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
    message.setArguments(args);
    message.setInteractiveAuthorizationAllowed(false);
    return send(message, error);
}

QDBusMessage Logind::inhibitMessage(const QString &what, const QString &why, const QString &mode)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManager,
                                                          QStringLiteral("Inhibit"));
    // Inhibit takes four strings: what to block, the application's name, the reason and the mode.
    message << what << QStringLiteral("Nocturo") << why << mode;
    return message;
}

int Logind::inhibitorFromReply(const QDBusMessage &reply, QString *error)
{
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = reply.errorMessage().isEmpty() ? QStringLiteral("No answer from logind") : reply.errorMessage();
        return -1;
    }
    const QVariantList args = reply.arguments();
    const QDBusUnixFileDescriptor fd =
        args.isEmpty() ? QDBusUnixFileDescriptor() : qvariant_cast<QDBusUnixFileDescriptor>(args.first());
    if (!fd.isValid()) {
        *error = QStringLiteral("logind returned no inhibitor");
        return -1;
    }
    // A minimum of 3 keeps the copy off the standard streams. The returned descriptor is the
    // caller's to close, and closing it ends the lock. A failed duplicate returns -1 with `error`
    // set.
    const int own = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (own < 0)
        *error = QStringLiteral("Cannot keep the inhibitor");
    return own;
}

int Logind::inhibit(const QString &what, const QString &why, const QString &mode, QString *error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *error = QStringLiteral("No system bus: ") + bus.lastError().message();
        return -1;
    }
    // Builds the message and reads the reply the same way as callers that send it themselves, so
    // both paths give the same descriptor and errors.
    return inhibitorFromReply(bus.call(inhibitMessage(what, why, mode), QDBus::Block, kTimeoutMs), error);
}

std::optional<QVariant> Logind::property(const QString &path, const QString &interface,
                                         const QString &name, QString *error)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    message << interface << name;
    const auto args = send(message, error);
    if (!args)
        return std::nullopt;
    if (args->isEmpty()) {
        *error = QStringLiteral("No value of ") + name;
        return std::nullopt;
    }
    // Properties.Get answers with one variant. Unwrapping it gives the plain value, and a first
    // argument of another type gives an invalid QVariant.
    return qvariant_cast<QDBusVariant>(args->first()).variant();
}

QString Logind::ownSessionId(QString *error)
{
    // A process outside any session gets an error reply, which ends here with an empty id and
    // `error` set.
    const auto path = call(QStringLiteral("GetSessionByPID"), {static_cast<uint>(::getpid())}, error);
    if (!path || path->isEmpty())
        return {};
    const QString sessionPath = qvariant_cast<QDBusObjectPath>(path->first()).path();
    const auto id = property(sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                             QStringLiteral("Id"), error);
    // On failure property() has already written `error`.
    return id ? id->toString() : QString();
}

QString Logind::userDisplaySessionId(QString *error)
{
    // GetUser takes the uid and answers with the user's object path.
    const auto path = call(QStringLiteral("GetUser"), {static_cast<uint>(::getuid())}, error);
    if (!path || path->isEmpty())
        return {};
    const QString userPath = qvariant_cast<QDBusObjectPath>(path->first()).path();
    const auto display = property(userPath, QStringLiteral("org.freedesktop.login1.User"),
                                  QStringLiteral("Display"), error);
    // If Display is not a structure, the result is empty and `error` is left as it was.
    if (!display || !display->canConvert<QDBusArgument>())
        return {};
    // The property is a (so) pair: the session id and its object path.
    const QDBusArgument argument = display->value<QDBusArgument>();
    QString id;
    QDBusObjectPath sessionPath;
    argument.beginStructure();
    argument >> id >> sessionPath;
    argument.endStructure();
    // The empty id is still returned; only the error text is added.
    if (id.isEmpty())
        *error = QStringLiteral("The user has no graphical session");
    return id;
}

} // namespace nct::platform
