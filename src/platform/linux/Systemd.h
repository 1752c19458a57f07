#pragma once
// Calls to systemd's manager (org.freedesktop.systemd1) on the system bus (the system
// manager) or on the session bus (the user's manager). Every call is synchronous with a
// short timeout and never interactive: polkit decides, nobody is asked, and a manager
// that hangs costs the caller little.

#include <QDBusConnection>
#include <QString>
#include <QVariantList>

#include <optional>

namespace nct::platform {

class Systemd {
public:
    static constexpr int kTimeoutMs = 1500;
    enum class Manager { System, User };

    explicit Systemd(Manager manager);

    // Whether the manager answers on its bus; false with the reason in `error`.
    bool running(QString *error);

    struct UnitState {
        QString loadState;     // "loaded", "not-found", "masked", …
        QString activeState;   // "active", "inactive", "failed", "activating", …
    };
    // Loads `unit` (LoadUnit, else GetUnit for a manager without it) and reads its states.
    std::optional<UnitState> unitState(const QString &unit, QString *error);

    bool startUnit(const QString &unit, QString *error);
    bool stopUnit(const QString &unit, QString *error);
    bool reload(QString *error);
    bool enableUnitFile(const QString &unit, QString *error);
    bool disableUnitFile(const QString &unit, QString *error);

    // The reply's arguments of `method` of the Manager interface, or nullopt with `error`.
    std::optional<QVariantList> call(const QString &method, const QVariantList &args, QString *error);

private:
    std::optional<QVariant> unitProperty(const QString &path, const QString &name, QString *error);
    std::optional<QVariantList> send(const QDBusMessage &message, QString *error);

    Manager m_manager;
    QString m_lastErrorName;   // the D-Bus error name of the last failed call
};

} // namespace nct::platform
