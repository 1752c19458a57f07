#pragma once
// The Idle Time Manager dialog: a row per task kind with its idle setting, and the
// applications during which idle settings do not fire. A thin window over
// IdleSettingsEditor; the table and "Power.ini" take the rows when it closes.

#include <QDialog>

#include <memory>

class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace nct {

class Engine;
class IdleSettingsEditor;
class IdleTable;

namespace gui {
class ParameterBox;
}

class TfrmPowerSave final : public QDialog {
    Q_OBJECT
public:
    TfrmPowerSave(Engine &engine, IdleTable &table, QWidget *parent = nullptr);
    ~TfrmPowerSave() override;

    void done(int result) override;

    enum Column { TaskColumn, ParameterColumn, AfterColumn, MinutesColumn };

private:
    void btnEnableClick();
    void btnDisableClick();
    void btnBrowseAppClick();
    void lbTaskDblClick(QTreeWidgetItem *item);
    void lbTaskItemChanged(QTreeWidgetItem *item, int column);
    void btnAddAppClick();
    void btnModifyClick();
    void btnRemoveAppClick();
    void btnBrowseClick();
    void showRows();
    void showApplications();
    int currentRow() const;
    QList<int> selectedApplications() const;
    QString browseApplication(const QString &current);
    void closeEditor();

    Engine &m_engine;
    std::unique_ptr<IdleSettingsEditor> m_editor;
    bool m_closed = false;
    bool m_filling = false;
    QTreeWidget *m_lbTask = nullptr;
    QSpinBox *m_efMin = nullptr;
    gui::ParameterBox *m_efParam = nullptr;
    QTreeWidget *m_lvApps = nullptr;
    QLineEdit *m_efApp = nullptr;
};

} // namespace nct
