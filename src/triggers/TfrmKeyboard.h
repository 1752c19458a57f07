#pragma once
// The dialog that lists, adds, changes and removes keyboard tasks. A thin window over
// KeyboardTaskEditor, which holds the rules; "Keyboard.ini" is written when it closes.

#include <QDialog>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace nct {

class Engine;
class HotKeyEdit;
class KeyboardTaskEditor;

class TfrmKeyboard final : public QDialog {
    Q_OBJECT
public:
    TfrmKeyboard(Engine &engine, QWidget *parent = nullptr);
    ~TfrmKeyboard() override;

    void done(int result) override;

Q_SIGNALS:
    // A keyboard task was added, renamed or removed: the kind list must be built anew.
    void kindListChanged();

private:
    void btnAddClick();
    void btnModifyClick();
    void btnRemoveClick();
    void btnBrowseClick();
    void lvTaskDblClick(QTreeWidgetItem *item);
    void lvTaskColumnClick(int column);
    void showRows();
    void clearNameAndKey();
    QList<int> selectedRows() const;

    Engine &m_engine;
    KeyboardTaskEditor *m_editor = nullptr;
    QLineEdit *m_efName = nullptr;
    QLineEdit *m_efApp = nullptr;
    HotKeyEdit *m_efKey = nullptr;
    QTreeWidget *m_lvTask = nullptr;
};

} // namespace nct
