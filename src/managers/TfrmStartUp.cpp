/*
 * Builds the Start-up Manager dialog over a StartupManager that works on the engine's user store
 * and a machine store this dialog opens itself. m_rows holds the StartupRow values in list order,
 * and each tree item keeps its index into m_rows under kRowRole, so every handler maps items back
 * to rows; showRows() rebuilds all items from m_rows, and showRow() refreshes one item's texts and
 * check mark. Add and Remove read all entries again with fillList(); Set Delay and check marks
 * update the affected rows in place; a header click reorders m_rows without reading. Signals are
 * blocked while items are filled, so itemChanged reaches lvAppChange() only for the person's
 * clicks.
 */
#include "managers/TfrmStartUp.h"

#include "core/Engine.h"
#include "main/DialogButton.h"
#include "main/HelpTopic.h"
#include "managers/ProgramIcon.h"
#include "managers/StartupThread.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace nct {

namespace {

constexpr int kHelpTopic = 1008;
constexpr int kRowRole = Qt::UserRole;   // the row's place in m_rows

} // namespace

// m_machineStore is declared before m_manager, so it is built first and the manager's reference to
// it is valid from the start.
TfrmStartUp::TfrmStartUp(Engine &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine),
      m_machineStore(engine.folders().machineStore, QStringLiteral("HKEY_LOCAL_MACHINE")),
      m_manager(engine.platform(), engine.userStore(), m_machineStore, engine.log())
{
    setObjectName(QStringLiteral("frmStartUp"));
    const LanguageTexts &texts = engine.texts();
    setWindowTitle(texts.text(slot::StartUpManager));

    auto *gbApp = new QGroupBox(texts.text(slot::Applications), this);
    gbApp->setObjectName(QStringLiteral("gbApp"));
    m_lvApp = new QTreeWidget(gbApp);
    m_lvApp->setObjectName(QStringLiteral("lvApp"));
    m_lvApp->setColumnCount(4);
    m_lvApp->setHeaderLabels({texts.text(slot::Name), texts.text(slot::Path), texts.text(slot::Ready),
                              texts.text(slot::Delay)});
    // Right-aligns the delay header to match the right-aligned numbers in that column.
    m_lvApp->headerItem()->setTextAlignment(StartupManager::DelayColumn, Qt::AlignRight | Qt::AlignVCenter);
    m_lvApp->setRootIsDecorated(false);
    m_lvApp->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvApp->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Nothing is edited in place; only check marks change through the list.
    m_lvApp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvApp->setIconSize(QSize(16, 16));
    m_lvApp->header()->setSectionsClickable(true);
    m_lvApp->header()->setStretchLastSection(false);
    m_lvApp->setColumnWidth(StartupManager::NameColumn, 150);
    m_lvApp->setColumnWidth(StartupManager::PathColumn, 260);
    m_lvApp->setContextMenuPolicy(Qt::CustomContextMenu);

    m_popApp = new QMenu(this);
    m_popApp->setObjectName(QStringLiteral("popApp"));
    m_miAppRun = m_popApp->addAction(texts.text(slot::Run), this, &TfrmStartUp::miAppRunClick);
    m_miAppRun->setObjectName(QStringLiteral("miAppRun"));
    m_miAppRun->setToolTip(texts.text(slot::Run));
    m_miAppRemove = m_popApp->addAction(texts.text(slot::Remove), this, &TfrmStartUp::btnRemoveClick);
    m_miAppRemove->setObjectName(QStringLiteral("miAppRemove"));
    m_miAppRemove->setToolTip(texts.text(slot::Remove));

    QPushButton *add = gui::button(QStringLiteral("btnAdd"), texts.text(slot::Add), this);
    QPushButton *remove = gui::button(QStringLiteral("btnRemove"), texts.text(slot::Remove), this);
    QPushButton *refresh = gui::button(QStringLiteral("btnRefresh"), texts.text(slot::Refresh), this);
    QPushButton *setDelay = gui::button(QStringLiteral("btnSetDelay"), texts.text(slot::SetDelay), this);
    m_efDelay = new QLineEdit(QStringLiteral("0"), this);
    m_efDelay->setObjectName(QStringLiteral("efDelay"));
    m_efDelay->setToolTip(texts.text(slot::Seconds));
    // The validator accepts an empty field while typing, which is why Set Delay turns empty text
    // into 0.
    m_efDelay->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), m_efDelay));
    m_efDelay->setAlignment(Qt::AlignRight);
    m_efDelay->setMaximumWidth(90);

    auto *inGroup = new QGridLayout(gbApp);
    inGroup->addWidget(m_lvApp, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(refresh);
    buttons->addStretch();
    buttons->addWidget(m_efDelay);
    buttons->addWidget(setDelay);
    auto *layout = new QGridLayout(this);
    layout->addWidget(gbApp, 0, 0);
    layout->addLayout(buttons, 1, 0);
    resize(640, 400);

    connect(add, &QPushButton::clicked, this, &TfrmStartUp::btnAddClick);
    connect(remove, &QPushButton::clicked, this, &TfrmStartUp::btnRemoveClick);
    connect(refresh, &QPushButton::clicked, this, &TfrmStartUp::fillList);
    connect(setDelay, &QPushButton::clicked, this, &TfrmStartUp::btnSetDelayClick);
    connect(m_lvApp, &QTreeWidget::itemChanged, this, &TfrmStartUp::lvAppChange);
    connect(m_lvApp, &QTreeWidget::itemSelectionChanged, this, &TfrmStartUp::lvAppSelectionChange);
    connect(m_lvApp->header(), &QHeaderView::sectionClicked, this, &TfrmStartUp::lvAppColumnClick);
    // The menu always opens; whether its actions are enabled was already set by
    // lvAppSelectionChange().
    connect(m_lvApp, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popApp->popup(m_lvApp->viewport()->mapToGlobal(pos)); });
    gui::addHelpKey(this, engine, kHelpTopic);
    fillList();
}

