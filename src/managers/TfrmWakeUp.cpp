/*
 * Builds the Wake-up Manager dialog over a WakeUpManager that keeps its entries in the engine's
 * user store and is given the prompt service and the engine's history. The application field is a
 * ParameterBox fed from that history; Add and Modify pass its text and the raw delay text to the
 * manager and, only when the manager reports success, reload the box's history and read the list
 * again. m_rows holds the rows in list order and each item keeps its index into m_rows under
 * kRowRole; showRows() rebuilds all items and showRow() refreshes one. A double click copies a row
 * into the two fields, ready for Modify.
 */
#include "managers/TfrmWakeUp.h"

#include "core/Engine.h"
#include "main/DialogButton.h"
#include "main/HelpTopic.h"
#include "main/ParameterBox.h"
#include "managers/ProgramIcon.h"
#include "managers/StartupThread.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace nct {

namespace {

constexpr int kHelpTopic = 1013;
constexpr int kRowRole = Qt::UserRole;   // the row's place in m_rows

} // namespace

// The prompt pointer is handed over as the engine holds it, and may be null.
TfrmWakeUp::TfrmWakeUp(Engine &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine),
      m_manager(engine.userStore(), engine.log(), engine.services().prompt, &engine.history())
{
    setObjectName(QStringLiteral("frmWakeUp"));
    const LanguageTexts &texts = engine.texts();
    setWindowTitle(texts.text(slot::WakeUpManager));

    m_efApp = new gui::ParameterBox(engine.history(), this);
    m_efApp->setObjectName(QStringLiteral("efApp"));
    m_efApp->setToolTip(texts.text(slot::ApplicationWord));
    m_efApp->setMenuCaptions(texts.text(slot::Remove), texts.text(slot::Clear));
    // The application field starts empty.
    m_efApp->setEditText(QString());
    // Text that is no number is taken as 0 seconds, so the field takes any text.
    m_efDelay = new QLineEdit(this);
    m_efDelay->setObjectName(QStringLiteral("efDelay"));
    m_efDelay->setToolTip(texts.text(slot::Seconds));
    // Ten characters, the number of digits of the largest int.
    m_efDelay->setMaxLength(10);
    m_efDelay->setAlignment(Qt::AlignRight);
    m_efDelay->setMaximumWidth(90);
    QPushButton *browse = gui::button(QStringLiteral("btnBrowse"), texts.text(slot::Browse), this);
    QPushButton *add = gui::button(QStringLiteral("btnAdd"), texts.text(slot::Add), this);
    QPushButton *modify = gui::button(QStringLiteral("btnModify"), texts.text(slot::Modify), this);
    QPushButton *remove = gui::button(QStringLiteral("btnRemove"), texts.text(slot::Remove), this);

    auto *gbApp = new QGroupBox(texts.text(slot::Applications), this);
    gbApp->setObjectName(QStringLiteral("gbApp"));
    m_lvApp = new QTreeWidget(gbApp);
    m_lvApp->setObjectName(QStringLiteral("lvApp"));
    m_lvApp->setColumnCount(2);
    m_lvApp->setHeaderLabels({texts.text(slot::Name), texts.text(slot::Delay)});
    m_lvApp->headerItem()->setTextAlignment(WakeUpManager::DelayColumn, Qt::AlignRight | Qt::AlignVCenter);
    m_lvApp->setRootIsDecorated(false);
    m_lvApp->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvApp->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvApp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvApp->setIconSize(QSize(16, 16));
    m_lvApp->header()->setSectionsClickable(true);
    m_lvApp->header()->setStretchLastSection(false);
    // The name column takes the spare width; with the last section not stretched, the delay column
    // keeps its own width.
    m_lvApp->header()->setSectionResizeMode(WakeUpManager::NameColumn, QHeaderView::Stretch);
    m_lvApp->setContextMenuPolicy(Qt::CustomContextMenu);

    m_popApp = new QMenu(this);
    m_popApp->setObjectName(QStringLiteral("popApp"));
    m_miAppRun = m_popApp->addAction(texts.text(slot::Run), this, &TfrmWakeUp::miAppRunClick);
    m_miAppRun->setObjectName(QStringLiteral("miAppRun"));
    m_miAppRun->setToolTip(texts.text(slot::Run));
    m_miAppRemove = m_popApp->addAction(texts.text(slot::Remove), this, &TfrmWakeUp::btnRemoveClick);
    m_miAppRemove->setObjectName(QStringLiteral("miAppRemove"));
    m_miAppRemove->setToolTip(texts.text(slot::Remove));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(texts.text(slot::ApplicationWord), this), 0, 0);
    fields->addWidget(m_efApp, 0, 1);
    fields->addWidget(browse, 0, 2);
    fields->addWidget(new QLabel(texts.text(slot::Delay), this), 1, 0);
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(m_efDelay);
    delayRow->addWidget(new QLabel(texts.text(slot::Seconds), this));
    delayRow->addStretch();
    delayRow->addWidget(add);
    delayRow->addWidget(modify);
    delayRow->addWidget(remove);
    // The delay row spans the field and Browse columns.
    fields->addLayout(delayRow, 1, 1, 1, 2);
    auto *inGroup = new QGridLayout(gbApp);
    inGroup->addLayout(fields, 0, 0);
    inGroup->addWidget(m_lvApp, 1, 0);
    auto *layout = new QGridLayout(this);
    layout->addWidget(gbApp, 0, 0);
    resize(520, 360);

    connect(add, &QPushButton::clicked, this, &TfrmWakeUp::btnAddClick);
    connect(modify, &QPushButton::clicked, this, &TfrmWakeUp::btnModifyClick);
    connect(remove, &QPushButton::clicked, this, &TfrmWakeUp::btnRemoveClick);
    connect(browse, &QPushButton::clicked, this, &TfrmWakeUp::btnBrowseClick);
    connect(m_lvApp, &QTreeWidget::itemChanged, this, &TfrmWakeUp::lvAppChange);
    connect(m_lvApp, &QTreeWidget::itemDoubleClicked, this, &TfrmWakeUp::lvAppDblClick);
    connect(m_lvApp, &QTreeWidget::itemSelectionChanged, this, &TfrmWakeUp::lvAppSelectionChange);
    connect(m_lvApp->header(), &QHeaderView::sectionClicked, this, &TfrmWakeUp::lvAppColumnClick);
    connect(m_lvApp, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popApp->popup(m_lvApp->viewport()->mapToGlobal(pos)); });
    gui::addHelpKey(this, engine, kHelpTopic);
    fillList();
}

