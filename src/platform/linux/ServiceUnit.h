#pragma once
// The background service's systemd unit "nctservice.service": written into the system
// manager's folder (/etc/systemd/system, as root) or the user's
// ($XDG_CONFIG_HOME/systemd/user), then reloaded, enabled and started; or stopped,
// disabled and deleted. NOCTURO_SYSTEM_ROOT puts the system folder under another root
// (tests).

#include <QString>
#include <QStringList>

namespace nct::platform {

class ServiceUnit {
public:
    static const QString kUnitName;   // "nctservice.service"

    // `system`: the system manager's unit, else the calling user's.
    explicit ServiceUnit(bool system);

    QString folder() const;
    QString path() const { return folder() + QLatin1Char('/') + kUnitName; }

    // The absolute, canonical program for ExecStart, or empty with the reason in `error`:
    // it must exist and be an executable file; for a system unit the file and every folder
    // above it must belong to root and be writable by nobody else.
    QString checkedProgram(const QString &program, QString *error) const;
    // The unit's text for `program` (an absolute path from checkedProgram()).
    QByteArray text(const QString &program) const;

    struct Outcome {
        bool ok = false;
        QStringList lines;   // what was done, one line each, for the person
        QString error;       // set when !ok
    };
    // Writes the unit (atomically), then reload, enable, start. Without systemd the file is
    // still written and one line says that systemd is not running.
    Outcome install(const QString &program) const;
    // Stop, disable, delete the file, reload.
    Outcome remove() const;

private:
    bool m_system;
};

} // namespace nct::platform
