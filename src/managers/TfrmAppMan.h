#pragma once
// The Application Manager dialog: the running programs, one row per program, with End,
// Run and Refresh. A thin window over ApplicationManager, which holds the rules.

#include <QDialog>

#include <memory>

class QMenu;
class QTreeWidget;

namespace nct {

class ApplicationManager;
class Engine;

class TfrmAppMan final : public QDialog {
    Q_OBJECT
public:
    // The column of each row's texts; the handle column is there but never shown.
    enum Column { NameColumn, PathColumn, HandleColumn };

    TfrmAppMan(Engine &engine, QWidget *parent = nullptr);
    ~TfrmAppMan() override;

    ApplicationManager &manager() { return *m_manager; }

private:
    void btnAddClick();
    void btnRemoveClick();
    void btnRefreshClick();
    void lvAppColumnClick(int column);
    void lvAppContextMenu(const QPoint &position);
    void lvAppSelectionChanged();
    void showRows();
    QList<int> selectedRows() const;

    Engine &m_engine;
    std::unique_ptr<ApplicationManager> m_manager;
    QTreeWidget *m_lvApp = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_miEnd = nullptr;
};

} // namespace nct
