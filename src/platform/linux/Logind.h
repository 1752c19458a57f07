#pragma once
// Calls to systemd-logind's manager on the system bus. Qt finds the bus through
// DBUS_SYSTEM_BUS_ADDRESS when it is set. Every call here is synchronous with a short
// timeout and never interactive: polkit decides, nobody is asked.

#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace nct::platform {

class Logind {
public:
    static constexpr int kTimeoutMs = 5000;

    // Calls `method` of org.freedesktop.login1.Manager; the reply's arguments, or nullopt
    // with the reason in `error`.
    static std::optional<QVariantList> call(const QString &method, const QVariantList &args,
                                            QString *error);

    // The message of an Inhibit call, for callers that send it themselves.
    static QDBusMessage inhibitMessage(const QString &what, const QString &why, const QString &mode);
    // The file descriptor of an Inhibit reply, duplicated close-on-exec so that programs
    // we start never hold our lock; -1 with `error` when the reply carries none.
    static int inhibitorFromReply(const QDBusMessage &reply, QString *error);
    // Takes an inhibitor lock and returns its descriptor (closing it releases the lock).
    static int inhibit(const QString &what, const QString &why, const QString &mode, QString *error);

    // A property of the manager, of a session or of a user object.
    static std::optional<QVariant> property(const QString &path, const QString &interface,
                                            const QString &name, QString *error);

    // The id of the login session this process runs in; empty (with `error`) when none.
    static QString ownSessionId(QString *error);
    // The graphical session of our user (the user's "Display"); empty when there is none.
    static QString userDisplaySessionId(QString *error);
};

} // namespace nct::platform
