#pragma once
// The program's password and lock. The password itself is never stored: "Passw" holds a
// salted Argon2id hash of it (libsodium's "$argon2id$…" string), and a check compares with that hash exactly (letter
// case included). While a password is set the program is locked or unlocked; a locked
// program asks for the password before each guarded operation.

#include <QObject>
#include <QString>

#include <optional>

namespace nct {

class LanguageTexts;
class Log;
class RegStore;
struct Settings;
namespace platform { class UserPrompt; }

class PasswordLock : public QObject {
    Q_OBJECT
public:
    // The cost of a stored hash; tests use the cheapest one.
    enum class Strength { Interactive, FastForTests };

    // The operations a password can guard ("PasswordProt" bits).
    enum Guard : quint32 {
        AddTask = 0x0001,
        ModifyTask = 0x0002,
        RemoveTask = 0x0004,
        Options = 0x0008,
        StartUpManager = 0x0010,
        ApplicationManager = 0x0020,
        KeyboardTasks = 0x0040,
        RemoteControl = 0x0080,
        HotKeys = 0x0100,
        PowerManager = 0x0210,   // also guards, and is guarded with, the start-up manager
        Exit = 0x0400,
        CustomTasks = 0x0800,
        WakeupManager = 0x1000,
    };

    PasswordLock(RegStore &store, const Log &log, QObject *parent = nullptr)
        : QObject(parent), m_store(store), m_log(log) {}

    // After the settings were read: locked exactly when a password is set. A stored
    // "Passw" that is no hash of ours counts as set (nothing matches it) and is logged.
    void loadAtStart(const Settings &settings);

    bool passwordSet() const { return m_passwordSet; }
    bool isLocked() const { return m_locked; }
    quint32 protection() const { return m_protection; }
    // True when the operation must ask for the password first.
    bool guards(quint32 mask) const { return m_locked && m_passwordSet && (mask & m_protection) != 0; }

    // Reads "Passw" now and compares; any error reading it fails the check.
    bool check(const QString &candidate) const;
    // "Passw" as stored now, for a check made elsewhere (verifyPassword, on another
    // thread); nullopt, logged as handled, when the store cannot be read.
    std::optional<QString> storedHash() const;
    // The password dialog: asks until the right password (which unlocks the whole
    // program and is returned) or Cancel (nothing).
    std::optional<QString> askPassword(platform::UserPrompt &prompt, const LanguageTexts &texts);
    // Runs the guard of an operation: asks until the right password or Cancel. A right
    // password unlocks the whole program. True when the operation may go on.
    bool pass(quint32 mask, platform::UserPrompt &prompt, const LanguageTexts &texts);

    bool lock();     // false when no password is set
    void unlock();

    // Stores a new password (empty: none) and protection set, and puts them in force:
    // locked when the password is not empty. When "Passw" or "PasswordProt" cannot be
    // written, false (the reason in `error`, logged) and the stored password and set stay
    // in force, in the store as in memory.
    bool setPassword(const QString &password, quint32 protection,
                     Strength strength = Strength::Interactive, QString *error = nullptr);

Q_SIGNALS:
    // The password was set or cleared, or the program was locked or unlocked.
    void stateChanged();

public:

    static QString hashPassword(const QString &password, Strength strength = Strength::Interactive);
    static bool verifyPassword(const QString &stored, const QString &candidate);

private:
    RegStore &m_store;
    const Log &m_log;
    bool m_passwordSet = false;
    bool m_locked = false;
    quint32 m_protection = 1031;
};

} // namespace nct
