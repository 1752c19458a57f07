/*
 * Idle Time Manager dialog: the upper list shows one checkable row per entry of
 * IdleSettingsEditor::rows with its parameter and idle minutes, the lower list the exempt
 * applications. Buttons and check-box clicks pass row indexes and field values to the editor,
 * after which the affected list is rebuilt from the editor in the editor's order and never sorted,
 * so view and editor indexes agree. m_filling mutes itemChanged while showRows refills the list,
 * so only user clicks reach setChecked. closeEditor calls the editor's close() once, from done()
 * or otherwise from the destructor.
 */
#include "triggers/TfrmPowerSave.h"

#include "core/Engine.h"
#include "core/TaskNames.h"
#include "main/DialogButton.h"
#include "main/HelpTopic.h"
#include "main/ParameterBox.h"
#include "main/Pictures.h"
#include "settings/LanguageSlots.h"
#include "triggers/IdleSettingsEditor.h"
#include "triggers/IdleTable.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace nct {

namespace {
constexpr int kHelpTopic = 1010;

// Shared builder for both lists: flat rows, one column per header text, last column stretched to
// the width.
QTreeWidget *list(const QString &objectName, const QStringList &columns, QWidget *parent)
{
    auto *view = new QTreeWidget(parent);
    view->setObjectName(objectName);
    view->setColumnCount(int(columns.size()));
    view->setHeaderLabels(columns);
    view->setRootIsDecorated(false);
    view->setIconSize(QSize(16, 16));
    view->header()->setStretchLastSection(true);
    return view;
}
} // namespace

