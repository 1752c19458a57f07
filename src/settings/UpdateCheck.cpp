/*
 * Fetches a version file from the configured update endpoint, reads its first line as a number and
 * offers the upgrade page when that number is above the program's version. startDownload and
 * evaluateAutomatic form the automatic path: they run at separate times and share only the file in
 * the configuration folder. checkNow starts a manual check, whose answer comes back through
 * onFetched and finishManual. m_transfer holds the one running fetch, and m_manual marks that the
 * end of that fetch must be reported to the person.
 */
#include "settings/UpdateCheck.h"

#include "core/Services.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/Log.h"
#include "util/TextRoutines.h"
#include "util/Version.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>

#include <cmath>

namespace nct {

namespace {
const QString kComponent = QStringLiteral("Update check");
const QString kVersionFile = QStringLiteral("nct.ver");
const QString kUpgradePage = QStringLiteral("nctupgr.htm");

// An address for the log: without a user name or password it may carry.
QString shownUrl(const QString &text)
{
    const QUrl url(text);
    // An invalid text cannot be split into its user info, so it is logged as given.
    return url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : text;
}
} // namespace

UpdateCheck::UpdateCheck(Services &services, QObject *parent) : QObject(parent), m_s(services) {}

UpdateCheck::~UpdateCheck() = default;   // a running fetch stops with it

QUrl UpdateCheck::endpoint(const QString &updateUrl)
{
    // StrictMode makes invalid characters or encodings leave the URL invalid instead of being
    // repaired, so such text falls into the empty result below.
    const QUrl url(updateUrl.trimmed(), QUrl::StrictMode);
    // Other schemes would read local files (file:) or reach other services; an address
    // without a host names no server.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    // For example, a path of "/upd/" comes back as "/upd", and any "#..." part is dropped.
    return url.adjusted(QUrl::StripTrailingSlash | QUrl::RemoveFragment);
}

namespace {
QUrl underEndpoint(const QUrl &endpoint, const QString &name)
{
    QString path = endpoint.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);   // a bare "/" stays after StripTrailingSlash
    QUrl url = endpoint;
    // A path of "/upd" gives "/upd/nct.ver"; an endpoint path of "/" gives "/nct.ver".
    url.setPath(path + QLatin1Char('/') + name);
    return url;
}
} // namespace

QUrl UpdateCheck::versionFileUrl(const QUrl &endpoint) { return underEndpoint(endpoint, kVersionFile); }

QUrl UpdateCheck::upgradePageUrl(const QUrl &endpoint) { return underEndpoint(endpoint, kUpgradePage); }

double UpdateCheck::versionNumber(const QByteArray &bytes, QString *error)
{
    qsizetype end = bytes.size();
    // The line ends at whichever of CR or LF comes first. For the bytes "3.25\r\n", the CR at
    // index 4 wins over the LF at index 5, giving "3.25".
    for (const char lineEnd : {'\r', '\n'}) {
        const qsizetype at = bytes.indexOf(lineEnd);
        if (at >= 0 && at < end)
            end = at;
    }
    const QString line = QString::fromLatin1(bytes.first(end));
    const QString text = numberText(line);
    bool ok = false;
    // The C locale fixes "." as the decimal point; isfinite keeps infinity and NaN results out.
    const double value = QLocale::c().toDouble(text, &ok);
    if (ok && std::isfinite(value))
        return value;
    if (error)
        *error = QLatin1Char('\'') + line.left(40) + (line.size() > 40 ? QStringLiteral("...") : QString())
                 + QStringLiteral("' is not a valid number");
    return 0;
}

bool UpdateCheck::isNewer(double version)
{
    return version != 0 && version > kProgramVersion;
}

QString UpdateCheck::versionFilePath() const
{
    return QDir(m_s.folders->config).filePath(kVersionFile);
}

bool UpdateCheck::fetch()
{
    const QUrl base = endpoint(m_s.advanced->updateUrl);
    if (base.isEmpty())
        return false;
    // m_transfer owns the transfer until onFetched. The body limit and the silence timeout are
    // sent along with the request.
    m_transfer = m_s.platform->network().fetch(versionFileUrl(base), versionFilePath(),
                                               {kMaxVersionFileBytes, m_silenceMs});
    platform::Transfer *transfer = m_transfer.get();
    connect(transfer, &platform::Transfer::done, this,
            [this, transfer](bool ok) { onFetched(ok, transfer->errorText()); });
    transfer->start();
    return true;
}

