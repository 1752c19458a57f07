#pragma once
// The About window, the program's one information window: the program's name and
// version, and the battery's state in the "Battery" group, refreshed on every monitor
// tick while the window is open.

#include <QDialog>

class QLabel;

namespace nct {

class Engine;
class Monitors;

class TfrmAbout final : public QDialog {
    Q_OBJECT
public:
    TfrmAbout(Engine &engine, Monitors &monitors, QWidget *parent = nullptr);

    // The battery text as last built ("\n\r" between its lines).
    const QString &batteryText() const { return m_batteryText; }
    // Builds the battery text again.
    void refresh();

private:
    Monitors &m_monitors;
    QLabel *m_lblBattery = nullptr;
    QString m_batteryText;
};

} // namespace nct
