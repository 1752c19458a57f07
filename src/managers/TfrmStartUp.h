#pragma once
// The Start-up Manager dialog: the autostart entries and the managed start-up entries of
// all users and of the current user in one list. A thin window over StartupManager,
// which holds the rules; each row keeps its StartupRow (kind and scope) as data.

#include "managers/StartupManager.h"
#include "settings/RegStore.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace nct {

class Engine;

class TfrmStartUp final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStartUp(Engine &engine, QWidget *parent = nullptr);

private:
    void fillList();
    void showRows();
    void showRow(QTreeWidgetItem *item, const StartupRow &row);
    // The selected rows' places in m_rows, in list order.
    QList<int> selectedRows() const;

    void btnAddClick();
    void btnRemoveClick();
    void btnSetDelayClick();
    void miAppRunClick();
    void lvAppChange(QTreeWidgetItem *item, int column);
    void lvAppColumnClick(int column);
    void lvAppSelectionChange();

    Engine &m_engine;
    RegStore m_machineStore;
    StartupManager m_manager;
    QList<StartupRow> m_rows;   // in list order
    QTreeWidget *m_lvApp = nullptr;
    QLineEdit *m_efDelay = nullptr;
    QMenu *m_popApp = nullptr;
    QAction *m_miAppRun = nullptr;
    QAction *m_miAppRemove = nullptr;
};

} // namespace nct