void UpdateCheck::onFetched(bool ok, const QString &error)
{
    // The transfer is still sending its signal: it goes once that is done.
    m_transfer.release()->deleteLater();
    if (m_manual)
        finishManual(ok, error);
}

void UpdateCheck::startDownload()
{
    // A fetch that is already running is left alone, whether it was started here or by a manual
    // check.
    if (!m_transfer)
        fetch();
}

void UpdateCheck::evaluateAutomatic()
{
    // Without an endpoint there is no page to offer, whatever an old file says.
    if (endpoint(m_s.advanced->updateUrl).isEmpty() || !m_s.prompt)
        return;
    if (!isNewer(readVersionFile()))
        return;
    // The answer may arrive after this object is gone; in that case the guarded pointer turns the
    // callback into a no-op.
    QPointer<UpdateCheck> self(this);
    const QString title = m_s.texts->text(slot::CheckUpdate);
    m_s.prompt->askWithCheckBox(title, questionText(), m_s.texts->text(slot::DontAskAgain),
                                [self](platform::CheckedAnswer answer) {
        if (!self)
            return;
        if (answer.accepted)
            self->openUpgradePage();
        if (answer.checked)
            self->switchOffAutomaticCheck();
    });
}

void UpdateCheck::checkNow()
{
    if (m_manual)
        return;
    m_manual = true;
    if (m_transfer)
        return;   // the automatic fetch is running: its file is the answer
    // When fetch refuses, the manual path ends at once, with an error that says whether the
    // address was missing or was not http or https.
    if (!fetch()) {
        const QString url = m_s.advanced->updateUrl;
        finishManual(false, url.isEmpty()
                                ? QStringLiteral("No update address (UpdateURL in Settings.ini)")
                                : QStringLiteral("Refused update address (http or https only): ") + shownUrl(url));
    }
}

void UpdateCheck::finishManual(bool fetched, const QString &error)
{
    const QString title = QStringLiteral("Nocturo");
    const QString prefix = QStringLiteral("Nocturo: ");
    double version = 0;
    if (fetched)
        version = readVersionFile();
    else
        m_s.log->handled(kComponent, error);
    if (m_s.prompt && isNewer(version)) {
        if (m_s.prompt->confirm(title, questionText()))
            openUpgradePage();
    } else if (m_s.prompt) {
        m_s.prompt->informationBox(title, prefix + m_s.texts->text(slot::NoNewerVersion));
    }
    // Cleared before the signal, so a handler of manualCheckFinished can start a new manual check.
    m_manual = false;
    Q_EMIT manualCheckFinished();
}

double UpdateCheck::readVersionFile() const
{
    QFile file(versionFilePath());
    // -1 keeps a missing file apart from a read error, which returns 0 and is logged.
    if (!file.exists())
        return -1;
    if (!file.open(QIODevice::ReadOnly)) {
        m_s.log->handled(kComponent, file.errorString());
        return 0;
    }
    QString error;
    const double version = versionNumber(file.read(kMaxVersionFileBytes), &error);
    if (!error.isEmpty())
        m_s.log->handled(kComponent, error);
    return version;
}

QString UpdateCheck::questionText() const
{
    return QStringLiteral("Nocturo: ") + m_s.texts->text(slot::NewerVersion) + QStringLiteral("\n\r")
           + m_s.texts->text(slot::AskOpenUpgradePage);
}

void UpdateCheck::openUpgradePage()
{
    // The page is opened only for an administrator; for anyone else a yes to the question does
    // nothing.
    if (!m_s.administrator)
        return;
    const QUrl base = endpoint(m_s.advanced->updateUrl);
    if (base.isEmpty())
        return;
    platform::Platform &platform = *m_s.platform;
    if (!platform.launcher().openDocument(upgradePageUrl(base).toString(QUrl::FullyEncoded)))
        m_s.log->handled(kComponent, platform.lastError());
}

// The automatic question's "Do not ask again": off for this run, and stored for later runs
// when the user may write the settings.
void UpdateCheck::switchOffAutomaticCheck()
{
    // There is nothing to change when the check is already off.
    if (!m_s.settings->checkUpdate)
        return;
    Settings changed = *m_s.settings;
    changed.checkUpdate = false;
    m_s.changeSettings(changed, m_s.administrator, -1);
}

} // namespace nct
