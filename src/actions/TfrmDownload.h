#pragma once
// The progress window of a "Download" task: the URL, a progress bar and Cancel. Closing
// the window cancels the download as the button does.

#include "actions/DownloadWindow.h"

#include <QColor>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace nct {

class LanguageTexts;
struct Settings;

class TfrmDownload final : public QDialog, public DownloadWindow {
    Q_OBJECT
public:
    TfrmDownload(const QString &url, const QString &caption, const QString &cancelCaption, const QColor &color,
                 std::function<void()> cancel, QWidget *parent = nullptr);
    ~TfrmDownload() override;

    void setProgress(qint64 received, qint64 total) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void cancelOnce();

    QLabel *m_url;
    QPushButton *m_cancelButton;
    QProgressBar *m_progress;
    std::function<void()> m_cancel;
    int m_scale = 0;   // bits the byte counts are shifted by to fit the bar
};

// Opens a TfrmDownload with the texts of the current language and the window colour.
class TfrmDownloadFactory final : public DownloadWindowFactory {
public:
    TfrmDownloadFactory(const LanguageTexts &texts, const Settings &settings) : m_texts(texts), m_settings(settings) {}
    std::unique_ptr<DownloadWindow> open(const QString &url, std::function<void()> cancel) override;

    // The colour setting (blue-green-red, as stored) as a colour.
    static QColor windowColor(quint32 stored);

private:
    const LanguageTexts &m_texts;
    const Settings &m_settings;
};

} // namespace nct