// Reads both kinds of entry afresh (creation and Refresh).
void TfrmStartUp::fillList()
{
    // Replacing m_rows invalidates the indices kept in the items, so showRows() must follow at
    // once.
    m_rows = m_manager.rows();
    showRows();
}

void TfrmStartUp::showRows()
{
    // Without this blocker, setCheckState() in showRow() would raise itemChanged for each new
    // item.
    const QSignalBlocker blocker(m_lvApp);
    m_lvApp->clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *item = new QTreeWidgetItem(m_lvApp);
        item->setData(StartupManager::NameColumn, kRowRole, i);
        item->setIcon(StartupManager::NameColumn, gui::programIcon(m_rows[i].commandLine, m_rows[i].icon));
        item->setTextAlignment(StartupManager::DelayColumn, Qt::AlignRight | Qt::AlignVCenter);
        // All users' rows that the version rule keeps as they are: grey, and their check
        // mark cannot be changed (Remove and Run still take them).
        if (!m_manager.changeable(m_rows[i].scope)) {
            // Without the checkable flag, a click cannot change the mark; showRow() still sets its
            // state.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            for (int c = 0; c < m_lvApp->columnCount(); ++c)
                item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
        }
        showRow(item, m_rows[i]);
    }
    // Called by hand because the blocked signals never announced the cleared selection, so the
    // menu items and tooltip are brought up to date.
    lvAppSelectionChange();
}

void TfrmStartUp::showRow(QTreeWidgetItem *item, const StartupRow &row)
{
    // Blocks itemChanged when showRow() runs on its own, so re-showing the mark after setChecked()
    // does not call lvAppChange() again.
    const QSignalBlocker blocker(m_lvApp);
    const LanguageTexts &texts = m_engine.texts();
    item->setText(StartupManager::NameColumn, row.name);
    item->setText(StartupManager::PathColumn, row.commandLine);
    item->setText(StartupManager::ScopeColumn,
                  texts.text(row.scope == StartupScope::AllUsers ? slot::AllUsers : slot::CurrentUser));
    // A delay of 0 leaves the cell empty.
    item->setText(StartupManager::DelayColumn, row.delay > 0 ? QString::number(row.delay) : QString());
    item->setCheckState(StartupManager::NameColumn, row.checked ? Qt::Checked : Qt::Unchecked);
}

