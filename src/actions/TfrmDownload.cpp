/*
 * Shows a download's progress in a dialog and turns every way of leaving it into one cancel. The
 * factory builds the dialog from the language texts and the colour setting, shows it and hands it
 * to the caller. The downloader then reports bytes through setProgress, while the Cancel button,
 * the close box and Escape all reach cancelOnce, which runs the caller's cancel callback at most
 * once.
 */
#include "actions/TfrmDownload.h"

#include "core/TaskKind.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace nct {

TfrmDownload::TfrmDownload(const QString &url, const QString &caption, const QString &cancelCaption,
                           const QColor &color, std::function<void()> cancel, QWidget *parent)
    : QDialog(parent), m_cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("TfrmDownload"));
    setWindowTitle(caption);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    setAutoFillBackground(true);

    m_url = new QLabel(QStringLiteral("URL: ") + url, this);
    m_url->setObjectName(QStringLiteral("lblURL"));
    // Plain text, so a URL with markup characters is shown as it is.
    m_url->setTextFormat(Qt::PlainText);
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cancelButton = new QPushButton(cancelCaption, this);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // A 0..0 range is a busy bar, kept until a total size is known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_url);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    connect(m_cancelButton, &QPushButton::clicked, this, &TfrmDownload::cancelOnce);
    resize(420, sizeHint().height());
}

TfrmDownload::~TfrmDownload() = default;

void TfrmDownload::setProgress(qint64 received, qint64 total)
{
    if (total < 1) {
        m_progress->setRange(0, 0);   // size unknown: a busy bar
        return;
    }
    m_scale = 0;
    // Shifts until the total fits an int: 5,368,709,120 bytes needs a shift of 2, giving a range
    // of 1,342,177,280.
    while ((total >> m_scale) > std::numeric_limits<int>::max())
        ++m_scale;
    m_progress->setRange(0, static_cast<int>(total >> m_scale));
    // The received count is clamped into 0..total first, so the bar never passes its end, and is
    // shifted by the same amount as the range.
    m_progress->setValue(static_cast<int>(std::clamp<qint64>(received, 0, total) >> m_scale));
}

void TfrmDownload::cancelOnce()
{
    m_cancelButton->setEnabled(false);
    // std::exchange empties m_cancel before the call, so the button, closing and Escape together
    // cancel only once.
    if (auto cancel = std::exchange(m_cancel, nullptr))
        cancel();
}

void TfrmDownload::closeEvent(QCloseEvent *event)
{
    cancelOnce();
    QDialog::closeEvent(event);
}

void TfrmDownload::reject()
{
    cancelOnce();
    QDialog::reject();
}

QColor TfrmDownloadFactory::windowColor(quint32 stored)
{
    // The low byte is red, the next green, the third blue: 0x00FF8040 gives red 0x40, green 0x80,
    // blue 0xFF.
    return QColor(int(stored & 0xFF), int((stored >> 8) & 0xFF), int((stored >> 16) & 0xFF));
}

std::unique_ptr<DownloadWindow> TfrmDownloadFactory::open(const QString &url, std::function<void()> cancel)
{
    auto window = std::make_unique<TfrmDownload>(url, m_texts.text(taskKindSlot(TTaskKind::Download)),
                                                 m_texts.text(slot::Cancel), windowColor(m_settings.color),
                                                 std::move(cancel));
    window->show();
    return window;
}

} // namespace nct
