#pragma once
// The Hot Keys and Remote dialogs: a task box with the kind list's icons, the parameter
// box with its history, browse, Add/Modify/Remove and the list of bindings. A thin window
// over BindingEditor, which holds the rules; the file is written when the dialog closes.

#include "triggers/BindingEditor.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nct {

class Engine;
class HotKeyEdit;
class HotKeys;
namespace gui { class ParameterBox; }

class BindingDialog : public QDialog {
    Q_OBJECT
public:
    ~BindingDialog() override;
    void done(int result) override;

    BindingEditor &editor() { return *m_editor; }

protected:
    BindingDialog(Engine &engine, BindingEditor::Kind kind, HotKeys *hotKeys, QWidget *parent);

    QList<int> selectedRows() const;
    void selectRows(const QList<int> &rows);
    void showRows();

private:
    void cbTaskChange();
    void btnAddClick();
    void btnModifyClick();
    void btnRemoveClick();
    void btnBrowseClick();
    void lvTaskDblClick(QTreeWidgetItem *item);
    void saveOnce();
    quint32 enteredKey() const;

    Engine &m_engine;
    BindingEditor *m_editor = nullptr;
    bool m_saved = false;
    QComboBox *m_cbTask = nullptr;
    gui::ParameterBox *m_efParam = nullptr;
    HotKeyEdit *m_efKey = nullptr;   // hot keys only
    QPushButton *m_btnBrowse = nullptr;
    QTreeWidget *m_lvTask = nullptr;
};

} // namespace nct
