/*
 * Hashes and checks the program's password with libsodium's Argon2 string format, and keeps the
 * lock state that guards operations. loadAtStart sets the flags from settings already read, while
 * check and askPassword read the hash from the store at each call. setPassword writes the hash and
 * then the protection bits, puts the old hash back if the second write fails, and changes memory
 * only after both writes succeed. Each change of the set or locked state emits stateChanged.
 */
#include "settings/PasswordLock.h"

#include "platform/UserPrompt.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <sodium.h>

namespace nct {

namespace {
// libsodium must be set up once before its first use; it may be called again.
bool sodiumReady()
{
    // A static local, so sodium_init runs once, on the first call; if it fails, the flag stays
    // false and every later hash or verify fails.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString PasswordLock::hashPassword(const QString &password, Strength strength)
{
    // An empty password gives an empty hash, which setPassword stores as "no password" rather than
    // treating as a failure.
    if (password.isEmpty() || !sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool fast = strength == Strength::FastForTests;
    // FastForTests picks libsodium's minimum operation and memory limits; otherwise the
    // interactive ones are used.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    // libsodium writes an ASCII, NUL-terminated string into out, so reading it as Latin-1 loses
    // nothing.
    return QString::fromLatin1(out);
}

bool PasswordLock::verifyPassword(const QString &stored, const QString &candidate)
{
    const QByteArray hash = stored.toLatin1();
    // Anything not starting with "$argon2", or as long as the output buffer or longer, is refused
    // before libsodium parses it.
    if (!sodiumReady() || !stored.startsWith(QLatin1String("$argon2")) || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = candidate.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

void PasswordLock::loadAtStart(const Settings &settings)
{
    m_passwordSet = !settings.passw.isEmpty();
    // Locked exactly when Passw is not empty, even when it is no hash, so no entry can unlock it.
    m_locked = m_passwordSet;
    m_protection = settings.passwordProt;
    if (m_passwordSet && !settings.passw.startsWith(QLatin1String("$argon2")))
        m_log.write(QStringLiteral("Password: the stored password is no hash of this program's; "
                                   "no entry matches it until a new password is set"));
    Q_EMIT stateChanged();
}

bool PasswordLock::check(const QString &candidate) const
{
    // Reads the store now, so a hash changed since start is used; a read error gives nullopt and
    // the check fails.
    const std::optional<QString> stored = storedHash();
    return stored && verifyPassword(*stored, candidate);
}

std::optional<QString> PasswordLock::storedHash() const
{
    try {
        return m_store.readString(kSettingsKey, QStringLiteral("Passw"));
    } catch (const RegistryError &error) {
        m_log.handled(QStringLiteral("Password"), error.message());
        return std::nullopt;
    }
}

std::optional<QString> PasswordLock::askPassword(platform::UserPrompt &prompt, const LanguageTexts &texts)
{
    // Repeats after each wrong entry, showing the error first; only Cancel or a right password
    // leaves the loop.
    for (;;) {
        QString candidate;
        if (!prompt.askPassword(texts.text(slot::Password), &candidate))
            return std::nullopt;
        if (check(candidate)) {
            unlock();
            return candidate;
        }
        prompt.errorBox(texts.text(slot::ErrorWrongPassword));
    }
}

bool PasswordLock::pass(quint32 mask, platform::UserPrompt &prompt, const LanguageTexts &texts)
{
    // Short-circuits, so no dialog appears when the operation is not guarded or the program is
    // unlocked.
    return !guards(mask) || askPassword(prompt, texts).has_value();
}

bool PasswordLock::lock()
{
    if (!m_passwordSet)
        return false;
    m_locked = true;
    Q_EMIT stateChanged();
    return true;
}

void PasswordLock::unlock()
{
    m_locked = false;
    Q_EMIT stateChanged();
}

bool PasswordLock::setPassword(const QString &password, quint32 protection, Strength strength, QString *error)
{
    const QString hash = hashPassword(password, strength);
    if (!password.isEmpty() && hash.isEmpty()) {
        if (error)
            *error = QStringLiteral("the password could not be hashed");
        m_log.handled(QStringLiteral("Password"), QStringLiteral("the password could not be hashed"));
        return false;
    }
    // Both values are written or, as far as the store lets us, neither: a failed second
    // write puts the old hash back, so the password that guards stays the one stored.
    const std::optional<RegValue> before = m_store.value(kSettingsKey, QStringLiteral("Passw"));
    bool hashWritten = false;
    try {
        m_store.writeString(kSettingsKey, QStringLiteral("Passw"), hash);
        hashWritten = true;
        m_store.writeInteger(kSettingsKey, QStringLiteral("PasswordProt"), protection);
    } catch (const RegistryError &failure) {
        if (hashWritten) {
            try {
                // A string old value is written back and an absent one is deleted; an old value of
                // another type is not restored.
                if (before && before->type == RegType::String)
                    m_store.writeString(kSettingsKey, QStringLiteral("Passw"), before->text);
                else if (!before)
                    m_store.deleteValue(kSettingsKey, QStringLiteral("Passw"));
            } catch (const RegistryError &) {
                // The store cannot be written at all any more; its file keeps what it had.
            }
        }
        if (error)
            *error = failure.message();
        m_log.handled(QStringLiteral("Password"), failure.message());
        return false;
    }
    // Reached only when both writes succeeded, so on failure memory keeps the previous password
    // and protection.
    m_protection = protection;
    m_passwordSet = !password.isEmpty();
    m_locked = m_passwordSet;
    Q_EMIT stateChanged();
    return true;
}

} // namespace nct
