#pragma once
// The Wake-up Manager dialog: the programs started after a resume (the current user's
// "Wakeup" entries). A thin window over WakeUpManager, which holds the rules; each row
// keeps its WakeUpRow (the entry's subkey) as data.

#include "managers/WakeUpManager.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace nct {

class Engine;
namespace gui { class ParameterBox; }

class TfrmWakeUp final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWakeUp(Engine &engine, QWidget *parent = nullptr);

private:
    void fillList();
    void showRows();
    void showRow(QTreeWidgetItem *item, const WakeUpRow &row);
    QList<int> selectedRows() const;

    void btnAddClick();
    void btnModifyClick();
    void btnRemoveClick();
    void btnBrowseClick();
    void miAppRunClick();
    void lvAppChange(QTreeWidgetItem *item, int column);
    void lvAppDblClick(QTreeWidgetItem *item);
    void lvAppColumnClick(int column);
    void lvAppSelectionChange();

    Engine &m_engine;
    WakeUpManager m_manager;
    QList<WakeUpRow> m_rows;   // in list order
    gui::ParameterBox *m_efApp = nullptr;
    QLineEdit *m_efDelay = nullptr;
    QTreeWidget *m_lvApp = nullptr;
    QMenu *m_popApp = nullptr;
    QAction *m_miAppRun = nullptr;
    QAction *m_miAppRemove = nullptr;
};

} // namespace nct