void TfrmWakeUp::fillList()
{
    // Replacing m_rows invalidates the indices kept in the items, so showRows() must follow at
    // once.
    m_rows = m_manager.rows();
    showRows();
}

void TfrmWakeUp::showRows()
{
    // Keeps setCheckState() in showRow() from raising itemChanged while the list is filled.
    const QSignalBlocker blocker(m_lvApp);
    m_lvApp->clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *item = new QTreeWidgetItem(m_lvApp);
        item->setData(WakeUpManager::NameColumn, kRowRole, i);
        // The icon comes from the command line alone.
        item->setIcon(WakeUpManager::NameColumn, gui::programIcon(m_rows[i].commandLine));
        item->setTextAlignment(WakeUpManager::DelayColumn, Qt::AlignRight | Qt::AlignVCenter);
        showRow(item, m_rows[i]);
    }
    // Called by hand because the blocked signals never announced the cleared selection, so the
    // menu items and tooltip are brought up to date.
    lvAppSelectionChange();
}

void TfrmWakeUp::showRow(QTreeWidgetItem *item, const WakeUpRow &row)
{
    // Blocks itemChanged when showRow() runs alone after setChecked(), so lvAppChange() is not
    // entered again.
    const QSignalBlocker blocker(m_lvApp);
    // The name column shows the command line itself.
    item->setText(WakeUpManager::NameColumn, row.commandLine);
    item->setText(WakeUpManager::DelayColumn, row.delay > 0 ? QString::number(row.delay) : QString());
    item->setCheckState(WakeUpManager::NameColumn, row.checked ? Qt::Checked : Qt::Unchecked);
}

QList<int> TfrmWakeUp::selectedRows() const
{
    QList<int> rows;
    // Walks the items in list order, so the indices come in list order.
    for (int i = 0; i < m_lvApp->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_lvApp->topLevelItem(i);
        if (item->isSelected())
            rows << item->data(WakeUpManager::NameColumn, kRowRole).toInt();
    }
    return rows;
}

