#pragma once
// The small always-on-top window that counts down the last seconds before a task, blinks
// the tray icon and lets the person cancel the task (which makes it inactive).

#include <QDialog>

class QSystemTrayIcon;

namespace nct {

class Engine;

class TfrmWarning final : public QDialog {
    Q_OBJECT
public:
    // Opens for the task `taskId`, due in `remainingMs`; `tray` may be null.
    TfrmWarning(Engine &engine, int taskId, quint32 remainingMs, QSystemTrayIcon *tray, QWidget *owner);
    ~TfrmWarning() override;

    int taskId() const { return m_taskId; }

private:
    Engine &m_engine;
    int m_taskId;
    QSystemTrayIcon *m_tray;
};

} // namespace nct
