#pragma once
#include "platform/Platform.h"
#include "platform/linux/Systemd.h"

namespace nct::platform {

// Start at logon through XDG autostart entries: $XDG_CONFIG_HOME/autostart for the
// current user, /etc/xdg/autostart for all users (NOCTURO_SYSTEM_AUTOSTART_DIR overrides
// the latter for tests). The Run value's name is the file name without ".desktop", its
// command line the entry's Exec= value. Changes edit the lines they mean and keep every
// other byte; a file that is not UTF-8 text with a [Desktop Entry] group is never changed.
class LinuxSystemSettings final : public SystemSettings {
public:
    explicit LinuxSystemSettings(Platform &owner) : m_owner(owner) {}

    QList<StartupEntry> runEntries(bool allUsers, QStringList *skipped = nullptr) override;
    std::optional<QString> runEntry(bool allUsers, const QString &name) override;
    bool setRunEntry(bool allUsers, const QString &name, const QString &commandLine) override;
    bool removeRunEntry(bool allUsers, const QString &name) override;
    bool hideRunEntry(bool allUsers, const QString &name) override;
    bool removeHiddenRunEntry(bool allUsers, const QString &name) override;
    bool setTaskManagerPolicy(bool disabled) override;
    // Automatic logon through the display manager's file (DisplayManagerConfig): as root
    // written here, else by the helper program through pkexec (a polkit action).
    bool autoLogonAvailable(QString *why) override;
    bool autoLogonOn() override;
    bool setAutoLogon(bool on, const QString &user, const QString &domain) override;
    bool checkPassword(const QString &user, const QString &password) override;
    bool serviceInstalled(const QString &name) override;
    bool serviceRunning(const QString &name) override;
    bool startService(const QString &name) override;

    static QString autostartFolder(bool allUsers);
    // The two ways of switching automatic logon, one of them chosen by setAutoLogon.
    bool switchAutoLogonDirectly(bool on, const QString &user, QString *error);
    bool switchAutoLogonWithHelper(bool on, const QString &user, QString *error);
    // The installed helper, else the one beside this program (a build folder).
    static QString autoLogonHelper();
    // One path component: not empty, ".", ".." and without "/".
    static bool isEntryName(const QString &name);

private:
    // The entry's file; empty (with lastError) for a name that is no file name.
    QString entryPath(bool allUsers, const QString &name);
    bool save(const QString &path, const QByteArray &bytes);
    bool unavailable(const char *what);
    struct LocatedService {
        Systemd::Manager manager;
        Systemd::UnitState state;
    };
    std::optional<LocatedService> locateService(const QString &name);

    Platform &m_owner;
};

} // namespace nct::platform
