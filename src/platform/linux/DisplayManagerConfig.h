#pragma once
// Automatic logon as the display manager keeps it: GDM ([daemon] AutomaticLoginEnable and
// AutomaticLogin in /etc/gdm3/daemon.conf or /etc/gdm/custom.conf), LightDM ([Seat:*]
// autologin-user in /etc/lightdm/lightdm.conf) and SDDM ([Autologin] User in
// /etc/sddm.conf). The display manager is the one /etc/X11/default-display-manager names,
// else the one display-manager.service links to.
//
// Whether it is on is read from the effective configuration (the drop-in folders, then
// the main file, later files winning). A switch edits only its keys in the main file,
// which has the last word, and keeps every other byte; the file is replaced atomically
// and keeps its mode and owner. QtCore only: the privileged helper uses it too.

#include <QByteArray>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

namespace nct::platform {

class DisplayManagerConfig {
public:
    enum class Kind { None, Gdm, LightDm, Sddm };

    // Every path lies under `root` ("" for the real system).
    explicit DisplayManagerConfig(QString root = QString());
    // NOCTURO_SYSTEM_ROOT, or "" (tests put the system's files under a folder of theirs).
    static QString rootFromEnvironment();

    Kind kind() const { return m_kind; }
    QString name() const;   // "GDM", "LightDM", "SDDM" or the unsupported program's name
    // Whether automatic logon can be switched here; else `why` says why, for the person.
    bool available(QString *why = nullptr) const;
    // The main file a switch writes.
    QString mainFile() const { return m_mainFile; }

    struct State {
        bool on = false;
        QString user;   // the user logged on automatically, empty when none is named
    };
    std::optional<State> state(QString *error) const;

    // On for `user` (a login name of this computer), or off. Off keeps the user name where
    // the display manager has a switch of its own (GDM).
    bool switchOn(const QString &user, QString *error) const;
    bool switchOff(QString *error) const;

    static constexpr qint64 kMaxFileSize = 1024 * 1024;

private:
    QString path(const QString &absolute) const { return m_root + absolute; }
    // The files read for the effective values, in order; the main file last.
    QStringList effectiveFiles() const;
    bool write(const QList<QPair<QByteArray, QByteArray>> &values, QString *error) const;

    QString m_root;
    Kind m_kind = Kind::None;
    QString m_program;     // the display manager's program name, also an unsupported one
    QString m_mainFile;
    QString m_why;         // why it is not available
};

// A key file (INI) edited in place: only the lines of the keys set change.
namespace keyfile {
// The value of the last `name` line in any of `sections` (sections compared exactly),
// nullopt when there is none.
std::optional<QByteArray> value(const QByteArray &text, const QList<QByteArray> &sections, const QByteArray &name);
// `text` with `name` set to `value` in the last of `sections` that exists (its last `name`
// line changed, else a line added after the section's last non-blank line), or in a new
// section `sections.first()` at the end.
QByteArray set(const QByteArray &text, const QList<QByteArray> &sections, const QByteArray &name,
               const QByteArray &value);
} // namespace keyfile

// Writes `bytes` over `path` through a temporary file in the same folder, keeping the old
// file's mode and owner (0644 for a new file). The old file stays on any failure.
bool replaceFileKeepingOwner(const QString &path, const QByteArray &bytes, QString *error);

} // namespace nct::platform