void TfrmWakeUp::btnAddClick()
{
    // When add() fails, the field's history and the list are left as they are.
    if (!m_manager.add(m_efApp->currentText(), m_efDelay->text()))
        return;
    m_efApp->reloadHistory();
    fillList();
}

// The list is read again afterwards: rows that became one entry show as one row.
void TfrmWakeUp::btnModifyClick()
{
    const QList<int> selected = selectedRows();
    QList<WakeUpRow> rows;
    for (int i : selected)
        rows << m_rows[i];
    // When modify() fails, the fields, history and list are left as they are.
    if (!m_manager.modify(rows, m_efApp->currentText(), m_efDelay->text()))
        return;
    m_efApp->reloadHistory();
    fillList();
}

void TfrmWakeUp::btnRemoveClick()
{
    const QList<int> selected = selectedRows();
    platform::UserPrompt *prompt = m_engine.services().prompt;
    // With nothing selected, no prompt service, or a declined prompt, nothing is removed.
    if (selected.isEmpty() || !prompt
        || !prompt->confirm(m_engine.texts().text(slot::WakeUpManager), m_engine.texts().text(slot::AskRemove)))
        return;
    QList<WakeUpRow> rows;
    for (int i : selected)
        rows << m_rows[i];
    m_manager.remove(rows);
    fillList();
}

void TfrmWakeUp::btnBrowseClick()
{
    const QString current = m_efApp->currentText().trimmed();
    // The browser opens in the folder of the current text, resolved to an absolute path, or in the
    // default folder when the text is empty.
    const QString chosen = QFileDialog::getOpenFileName(
        this, m_engine.texts().text(slot::Browse), current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
        QStringLiteral("All files (*)"));
    // A cancelled browser leaves the field unchanged.
    if (!chosen.isEmpty())
        m_efApp->setEditText(chosen);
}

void TfrmWakeUp::miAppRunClick()
{
    // Each selected row's command line is started at once, without its delay, and logged by
    // launchNow().
    for (int i : selectedRows())
        TStartupThread::launchNow(m_engine.platform().launcher(), m_engine.log(), m_rows[i].commandLine);
}

void TfrmWakeUp::lvAppChange(QTreeWidgetItem *item, int column)
{
    if (!item || column != WakeUpManager::NameColumn)
        return;
    // A reference into m_rows, so what setChecked() writes to the row is kept.
    WakeUpRow &row = m_rows[item->data(WakeUpManager::NameColumn, kRowRole).toInt()];
    const bool checked = item->checkState(WakeUpManager::NameColumn) == Qt::Checked;
    // An itemChanged without a change of mark is ignored.
    if (checked == row.checked)
        return;
    m_manager.setChecked(row, checked);
    // The mark is shown from the row, so a change the manager did not take is put back.
    showRow(item, row);
}

void TfrmWakeUp::lvAppDblClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const WakeUpRow &row = m_rows[item->data(WakeUpManager::NameColumn, kRowRole).toInt()];
    m_efApp->setEditText(row.commandLine);
    // The delay is written even when it is 0, although the list shows 0 as an empty cell.
    m_efDelay->setText(QString::number(row.delay));
}

void TfrmWakeUp::lvAppColumnClick(int column)
{
    QList<WakeUpRow> ordered;
    for (int i = 0; i < m_lvApp->topLevelItemCount(); ++i)
        ordered << m_rows[m_lvApp->topLevelItem(i)->data(WakeUpManager::NameColumn, kRowRole).toInt()];
    // sortRows() orders the copies; showRows() then writes new indices into the items.
    WakeUpManager::sortRows(ordered, column);
    m_rows = ordered;
    showRows();
}

void TfrmWakeUp::lvAppSelectionChange()
{
    // Run and Remove are offered only while at least one row is selected.
    const bool any = !selectedRows().isEmpty();
    m_miAppRun->setEnabled(any);
    m_miAppRemove->setEnabled(any);
    QTreeWidgetItem *current = m_lvApp->currentItem();
    // With no selected current item, the tooltip is cleared.
    m_lvApp->setToolTip(current && current->isSelected()
                            ? m_rows[current->data(WakeUpManager::NameColumn, kRowRole).toInt()].commandLine
                            : QString());
}

} // namespace nct
