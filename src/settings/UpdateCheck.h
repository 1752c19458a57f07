#pragma once
// The update check: the version file "nct.ver" fetched from the update endpoint
// ("UpdateURL") into the configuration folder, its first line read as a number and
// compared with the program's version, and, when it is newer, the question whether to
// open the upgrade page "nctupgr.htm" (opened only for an administrator).
//
// Automatic: fetched at the monitor's tick 5 and read at tick 45, whatever file is there
// then (the fetch renames a whole file into place, so it is the old one or the new one).
// Manual ("Check for update"): fetched, then read when the fetch ends; nothing waits on
// the main thread. Only http and https are fetched; a body over 64 KiB, 20 s without a
// byte or any error counts as no file.

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace nct {

struct Services;
namespace platform { class Transfer; }

class UpdateCheck final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
    static constexpr int kSilenceMs = 20'000;

    explicit UpdateCheck(Services &services, QObject *parent = nullptr);
    ~UpdateCheck() override;

    // The endpoint named by an "UpdateURL" text: an http or https address with a host,
    // its trailing "/" cut; an empty URL for any other text.
    static QUrl endpoint(const QString &updateUrl);
    // The version file's and the upgrade page's addresses under an endpoint.
    static QUrl versionFileUrl(const QUrl &endpoint);
    static QUrl upgradePageUrl(const QUrl &endpoint);
    // The number of a version file: its first line (cut at the first CR or LF) as a
    // number text, read with "." as decimal point whatever the locale. 0 when it holds
    // anything but digits and dots; 0 with `error` set when such a text does not convert.
    static double versionNumber(const QByteArray &bytes, QString *error = nullptr);
    // Whether a version number is newer than the program's; 0 never is.
    static bool isNewer(double version);

    // "nct.ver" in the configuration folder.
    QString versionFilePath() const;
    // How long a fetch may wait without a byte (tests shorten it).
    void setSilenceTimeoutMs(int ms) { m_silenceMs = ms; }
    // Whether a fetch is running.
    bool fetching() const { return m_transfer != nullptr; }

public Q_SLOTS:
    // Tick 5: fetches the version file. Silent whatever happens.
    void startDownload();
    // Tick 45: reads the version file that is there now; a newer number asks the person.
    void evaluateAutomatic();
    // The Help menu's "Check for update": fetches, then tells the answer. Returns at once;
    // a second call while one runs is ignored.
    void checkNow();

Q_SIGNALS:
    // A manual check ended, its box answered.
    void manualCheckFinished();

private:
    // Starts a fetch of the version file; false when the endpoint is empty or refused.
    bool fetch();
    void onFetched(bool ok, const QString &error);
    void finishManual(bool fetched, const QString &error);
    // The number of the version file in the configuration folder; 0 after an error
    // (logged); -1 when there is no file.
    double readVersionFile() const;
    QString questionText() const;
    void openUpgradePage();
    void switchOffAutomaticCheck();

    Services &m_s;
    std::unique_ptr<platform::Transfer> m_transfer;
    int m_silenceMs = kSilenceMs;
    bool m_manual = false;   // a manual check waits for the running fetch
};

} // namespace nct
