/*
 * Builds the Application Manager window and hands each button, menu and header action to the
 * ApplicationManager it owns, then rebuilds the whole tree from the manager's rows() with
 * showRows(). Rows are named to the manager by their top-level index, so the tree's order must
 * match rows() at all times; every call that can change the manager's list is followed by
 * showRows(). The manager is given a callback that calls engine.endProgram(false).
 */
#include "managers/TfrmAppMan.h"

#include "core/Engine.h"
#include "core/EntryFormRules.h"
#include "main/DialogButton.h"
#include "main/DialogColor.h"
#include "main/HelpTopic.h"
#include "managers/ApplicationManager.h"
#include "managers/ProgramIcon.h"
#include "settings/LanguageSlots.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace nct {

namespace {

constexpr int kHelpTopic = 1009;

} // namespace

// The callback captures the engine by reference, so the engine must outlive the manager.
TfrmAppMan::TfrmAppMan(Engine &engine, QWidget *parent)
    : QDialog(parent),
      m_engine(engine),
      m_manager(std::make_unique<ApplicationManager>(engine.platform(), engine.log(),
                                                     [&engine] { engine.endProgram(false); }))
{
    setObjectName(QStringLiteral("TfrmAppMan"));
    const LanguageTexts &texts = engine.texts();
    setWindowTitle(texts.text(slot::ApplicationManager));
    gui::takeWindowColor(this, parent);   // the main window's colour

    auto *gbApp = new QGroupBox(texts.text(slot::Applications), this);
    gbApp->setObjectName(QStringLiteral("gbApp"));
    m_lvApp = new QTreeWidget(gbApp);
    m_lvApp->setObjectName(QStringLiteral("lvApp"));
    m_lvApp->setColumnCount(3);
    m_lvApp->setHeaderLabels({texts.text(slot::Name), texts.text(slot::Path), QStringLiteral("Handle")});
    m_lvApp->setRootIsDecorated(false);
    m_lvApp->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvApp->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvApp->setIconSize(QSize(16, 16));
    // The handle text stays in each item without being shown.
    m_lvApp->setColumnHidden(HandleColumn, true);   // width 0: there, never shown
    m_lvApp->header()->setSectionsClickable(true);
    m_lvApp->setContextMenuPolicy(Qt::CustomContextMenu);
    m_lvApp->setColumnWidth(NameColumn, 160);

    const QString end = texts.text(slot::End);
    QPushButton *add = gui::button(QStringLiteral("btnAdd"), texts.text(slot::Run), this);
    QPushButton *remove = gui::button(QStringLiteral("btnRemove"), end, this);
    QPushButton *refresh = gui::button(QStringLiteral("btnRefresh"), texts.text(slot::Refresh), this);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("popApp"));
    m_miEnd = m_popup->addAction(end);
    m_miEnd->setObjectName(QStringLiteral("miEnd"));
    // End starts off; a selection change or opening the menu with rows selected turns it on.
    m_miEnd->setEnabled(false);

    auto *group = new QVBoxLayout(gbApp);
    group->addWidget(m_lvApp);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbApp);
    layout->addLayout(buttons);
    resize(480, 360);

    connect(add, &QPushButton::clicked, this, &TfrmAppMan::btnAddClick);
    connect(remove, &QPushButton::clicked, this, &TfrmAppMan::btnRemoveClick);
    connect(refresh, &QPushButton::clicked, this, &TfrmAppMan::btnRefreshClick);
    connect(m_miEnd, &QAction::triggered, this, &TfrmAppMan::btnRemoveClick);
    connect(m_lvApp->header(), &QHeaderView::sectionClicked, this, &TfrmAppMan::lvAppColumnClick);
    connect(m_lvApp, &QWidget::customContextMenuRequested, this, &TfrmAppMan::lvAppContextMenu);
    connect(m_lvApp, &QTreeWidget::itemSelectionChanged, this, &TfrmAppMan::lvAppSelectionChanged);
    gui::addHelpKey(this, engine, kHelpTopic);

    // The manager must be refreshed before the first showRows(), or the list starts empty.
    m_manager->refresh();
    showRows();
}

TfrmAppMan::~TfrmAppMan() = default;

void TfrmAppMan::btnAddClick()
{
    const QString file = QFileDialog::getOpenFileName(this, m_engine.texts().text(slot::Run), QString(),
                                                      browseFilter(BrowseDialog::Application));
    // A cancelled dialog returns an empty name, and nothing is run.
    if (file.isEmpty())
        return;
    m_manager->run(file);
    showRows();
}

// The buttons stay off while End pauses: events run meanwhile, a second End must wait.
void TfrmAppMan::btnRemoveClick()
{
    const QList<int> rows = selectedRows();
    // With nothing selected, or while an earlier End is still working, the click does nothing.
    if (rows.isEmpty() || m_manager->busy())
        return;
    // Collects every button in the dialog, including those inside layouts, so that Run, End and
    // Refresh all stay off during end().
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        b->setEnabled(false);
    // The menu item stays off afterwards too; showRows() leaves it off until the selection
    // changes.
    m_miEnd->setEnabled(false);
    m_manager->end(rows);
    for (QPushButton *b : buttons)
        b->setEnabled(true);
    showRows();
}

void TfrmAppMan::btnRefreshClick()
{
    m_manager->refresh();
    showRows();
}

void TfrmAppMan::lvAppColumnClick(int column)
{
    // Only the name and path columns sort; clicks on any other column are ignored.
    if (column != NameColumn && column != PathColumn)
        return;
    m_manager->sort(column);
    showRows();
}

void TfrmAppMan::lvAppContextMenu(const QPoint &position)
{
    // The item's state follows the selection at the moment the menu opens.
    m_miEnd->setEnabled(!m_lvApp->selectedItems().isEmpty());
    m_popup->popup(m_lvApp->viewport()->mapToGlobal(position));
}

void TfrmAppMan::lvAppSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = m_lvApp->selectedItems();
    m_miEnd->setEnabled(!selected.isEmpty());
    QTreeWidgetItem *current = m_lvApp->currentItem();
    // The tooltip shows the current row's path; when the current item is not selected, the
    // previous tooltip stays.
    if (current && current->isSelected())
        m_lvApp->setToolTip(current->text(PathColumn));
}

void TfrmAppMan::showRows()
{
    m_lvApp->clear();
    for (const AppRow &row : m_manager->rows()) {
        // The handle is kept as decimal text in the hidden column.
        auto *item = new QTreeWidgetItem(m_lvApp, {row.name, row.path, QString::number(row.handle)});
        item->setIcon(NameColumn, gui::programIcon(row.path));
    }
    m_miEnd->setEnabled(false);
}

QList<int> TfrmAppMan::selectedRows() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_lvApp->selectedItems())
        rows << m_lvApp->indexOfTopLevelItem(item);
    // selectedItems() returns items in the order they were selected, so the indices are sorted
    // ascending before they reach the manager.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace nct
