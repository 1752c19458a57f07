#pragma once
#include "platform/Platform.h"

namespace nct::platform {

// Start at logon through XDG autostart entries: ~/.config/autostart for the current
// user, /etc/xdg/autostart for all users (NOCTURO_SYSTEM_AUTOSTART_DIR overrides the
// latter for tests). The Run value's command line is the entry's Exec= line.
class LinuxSystemSettings final : public SystemSettings {
public:
    explicit LinuxSystemSettings(Platform &owner) : m_owner(owner) {}

    std::optional<QString> runEntry(bool allUsers, const QString &name) override;
    bool setRunEntry(bool allUsers, const QString &name, const QString &commandLine) override;
    bool removeRunEntry(bool allUsers, const QString &name) override;
    bool setTaskManagerPolicy(bool disabled) override;
    bool setAutoLogon(bool on, const QString &user, const QString &domain) override;
    bool checkPassword(const QString &user, const QString &password) override;
    bool serviceInstalled(const QString &name) override;
    bool serviceRunning(const QString &name) override;
    bool startService(const QString &name) override;

    static QString autostartFolder(bool allUsers);

private:
    QString entryPath(bool allUsers, const QString &name) const;
    bool unavailable(const char *what);

    Platform &m_owner;
};

} // namespace nct::platform