TfrmPowerSave::TfrmPowerSave(Engine &engine, IdleTable &table, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_editor(std::make_unique<IdleSettingsEditor>(engine, table))
{
    setObjectName(QStringLiteral("frmPowerSave"));
    const LanguageTexts &texts = engine.texts();
    setWindowTitle(texts.text(slot::IdleTimeManager));

    auto *idle = new QGroupBox(texts.text(slot::IdleSettings), this);
    idle->setObjectName(QStringLiteral("gbIdle"));
    m_lbTask = list(QStringLiteral("lbTask"),
                    {texts.text(slot::ColumnTask), texts.text(slot::Parameter), texts.text(slot::IdleAfter), QString()},
                    idle);
    m_lbTask->setSelectionMode(QAbstractItemView::SingleSelection);
    m_efMin = new QSpinBox(idle);
    m_efMin->setObjectName(QStringLiteral("efMin"));
    // The spin box cannot go past kMaxMinutes, so Enable never passes the editor a larger value.
    m_efMin->setRange(0, int(IdleSettingsEditor::kMaxMinutes));
    m_efMin->setToolTip(texts.text(slot::Minutes));
    m_efParam = new gui::ParameterBox(engine.history(), idle);
    m_efParam->setObjectName(QStringLiteral("efParam"));
    m_efParam->setToolTip(texts.text(slot::Parameter));
    m_efParam->setMenuCaptions(texts.text(slot::Remove), texts.text(slot::Clear));
    QPushButton *browseApp = gui::button(QStringLiteral("btnBrowseApp"), texts.text(slot::Browse), idle);
    QPushButton *enable = gui::button(QStringLiteral("btnEnable"), texts.text(slot::IdleEnable), idle);
    QPushButton *disable = gui::button(QStringLiteral("btnDisable"), texts.text(slot::IdleDisable), idle);

    auto *idleLayout = new QGridLayout(idle);
    // The notice takes grid row 0 only in this case; otherwise row 0 stays empty and the list
    // starts at the top.
    if (!table.idleTimeAvailable()) {
        // Nothing tells the idle time here (no X server, logind silent): say so, keep editing.
        auto *unavailable = new QLabel(tr("This session tells no idle time: idle settings do not fire."), idle);
        unavailable->setObjectName(QStringLiteral("lblUnavailable"));
        unavailable->setWordWrap(true);
        idleLayout->addWidget(unavailable, 0, 0, 1, 4);
    }
    idleLayout->addWidget(m_lbTask, 1, 0, 1, 4);
    idleLayout->addWidget(new QLabel(texts.text(slot::Parameter), idle), 2, 0);
    idleLayout->addWidget(m_efParam, 2, 1);
    idleLayout->addWidget(browseApp, 2, 2);
    idleLayout->addWidget(new QLabel(texts.text(slot::Minutes), idle), 3, 0);
    idleLayout->addWidget(m_efMin, 3, 1);
    auto *onOff = new QHBoxLayout;
    onOff->addWidget(enable);
    onOff->addWidget(disable);
    idleLayout->addLayout(onOff, 3, 2, 1, 2);
    idleLayout->setColumnStretch(1, 1);

    auto *apps = new QGroupBox(texts.text(slot::IdleExemptApplications), this);
    apps->setObjectName(QStringLiteral("gbApps"));
    m_lvApps = list(QStringLiteral("lvApps"), {texts.text(slot::Name), texts.text(slot::Path)}, apps);
    m_lvApps->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_efApp = new QLineEdit(apps);
    m_efApp->setObjectName(QStringLiteral("efApp"));
    QPushButton *browse = gui::button(QStringLiteral("btnBrowse"), texts.text(slot::Browse), apps);
    QPushButton *addApp = gui::button(QStringLiteral("btnAddApp"), texts.text(slot::Add), apps);
    QPushButton *modify = gui::button(QStringLiteral("btnModify"), texts.text(slot::Modify), apps);
    QPushButton *removeApp = gui::button(QStringLiteral("btnRemoveApp"), texts.text(slot::Remove), apps);
    auto *appsLayout = new QGridLayout(apps);
    appsLayout->addWidget(m_lvApps, 0, 0, 1, 5);
    appsLayout->addWidget(m_efApp, 1, 0);
    appsLayout->addWidget(browse, 1, 1);
    appsLayout->addWidget(addApp, 1, 2);
    appsLayout->addWidget(modify, 1, 3);
    appsLayout->addWidget(removeApp, 1, 4);
    appsLayout->setColumnStretch(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(idle, 3);
    layout->addWidget(apps, 2);
    resize(600, 560);

    connect(enable, &QPushButton::clicked, this, &TfrmPowerSave::btnEnableClick);
    connect(disable, &QPushButton::clicked, this, &TfrmPowerSave::btnDisableClick);
    connect(browseApp, &QPushButton::clicked, this, &TfrmPowerSave::btnBrowseAppClick);
    connect(m_lbTask, &QTreeWidget::itemDoubleClicked, this, &TfrmPowerSave::lbTaskDblClick);
    connect(m_lbTask, &QTreeWidget::itemChanged, this, &TfrmPowerSave::lbTaskItemChanged);
    connect(addApp, &QPushButton::clicked, this, &TfrmPowerSave::btnAddAppClick);
    connect(modify, &QPushButton::clicked, this, &TfrmPowerSave::btnModifyClick);
    connect(removeApp, &QPushButton::clicked, this, &TfrmPowerSave::btnRemoveAppClick);
    connect(browse, &QPushButton::clicked, this, &TfrmPowerSave::btnBrowseClick);
    connect(m_lvApps, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { m_efApp->setText(item ? item->text(1) : QString()); });
    gui::addHelpKey(this, engine, kHelpTopic);
    showRows();
    showApplications();
}

// Closed without done() (its owner went first): the rows are still written.
TfrmPowerSave::~TfrmPowerSave()
{
    closeEditor();
}

void TfrmPowerSave::done(int result)
{
    closeEditor();
    QDialog::done(result);
}

void TfrmPowerSave::closeEditor()
{
    // m_closed makes later calls do nothing, so done() followed by the destructor closes the
    // editor once.
    if (m_closed)
        return;
    m_closed = true;
    m_editor->close();
}

int TfrmPowerSave::currentRow() const
{
    QTreeWidgetItem *item = m_lbTask->currentItem();
    // -1 when no row is current; every caller returns early on it.
    return item ? m_lbTask->indexOfTopLevelItem(item) : -1;
}

void TfrmPowerSave::btnEnableClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Enable passes the parameter text and minutes; on success a task kind that takes no parameter
    // gets its parameter field emptied, and the history box is reloaded.
    if (m_editor->enable(row, m_efParam->currentText(), m_efMin->value())) {
        if (!m_editor->takesParameter(row))
            m_efParam->setEditText(QString());
        m_efParam->reloadHistory();
        showRows();
    }
}

void TfrmPowerSave::btnDisableClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The result of disable is not checked; the list is rebuilt either way.
    m_editor->disable(row);
    showRows();
}

