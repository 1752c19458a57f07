#include "settings/PasswordLock.h"

#include "platform/UserPrompt.h"
#include "settings/Language.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace nct {

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 120000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;   // no early exit: the time does not tell how much matched
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QString PasswordLock::hashPassword(const QString &password)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    return QLatin1Char('$') + kScheme + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
           + QString::fromLatin1(derive(password, salt, kIterations).toBase64());
}

bool PasswordLock::verifyPassword(const QString &stored, const QString &candidate)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[2].toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[4].toLatin1());
    if (salt.isEmpty() || key.size() != kKeyBytes)
        return false;
    return sameBytes(derive(candidate, salt, iterations), key);
}

void PasswordLock::loadAtStart(const Settings &settings)
{
    m_passwordSet = !settings.passw.isEmpty();
    m_locked = m_passwordSet;
    m_protection = settings.passwordProt;
}

bool PasswordLock::check(const QString &candidate) const
{
    try {
        return verifyPassword(m_store.readString(kSettingsKey, QStringLiteral("Passw")), candidate);
    } catch (const RegistryError &error) {
        m_log.handled(QStringLiteral("Password"), error.message());
        return false;
    }
}

bool PasswordLock::pass(quint32 mask, platform::UserPrompt &prompt, const LanguageTexts &texts)
{
    if (!guards(mask))
        return true;
    for (;;) {
        QString candidate;
        if (!prompt.askPassword(texts.text(91), &candidate))
            return false;
        if (check(candidate)) {
            m_locked = false;
            return true;
        }
        prompt.errorBox(texts.text(126));
    }
}

bool PasswordLock::lock()
{
    if (!m_passwordSet)
        return false;
    m_locked = true;
    return true;
}

bool PasswordLock::setPassword(const QString &password, quint32 protection)
{
    m_protection = protection;
    try {
        m_store.writeString(kSettingsKey, QStringLiteral("Passw"), hashPassword(password));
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
