/*
 * Checks a user's password against a PAM service: the name and password are checked first, then a
 * transaction is started for a fixed service, authentication runs, then account management, then
 * pam_end. The password reaches the modules only through converse(), which gets a pointer to the
 * caller's buffer as its app data. That buffer must stay unchanged until pam_end, and it is
 * overwritten with zeros on every return path.
 */
#include "platform/linux/PamPasswordCheck.h"

#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <security/pam_appl.h>

namespace nct::platform {

namespace {
const char kService[] = "nocturo";

// Answers every hidden prompt with the password; shows nothing.
int converse(int count, const struct pam_message **messages, struct pam_response **responses, void *data)
{
    // PAM_MAX_NUM_MSG bounds the array of answers allocated below.
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    // calloc leaves every resp null, so an info or error message gets an empty answer.
    auto *answers = static_cast<pam_response *>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    const char *password = static_cast<const char *>(data);
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
            answers[i].resp = ::strdup(password);   // PAM frees it
            if (!answers[i].resp) {
                // On failure the answers built so far are freed, because PAM receives nothing.
                for (int j = 0; j < i; ++j)
                    std::free(answers[j].resp);
                std::free(answers);
                return PAM_BUF_ERR;
            }
        } else if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) {
            // A question we cannot answer (a user name asked again, a token): refuse.
            for (int j = 0; j < i; ++j)
                std::free(answers[j].resp);
            std::free(answers);
            return PAM_CONV_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        ::explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
}
} // namespace

bool checkPasswordWithPam(const QString &user, const QString &password, QString *error)
{
    const QByteArray name = user.toLocal8Bit();
    // The name crosses into C as a NUL-terminated string, so "ab\0c" would be checked as "ab";
    // such a name is refused.
    if (name.isEmpty() || name.contains('\0')) {
        *error = QStringLiteral("No user name");
        return false;
    }
    QByteArray secret = password.toUtf8();
    // The generic text does not reveal why the password was refused.
    if (secret.contains('\0')) {
        wipe(secret);
        *error = QStringLiteral("Authentication failure");
        return false;
    }
    const QByteArray folder = QFile::encodeName(qEnvironmentVariable("NOCTURO_PAM_DIR"));
    // converse() reads the secret through this pointer, so `secret` must not be resized before
    // pam_end.
    pam_conv conversation{converse, secret.data()};
    pam_handle_t *handle = nullptr;
    // A null configuration folder makes PAM use its default folders.
    int rc = ::pam_start_confdir(kService, name.constData(), &conversation,
                                 folder.isEmpty() ? nullptr : folder.constData(), &handle);
    if (rc == PAM_SUCCESS)
        rc = ::pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (rc == PAM_SUCCESS)
        rc = ::pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (rc != PAM_SUCCESS)
        *error = QString::fromLocal8Bit(::pam_strerror(handle, rc));
    if (handle)
        ::pam_end(handle, rc);
    wipe(secret);
    return rc == PAM_SUCCESS;
}

} // namespace nct::platform
