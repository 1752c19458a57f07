/*
 * Builds the custom task dialog: three edit fields, a browse button, add, modify and remove
 * buttons, and a three-column list, all backed by CustomTaskEditor. Each button hands the field
 * texts or the selected row indexes to the editor, and when the editor accepts, the list is
 * rebuilt from its rows and the fields are emptied. A double-click copies a row back into the
 * fields. Unsaved rows are written in done() or in the destructor, and the editor's
 * kindListChanged goes on as this dialog's own signal.
 */
#include "control/TfrmCustomEvents.h"

#include "control/CustomTaskEditor.h"
#include "core/Engine.h"
#include "main/DialogButton.h"
#include "main/Pictures.h"
#include "settings/LanguageSlots.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace nct {

namespace {

// The hint is the same text as the field's label, so a field explains itself as a tooltip too.
QLineEdit *field(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setToolTip(hint);
    e->setMaxLength(255);   // the stored record's capacity
    return e;
}

} // namespace

TfrmCustomEvents::TfrmCustomEvents(Engine &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_editor(new CustomTaskEditor(engine, this))
{
    setObjectName(QStringLiteral("frmCustomEvents"));
    const LanguageTexts &texts = engine.texts();
    const QString name = texts.text(slot::Name);
    // Unlike the other captions this one is not taken from the language texts; it serves as label,
    // tooltip and column heading.
    const QString dll = QStringLiteral("DLL");
    const QString method = texts.text(slot::Method);
    setWindowTitle(texts.text(slot::CustomTasks));

    m_efName = field(QStringLiteral("efName"), name, this);
    m_efDll = field(QStringLiteral("efDll"), dll, this);
    m_efMethod = field(QStringLiteral("efMethod"), method, this);
    QPushButton *browse = gui::button(QStringLiteral("btnBrowse"), texts.text(slot::Browse), this);
    QPushButton *add = gui::button(QStringLiteral("btnAdd"), texts.text(slot::Add), this);
    QPushButton *modify = gui::button(QStringLiteral("btnModify"), texts.text(slot::Modify), this);
    QPushButton *remove = gui::button(QStringLiteral("btnRemove"), texts.text(slot::Remove), this);

    m_lvTask = new QTreeWidget(this);
    m_lvTask->setObjectName(QStringLiteral("lvTask"));
    // Columns 0, 1 and 2 hold name, library and method; showRows and lvTaskDblClick both rely on
    // this order.
    m_lvTask->setColumnCount(3);
    m_lvTask->setHeaderLabels({name, dll, method});
    m_lvTask->setRootIsDecorated(false);
    // Several rows can be selected for removal; modify takes only the topmost selected row.
    m_lvTask->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvTask->setIconSize(QSize(16, 16));
    m_lvTask->header()->setStretchLastSection(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(name, this), 0, 0);
    fields->addWidget(m_efName, 0, 1, 1, 2);
    fields->addWidget(new QLabel(dll, this), 1, 0);
    fields->addWidget(m_efDll, 1, 1);
    fields->addWidget(browse, 1, 2);
    fields->addWidget(new QLabel(method, this), 2, 0);
    fields->addWidget(m_efMethod, 2, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(modify);
    buttons->addWidget(remove);
    auto *layout = new QGridLayout(this);
    layout->addLayout(fields, 0, 0);
    layout->addLayout(buttons, 1, 0);
    layout->addWidget(m_lvTask, 2, 0);
    resize(520, 360);

    connect(add, &QPushButton::clicked, this, &TfrmCustomEvents::btnAddClick);
    connect(modify, &QPushButton::clicked, this, &TfrmCustomEvents::btnModifyClick);
    connect(remove, &QPushButton::clicked, this, &TfrmCustomEvents::btnRemoveClick);
    connect(browse, &QPushButton::clicked, this, &TfrmCustomEvents::btnBrowseClick);
    connect(m_lvTask, &QTreeWidget::itemDoubleClicked, this, &TfrmCustomEvents::lvTaskDblClick);
    // A signal connected to a signal: each change the editor reports is sent on unchanged.
    connect(m_editor, &CustomTaskEditor::kindListChanged, this, &TfrmCustomEvents::kindListChanged);
    // The list is filled once here; after that it is rebuilt only when the editor accepts a
    // change.
    showRows();
}

// Closed without done() (its owner went first): the rows are still written.
TfrmCustomEvents::~TfrmCustomEvents()
{
    if (!m_editor->isSaved())
        m_editor->save();
}

void TfrmCustomEvents::done(int result)
{
    // Saving comes before QDialog::done(), so the rows are written before the dialog's result is
    // returned; isSaved() keeps the destructor from writing them a second time.
    if (!m_editor->isSaved())
        m_editor->save();
    QDialog::done(result);
}

void TfrmCustomEvents::btnAddClick()
{
    // On refusal the list and the fields stay as they are, so the entered text can be corrected.
    if (m_editor->add({m_efName->text(), m_efDll->text(), m_efMethod->text()})) {
        showRows();
        clearFields();
    }
}

void TfrmCustomEvents::btnModifyClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // selectedRows() is sorted, so first() is the topmost selected row.
    if (m_editor->modify(rows.first(), {m_efName->text(), m_efDll->text(), m_efMethod->text()})) {
        showRows();
        clearFields();
    }
}

void TfrmCustomEvents::btnRemoveClick()
{
    if (m_editor->remove(selectedRows()))
        showRows();
}

void TfrmCustomEvents::btnBrowseClick()
{
    const QString chosen = QFileDialog::getOpenFileName(
        this, m_engine.texts().text(slot::Browse), QFileInfo(m_efDll->text()).absolutePath(),
        QStringLiteral("Shared libraries (*.so*);;All files (*)"));
    // A cancelled file dialog returns an empty string, which leaves the field unchanged.
    if (!chosen.isEmpty())
        m_efDll->setText(chosen);
}

void TfrmCustomEvents::lvTaskDblClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_efName->setText(item->text(0));
    m_efDll->setText(item->text(1));
    m_efMethod->setText(item->text(2));
}

void TfrmCustomEvents::showRows()
{
    // Rebuilt from scratch, so each item's position matches its index in the editor's rows, which
    // selectedRows() depends on.
    m_lvTask->clear();
    const QIcon icon = gui::Pictures::icon(gui::Pictures::kCustomTaskImage);
    for (const TCustomTaskRequest &row : m_editor->rows()) {
        auto *item = new QTreeWidgetItem(m_lvTask, {row.name, row.dll, row.method});
        item->setIcon(0, icon);
    }
}

void TfrmCustomEvents::clearFields()
{
    m_efName->clear();
    m_efDll->clear();
    m_efMethod->clear();
}

QList<int> TfrmCustomEvents::selectedRows() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_lvTask->selectedItems())
        rows << m_lvTask->indexOfTopLevelItem(item);
    // Selection order follows the clicks; sorting gives modify the topmost row and gives remove
    // its indexes in ascending order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace nct