QList<int> TfrmStartUp::selectedRows() const
{
    QList<int> rows;
    // Walks the items in list order rather than using selectedItems(), which follows the order of
    // selection.
    for (int i = 0; i < m_lvApp->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_lvApp->topLevelItem(i);
        if (item->isSelected())
            rows << item->data(StartupManager::NameColumn, kRowRole).toInt();
    }
    return rows;
}

void TfrmStartUp::btnAddClick()
{
    QFileDialog dialog(this, m_engine.texts().text(slot::Add));
    dialog.setObjectName(QStringLiteral("dlgAdd"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("All files (*)")});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A cancelled dialog or an empty selection adds nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The list is read again whatever add() returns.
    m_manager.add(dialog.selectedFiles().constFirst());
    fillList();
}

void TfrmStartUp::btnRemoveClick()
{
    const QList<int> selected = selectedRows();
    platform::UserPrompt *prompt = m_engine.services().prompt;
    // Without a prompt service, Remove does nothing.
    if (selected.isEmpty() || !prompt
        || !prompt->confirm(m_engine.texts().text(slot::StartUpManager), m_engine.texts().text(slot::AskRemove)))
        return;
    QList<StartupRow> rows;
    for (int i : selected)
        rows << m_rows[i];
    m_manager.remove(rows);
    fillList();
}

void TfrmStartUp::btnSetDelayClick()
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    // Empty text becomes 0, both for setDelay() and in the field itself.
    if (m_efDelay->text().trimmed().isEmpty())
        m_efDelay->setText(QStringLiteral("0"));
    QList<StartupRow> rows;
    for (int i : selected)
        rows << m_rows[i];
    m_manager.setDelay(rows, m_efDelay->text().trimmed().toInt());
    // The changed rows are copied back by position, so setDelay() must keep the list's length and
    // order.
    for (int k = 0; k < selected.size(); ++k)
        m_rows[selected[k]] = rows[k];
    // Every item is redrawn from m_rows, not only the selected ones.
    for (int i = 0; i < m_lvApp->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_lvApp->topLevelItem(i);
        showRow(item, m_rows[item->data(StartupManager::NameColumn, kRowRole).toInt()]);
    }
}

void TfrmStartUp::miAppRunClick()
{
    // Each selected row's command line is started at once, without its delay, and logged by
    // launchNow().
    for (int i : selectedRows())
        TStartupThread::launchNow(m_engine.platform().launcher(), m_engine.log(), m_rows[i].commandLine);
}

// The person changed a check mark: the entry moves as the rules say, and the row shows
// the outcome (the program's own entry is checked again).
void TfrmStartUp::lvAppChange(QTreeWidgetItem *item, int column)
{
    if (!item || column != StartupManager::NameColumn)
        return;
    // A reference into m_rows, so what setChecked() writes to the row is kept.
    StartupRow &row = m_rows[item->data(StartupManager::NameColumn, kRowRole).toInt()];
    const bool checked = item->checkState(StartupManager::NameColumn) == Qt::Checked;
    // An itemChanged without a change of mark, such as a change of text, is ignored.
    if (checked == row.checked)
        return;
    m_manager.setChecked(row, checked);
    // showRow() sets the mark from the row, which puts back the own entry's mark and any change
    // the manager refused.
    showRow(item, row);
}

// Ascending by the clicked column; the rows are ordered, not read again.
void TfrmStartUp::lvAppColumnClick(int column)
{
    QList<StartupRow> ordered;
    for (int i = 0; i < m_lvApp->topLevelItemCount(); ++i)
        ordered << m_rows[m_lvApp->topLevelItem(i)->data(StartupManager::NameColumn, kRowRole).toInt()];
    // sortRows() orders the copies; showRows() then writes new indices into the items.
    StartupManager::sortRows(ordered, column);
    m_rows = ordered;
    showRows();
}

void TfrmStartUp::lvAppSelectionChange()
{
    const QList<int> selected = selectedRows();
    m_miAppRun->setEnabled(!selected.isEmpty());
    m_miAppRemove->setEnabled(!selected.isEmpty());
    QTreeWidgetItem *current = m_lvApp->currentItem();
    // With no selected current item, the tooltip is cleared.
    m_lvApp->setToolTip(current && current->isSelected()
                            ? m_rows[current->data(StartupManager::NameColumn, kRowRole).toInt()].commandLine
                            : QString());
}

} // namespace nct
