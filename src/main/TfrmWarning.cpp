/*
 * Counts down the last seconds before a task in a small always-on-top window. The constructor
 * reads the task by id, sets up the widgets, and starts a 500 ms timer. `TimerTimer` then drives
 * every later change: it alternates the tray icon and the window colour, advances the progress bar
 * and label, and closes the window when the count is done. Cancel makes the task inactive through
 * the engine and saves the list. Both ways of ending stop the timer so that no tick runs after
 * closing.
 */
#include "main/TfrmWarning.h"

#include "components/ColorValue.h"

#include "core/Engine.h"
#include "main/Pictures.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "settings/LanguageSlots.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace nct {

namespace {

// The blink colours, as the colour setting stores them: blue, green, red from the top byte.
constexpr quint32 kBlinkColour = 0xFF8080;   // a light blue
constexpr quint32 kLimeColour = 0x00FF00;

} // namespace

TfrmWarning::TfrmWarning(Engine &engine, int taskId, quint32 remainingMs, QSystemTrayIcon *tray, QWidget *owner)
    : QDialog(owner), m_engine(engine), m_taskId(taskId), m_tray(tray)
{
    setObjectName(QStringLiteral("frmWarning"));
    // The window deletes itself on close, so owners must not keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // It must not take the keyboard from what the person is typing: a stray Space or
    // Enter would cancel the task.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // It is not modal, so the main window stays usable during the countdown.
    setModal(false);

    const LanguageTexts &texts = engine.texts();
    setWindowTitle(texts.text(slot::WarningCaption));

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image"));
    m_image->setFixedSize(16, 16);
    m_lblWarning = new QLabel(this);
    m_lblWarning->setObjectName(QStringLiteral("lblWarning"));
    m_lblWarning->setTextFormat(Qt::PlainText);
    m_lblSec = new QLabel(this);
    m_lblSec->setObjectName(QStringLiteral("lblSec"));
    m_lblSec->setTextFormat(Qt::PlainText);
    m_btnCancel = new QPushButton(texts.text(slot::Cancel), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setToolTip(texts.text(slot::Cancel));
    // With auto-default off, Enter does not press Cancel, in line with the rule above about not
    // taking keys.
    m_btnCancel->setAutoDefault(false);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setTextVisible(false);

    auto *layout = new QGridLayout(this);
    // The window's size follows its contents; the person cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_image, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(m_lblWarning, 0, 1);
    layout->addWidget(m_lblSec, 1, 1);
    layout->addWidget(m_btnCancel, 0, 2, 2, 1, Qt::AlignVCenter);
    layout->addWidget(m_progress, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmWarning::btnCancelClick);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    // A precise timer keeps each step close to 500 ms, since the countdown counts steps rather
    // than reading a clock.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &TfrmWarning::TimerTimer);

    // The task as it stands now; it may be gone by the time the signal arrived.
    const int index = engine.tasks().indexOfId(taskId);
    // If the task is gone, the name and parameter stay empty and the window closes itself below.
    const QString name = index >= 0 ? engine.tasks().at(index).name : QString();
    const QString parameter = index >= 0 ? engine.tasks().at(index).parameter : QString();
    m_imageIndex = engine.taskNames().TaskImageIndex(name);
    m_kindIcon = gui::Pictures::icon(m_imageIndex);
    m_programIcon = gui::Pictures::icon(gui::Pictures::kTrayBlinkImage);
    m_image->setPixmap(m_kindIcon.pixmap(16, 16));
    m_image->setProperty("tag", m_imageIndex);

    // Whole seconds are truncated: 7500 ms gives 7 seconds.
    m_seconds = static_cast<int>(remainingMs / 1000);
    // The maximum counts half-second ticks, widened to 64 bits so that doubling a large quint32
    // cannot overflow. For example, 7500 ms gives 15.
    m_progress->setRange(0, static_cast<int>(quint64(remainingMs) * 2 / 1000));
    m_progress->setValue(1);

    if (engine.settings().beepBefore)
        engine.platform().audio().beep();

    setAutoFillBackground(true);
    setWindowColour(gui::colorOfValue(engine.settings().color));
    m_lblWarning->setText(name + QLatin1Char(' ') + parameter);
    m_lblSec->setText(QString::number(m_seconds) + QLatin1Char(' ') + texts.text(slot::Seconds));

    m_timer->start();
    show();
    // The close is queued, so it runs from the event loop after the constructor has returned and
    // the caller holds the pointer.
    if (index < 0)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

TfrmWarning::~TfrmWarning() = default;

void TfrmWarning::TimerTimer()
{
    // The tray's picture first, so that a tray icon shown now has one.
    const bool odd = m_ticks % 2 == 1;
    // Odd ticks show the program picture and the blink colour; even ticks show the task kind's
    // picture and the other colour.
    setTrayIcon(odd ? m_programIcon : m_kindIcon);
    if (m_tray && !m_tray->isVisible())
        m_tray->show();   // and it stays shown
    setWindowColour(gui::colorOfValue(odd ? kBlinkColour : kLimeColour));
    if (m_progress->value() < m_progress->maximum())
        m_progress->setValue(m_progress->value() + 1);
    ++m_ticks;
    // Every two ticks take one second off the label. For example, with 7 seconds, 3 ticks show 6.
    m_lblSec->setText(QString::number(m_seconds - m_ticks / 2) + QLatin1Char(' ')
                      + m_engine.texts().text(slot::Seconds));
    // With 7 seconds the window closes on tick 14. With 0 seconds it closes on the first tick.
    if (m_ticks >= m_seconds * 2)
        close();
}

void TfrmWarning::btnCancelClick()
{
    // Looked up by id: the list may have been re-sorted, added to or shortened meanwhile.
    TaskList &list = m_engine.tasks();
    const int index = list.indexOfId(m_taskId);
    if (index >= 0) {
        list.setActive(index, false);
        m_engine.saveTaskList();
    }
    // The program picture is put back so that the blinking does not leave the kind's picture in
    // the tray.
    setTrayIcon(m_programIcon);
    close();
}

void TfrmWarning::closeEvent(QCloseEvent *event)
{
    m_timer->stop();
    QDialog::closeEvent(event);
}

void TfrmWarning::done(int result)
{
    // Escape goes through `done` without a close event, so the timer is stopped here as well.
    m_timer->stop();
    QDialog::done(result);
}

void TfrmWarning::setWindowColour(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    // The new Window colour only shows because auto-fill of the background was turned on in the
    // constructor.
    setPalette(p);
}

void TfrmWarning::setTrayIcon(const QIcon &icon)
{
    // The tray pointer is a QPointer, so it reads null once the tray icon has been deleted.
    if (m_tray)
        m_tray->setIcon(icon);
}

} // namespace nct
