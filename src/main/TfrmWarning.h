#pragma once
// The small always-on-top window that counts down the last seconds before a task, blinks
// the tray icon and lets the person cancel the task (which makes it inactive).
//
// Creating it is opening it: it beeps when "Beep Before" is on, shows itself centred on
// its owner and starts its half-second timer. It closes itself when the countdown ends or
// on Cancel, and frees itself when closed, so an owner keeps it in a QPointer.

#include <QDialog>
#include <QIcon>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

namespace nct {

class Engine;

class TfrmWarning final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTickMs = 500;

    // Opens for the task `taskId`, due in `remainingMs`; `tray` may be null.
    TfrmWarning(Engine &engine, int taskId, quint32 remainingMs, QSystemTrayIcon *tray, QWidget *owner);
    ~TfrmWarning() override;

    int taskId() const { return m_taskId; }
    // Whole seconds until the task was due when the window opened.
    int seconds() const { return m_seconds; }
    // Half-seconds elapsed.
    int tickCount() const { return m_ticks; }

public Q_SLOTS:
    // One half-second step of the countdown (the timer calls it).
    void TimerTimer();
    // Makes the task inactive, as unchecking it in the list does, and closes.
    void btnCancelClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape and the title bar's close button end here: the window closes, the task stays.
    void done(int result) override;

private:
    void setWindowColour(const QColor &colour);
    void setTrayIcon(const QIcon &icon);

    Engine &m_engine;
    int m_taskId;
    QPointer<QSystemTrayIcon> m_tray;
    int m_seconds = 0;
    int m_ticks = 0;
    int m_imageIndex = 0;
    QIcon m_kindIcon;
    QIcon m_programIcon;
    QLabel *m_lblWarning = nullptr;
    QLabel *m_lblSec = nullptr;
    QLabel *m_image = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace nct