QString TfrmPowerSave::browseApplication(const QString &current)
{
    // Same start folder rule as the other browse: the folder of the current entry, or none when it
    // is empty.
    const QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    return QFileDialog::getOpenFileName(this, m_engine.texts().text(slot::Browse), start,
                                        QStringLiteral("All files (*)"));
}

void TfrmPowerSave::btnBrowseAppClick()
{
    const QString file = browseApplication(m_efParam->currentText().trimmed());
    // The chosen path is shown with the platform's native separators.
    if (!file.isEmpty())
        m_efParam->setEditText(QDir::toNativeSeparators(file));
}

void TfrmPowerSave::lbTaskDblClick(QTreeWidgetItem *item)
{
    const int row = item ? m_lbTask->indexOfTopLevelItem(item) : -1;
    if (row < 0)
        return;
    // Loads the row's parameter and minutes into the fields, so the row can be changed and enabled
    // again.
    m_efParam->setEditText(m_editor->parameterOf(row));
    m_efMin->setValue(int(m_editor->minutesOf(row)));
}

// A click on a row's check box: the row's setting goes on or off, and the row is selected.
void TfrmPowerSave::lbTaskItemChanged(QTreeWidgetItem *item, int column)
{
    // Skipped while showRows fills the list, for columns other than the task column, and for a
    // null item.
    if (m_filling || column != TaskColumn || !item)
        return;
    m_editor->setChecked(m_lbTask->indexOfTopLevelItem(item), item->checkState(TaskColumn) == Qt::Checked);
    // Making the clicked row current lets Enable and Disable act on it next.
    m_lbTask->setCurrentItem(item);
}

void TfrmPowerSave::btnAddAppClick()
{
    // The field is cleared whether or not the editor took the application.
    if (m_editor->addApplication(m_efApp->text()))
        showApplications();
    m_efApp->clear();
}

void TfrmPowerSave::btnModifyClick()
{
    // The result is not checked; the list is rebuilt whether or not anything changed.
    m_editor->modifyApplications(selectedApplications(), m_efApp->text());
    showApplications();
}

void TfrmPowerSave::btnRemoveAppClick()
{
    if (m_editor->removeApplications(selectedApplications()))
        showApplications();
}

void TfrmPowerSave::btnBrowseClick()
{
    const QString file = browseApplication(m_efApp->text().trimmed());
    if (!file.isEmpty())
        m_efApp->setText(QDir::toNativeSeparators(file));
}

void TfrmPowerSave::showRows()
{
    m_filling = true;
    // The current row is remembered before the clear and restored after it while still in range:
    // row 5 stays current after an Enable, but if the list had shrunk to 3 rows nothing is
    // current.
    const int current = currentRow();
    m_lbTask->clear();
    const QString minutes = m_engine.texts().text(slot::Minutes);
    for (const IdleRow &row : m_editor->rows()) {
        auto *item = new QTreeWidgetItem(m_lbTask, {row.task, row.parameter, row.after,
                                                    row.after.isEmpty() ? QString() : minutes});
        item->setIcon(TaskColumn, gui::Pictures::icon(m_engine.taskNames().TaskImageIndex(row.task)));
        // Setting the flag and the check state emits itemChanged; m_filling, set above, keeps that
        // from reaching the editor.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(TaskColumn, row.checked ? Qt::Checked : Qt::Unchecked);
        item->setTextAlignment(AfterColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (current >= 0 && current < m_lbTask->topLevelItemCount())
        m_lbTask->setCurrentItem(m_lbTask->topLevelItem(current));
    m_filling = false;
}

void TfrmPowerSave::showApplications()
{
    m_lvApps->clear();
    for (const ExemptRow &row : m_editor->exemptRows())
        new QTreeWidgetItem(m_lvApps, {row.name, row.path});
}

QList<int> TfrmPowerSave::selectedApplications() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_lvApps->selectedItems())
        rows << m_lvApps->indexOfTopLevelItem(item);
    // selectedItems follows the order of selection; sorting gives the editor ascending indexes.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace nct
