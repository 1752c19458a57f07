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
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString PasswordLock::hashPassword(const QString &password, Strength strength)
{
    if (password.isEmpty() || !sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool fast = strength == Strength::FastForTests;
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordLock::verifyPassword(const QString &stored, const QString &candidate)
{
    const QByteArray hash = stored.toLatin1();
    if (!sodiumReady() || !stored.startsWith(QLatin1String("$argon2")) || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = candidate.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

void PasswordLock::loadAtStart(const Settings &settings)
{
    m_passwordSet = !settings.passw.isEmpty();
    m_locked = m_passwordSet;
    m_protection = settings.passwordProt;
}

bool PasswordLock::check(const QString &candidate) const
{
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

bool PasswordLock::pass(quint32 mask, platform::UserPrompt &prompt, const LanguageTexts &texts)
{
    if (!guards(mask))
        return true;
    for (;;) {
        QString candidate;
        if (!prompt.askPassword(texts.text(slot::Password), &candidate))
            return false;
        if (check(candidate)) {
            m_locked = false;
            return true;
        }
        prompt.errorBox(texts.text(slot::ErrorWrongPassword));
    }
}

bool PasswordLock::lock()
{
    if (!m_passwordSet)
        return false;
    m_locked = true;
    return true;
}

bool PasswordLock::setPassword(const QString &password, quint32 protection, Strength strength)
{
    m_protection = protection;
    try {
        m_store.writeString(kSettingsKey, QStringLiteral("Passw"), hashPassword(password, strength));
        m_store.writeInteger(kSettingsKey, QStringLiteral("PasswordProt"), protection);
    } catch (const RegistryError &error) {
        m_log.handled(QStringLiteral("Password"), error.message());
        m_passwordSet = false;
        m_locked = false;
        return false;
    }
    m_passwordSet = !password.isEmpty();
    m_locked = m_passwordSet;
    return true;
}

} // namespace nct
