#pragma once
// The dialog that lists, adds, changes and removes custom tasks. A thin window over
// CustomTaskEditor, which holds the rules; "CustomTasks.ini" is written when it closes.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nct {

class CustomTaskEditor;
class Engine;

class TfrmCustomEvents final : public QDialog {
    Q_OBJECT
public:
    TfrmCustomEvents(Engine &engine, QWidget *parent = nullptr);
    ~TfrmCustomEvents() override;

    void done(int result) override;

Q_SIGNALS:
    // A custom task was added, renamed or removed: the kind list must be built anew.
    void kindListChanged();

private:
    void btnAddClick();
    void btnModifyClick();
    void btnRemoveClick();
    void btnBrowseClick();
    void lvTaskDblClick(QTreeWidgetItem *item);
    void showRows();
    void clearFields();
    QList<int> selectedRows() const;

    Engine &m_engine;
    CustomTaskEditor *m_editor = nullptr;
    QLineEdit *m_efName = nullptr;
    QLineEdit *m_efDll = nullptr;
    QLineEdit *m_efMethod = nullptr;
    QTreeWidget *m_lvTask = nullptr;
};

} // namespace nct
