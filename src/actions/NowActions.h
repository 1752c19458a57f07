#pragma once
// The "Now" menu of the main window and of the tray menu: power and session actions
// performed at once, each with its log line and message-pane line.

#include <QObject>
#include <QString>

namespace nct {

struct Services;

class NowActions final : public QObject {
    Q_OBJECT
public:
    explicit NowActions(Services &services, QObject *parent = nullptr);

    void turnOffNow();
    void restartNow();
    void logOffNow();
    void lockWorkstationNow();
    void standbyNow();
    void hibernateNow();
    // "Lock Workstation Now" is enabled only on the NT family.
    bool lockAvailable() const;

private:
    void sleepNow(bool hibernate, const QString &sender);

    Services &m_s;
};

} // namespace nct
