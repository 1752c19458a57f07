/*
 * A dialog for editing the remote client list and the client groups, and for asking which clients
 * are switched on. Edits to the list go through a RemoteListEditor built for clients, while
 * groups, the power queries and the stored lists go through RemoteControl. When "Remote" is on and
 * the protocol setting is 1, a timer asks every client for its power state, and each notice that
 * comes back updates or adds a row. Closing through done(), or destroying the dialog first, stops
 * the timer, saves the clients and prunes the groups against them, once.
 */
#include "remote/TfrmClients.h"

#include "core/Engine.h"
#include "main/DialogButton.h"
#include "remote/ComputerListView.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteListEditor.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/IpText.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nct {

namespace {

// Texts of the dialog that have no name among the common slots.
constexpr int kMembers = 182;
constexpr int kSelectAll = 211;
constexpr int kCheckPowerState = 212;
constexpr int kIpAddress = 214;
constexpr int kMacAddress = 215;
constexpr int kWakeOnLanWan = 219;
constexpr int kFind = 220;
constexpr int kCopyIp = 223;
constexpr int kCopyName = 224;
constexpr int kCopyMac = 225;
constexpr int kTurnOff = slot::FirstTaskKind;        // the kind names "Turn Off" and "Restart"
constexpr int kRestart = slot::FirstTaskKind + 2;

constexpr int kMacFieldLength = 17;   // twelve digits with separators

// Builds a list that allows extended (multi-row) selection, with the given object name and
// tooltip; the parent widget owns it.
QListWidget *listBox(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(objectName);
    l->setToolTip(hint);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

// Collects the texts of the selected items in row order, giving an empty list when nothing is
// selected, which the member buttons treat as nothing to do.
QStringList selectedTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            texts << list->item(i)->text();
    return texts;
}

} // namespace

// Builds the widgets and menu first, then connects them, and only at the end fills the lists,
// sends the first power query and starts the timer.
TfrmClients::TfrmClients(Engine &engine, RemoteControl &remote, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_remote(remote),
      m_editor(std::make_unique<RemoteListEditor>(remote, RemoteListEditor::Which::Clients))
{
    setObjectName(QStringLiteral("TfrmClients"));
    const LanguageTexts &t = engine.texts();
    setWindowTitle(t.text(slot::Clients));

    // The clients.
    m_efClientIP = gui::addressField(QStringLiteral("efClientIP"), t.text(kIpAddress), this);
    m_efClientIpTo = gui::addressField(QStringLiteral("efClientIpTo"), t.text(kIpAddress), this);
    // The name is limited to the item's name length, so it fits one entry of the client list.
    m_efClientName = gui::upperCaseField(QStringLiteral("efClientName"), t.text(slot::Name),
                                         TClientServerItem::kNameLength, this);
    m_efClientMAC = gui::upperCaseField(QStringLiteral("efClientMAC"), t.text(kMacAddress), kMacFieldLength, this);
    QPushButton *add = gui::button(QStringLiteral("btnAdd"), t.text(slot::Add), this);
    QPushButton *modify = gui::button(QStringLiteral("btnModify"), t.text(slot::Modify), this);
    QPushButton *remove = gui::button(QStringLiteral("btnRemove"), t.text(slot::Remove), this);
    m_btnFind = gui::button(QStringLiteral("btnFind"), t.text(kFind), this);
    m_lbClients = new gui::ComputerListView({t.text(kIpAddress), t.text(slot::Name), t.text(kMacAddress)}, this);
    m_lbClients->setObjectName(QStringLiteral("lbClients"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(t.text(kIpAddress), this), 0, 0);
    fields->addWidget(m_efClientIP, 0, 1);
    // The two address fields form a range: start address, then end address.
    fields->addWidget(new QLabel(QStringLiteral("-"), this), 0, 2);
    fields->addWidget(m_efClientIpTo, 0, 3);
    fields->addWidget(new QLabel(t.text(slot::Name), this), 1, 0);
    fields->addWidget(m_efClientName, 1, 1, 1, 3);
    fields->addWidget(new QLabel(t.text(kMacAddress), this), 2, 0);
    fields->addWidget(m_efClientMAC, 2, 1, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {add, modify, remove, m_btnFind})
        buttons->addWidget(b);
    auto *clientsLayout = new QVBoxLayout;
    clientsLayout->addLayout(fields);
    clientsLayout->addLayout(buttons);
    clientsLayout->addWidget(m_lbClients);
    auto *gbClients = new QGroupBox(t.text(slot::Clients), this);
    gbClients->setObjectName(QStringLiteral("gbClients"));
    gbClients->setLayout(clientsLayout);

    // The groups and their members.
    m_efGroup = new QLineEdit(this);
    m_efGroup->setObjectName(QStringLiteral("efGroup"));
    m_efGroup->setToolTip(t.text(slot::Name));
    m_efGroup->setMaxLength(TClientServerItem::kNameLength);
    QPushButton *groupAdd = gui::button(QStringLiteral("btnGroupAdd"), t.text(slot::Add), this);
    QPushButton *groupModify = gui::button(QStringLiteral("btnGroupModify"), t.text(slot::Modify), this);
    QPushButton *groupRemove = gui::button(QStringLiteral("btnGroupRemove"), t.text(slot::Remove), this);
    m_lbGroups = new QListWidget(this);
    m_lbGroups->setObjectName(QStringLiteral("lbGroups"));
    m_lbGroups->setToolTip(t.text(slot::ClientGroups));
    m_lbGroups->setSortingEnabled(true);
    m_lbNonMembers = listBox(QStringLiteral("lbNonMembers"), t.text(slot::Clients), this);
    m_lbMembers = listBox(QStringLiteral("lbMembers"), t.text(kMembers), this);
    QPushButton *addMember = gui::button(QStringLiteral("btnAddMember"), QStringLiteral(">"), this);
    addMember->setToolTip(t.text(slot::Add));
    QPushButton *removeMember = gui::button(QStringLiteral("btnRemoveMember"), QStringLiteral("<"), this);
    removeMember->setToolTip(t.text(slot::Remove));

    auto *groupFields = new QHBoxLayout;
    groupFields->addWidget(m_efGroup, 1);
    groupFields->addWidget(groupAdd);
    groupFields->addWidget(groupModify);
    groupFields->addWidget(groupRemove);
    auto *groupsLayout = new QVBoxLayout;
    groupsLayout->addLayout(groupFields);
    groupsLayout->addWidget(m_lbGroups);
    auto *gbGroups = new QGroupBox(t.text(slot::ClientGroups), this);
    gbGroups->setObjectName(QStringLiteral("gbGroups"));
    gbGroups->setLayout(groupsLayout);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(addMember);
    moves->addWidget(removeMember);
    moves->addStretch();
    auto *members = new QGridLayout;
    members->addWidget(new QLabel(t.text(slot::Clients), this), 0, 0);
    members->addWidget(new QLabel(t.text(kMembers), this), 0, 2);
    members->addWidget(m_lbNonMembers, 1, 0);
    members->addLayout(moves, 1, 1);
    members->addWidget(m_lbMembers, 1, 2);

    auto *layout = new QGridLayout(this);
    // The clients box spans both rows of the left column, with the groups box above the member
    // lists on the right; the columns share the width 3 to 2.
    layout->addWidget(gbClients, 0, 0, 2, 1);
    layout->addWidget(gbGroups, 0, 1);
    layout->addLayout(members, 1, 1);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    resize(820, 520);

    // The pop-up menu of the clients list.
    m_popClients = new QMenu(this);
    m_popClients->setObjectName(QStringLiteral("popClients"));
    connect(gui::menuItem(m_popClients, QStringLiteral("miSelectAll"), t.text(kSelectAll)), &QAction::triggered,
            m_lbClients, &QTreeWidget::selectAll);
    m_popClients->addSeparator();
    connect(gui::menuItem(m_popClients, QStringLiteral("miCheckPowerState"), t.text(kCheckPowerState)),
            &QAction::triggered, this, &TfrmClients::checkPowerStateClick);
    connect(gui::menuItem(m_popClients, QStringLiteral("miWakeOnLan"), t.text(kWakeOnLanWan)), &QAction::triggered,
            this, [this] { m_editor->wakeOnLan(m_lbClients->selectedIps()); });
    connect(gui::menuItem(m_popClients, QStringLiteral("miTurnOff"), t.text(kTurnOff)), &QAction::triggered, this,
            [this] { m_editor->turnOff(m_lbClients->selectedIps()); });
    connect(gui::menuItem(m_popClients, QStringLiteral("miRestart"), t.text(kRestart)), &QAction::triggered, this,
            [this] { m_editor->restart(m_lbClients->selectedIps()); });
    m_popClients->addSeparator();
    connect(gui::menuItem(m_popClients, QStringLiteral("miRemove"), t.text(slot::Remove)), &QAction::triggered, this,
            &TfrmClients::btnRemoveClick);
    connect(gui::menuItem(m_popClients, QStringLiteral("miRemoveAll"), t.text(slot::RemoveAll)), &QAction::triggered,
            this, &TfrmClients::removeAllClick);
    m_popClients->addSeparator();
    // Each entry maps a menu object name to its text slot and the list column whose selected cells
    // are copied.
    const std::pair<const char *, std::pair<int, int>> copies[] = {
        {"miCopyIP", {kCopyIp, gui::ComputerListView::IpColumn}},
        {"miCopyName", {kCopyName, gui::ComputerListView::NameColumn}},
        {"miCopyMAC", {kCopyMac, gui::ComputerListView::MacColumn}},
    };
    for (const auto &[name, what] : copies) {
        // The column is copied into a plain int so each lambda captures its own value.
        const int column = what.second;
        connect(gui::menuItem(m_popClients, QLatin1String(name), t.text(what.first)), &QAction::triggered, this,
                [this, column] { QGuiApplication::clipboard()->setText(m_lbClients->selectedTexts(column)); });
    }
    // The enabled states are worked out again each time the menu opens, because the selection and
    // the settings can change between openings.
    connect(m_popClients, &QMenu::aboutToShow, this, &TfrmClients::popClientsShow);
    // The position arrives in viewport coordinates, so it is mapped from the viewport, not from
    // the list, before the menu pops up.
    connect(m_lbClients, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popClients->popup(m_lbClients->viewport()->mapToGlobal(pos)); });

    // Started at the end of the constructor and stopped in done(), so no query is sent after the
    // dialog has closed.
    m_clientTimer = new QTimer(this);
    m_clientTimer->setObjectName(QStringLiteral("ClientTimer"));
    m_clientTimer->setInterval(kClientTimerMs);
    connect(m_clientTimer, &QTimer::timeout, this, &TfrmClients::clientTimerTimer);

    connect(add, &QPushButton::clicked, this, &TfrmClients::btnAddClick);
    connect(modify, &QPushButton::clicked, this, &TfrmClients::btnModifyClick);
    connect(remove, &QPushButton::clicked, this, &TfrmClients::btnRemoveClick);
    connect(m_btnFind, &QPushButton::clicked, this, &TfrmClients::btnFindClick);
    // Typing a start address copies it into the end field. A single address therefore becomes a
    // range of one unless the end is edited afterwards.
    connect(m_efClientIP, &QLineEdit::textChanged, m_efClientIpTo, &QLineEdit::setText);
    connect(m_lbClients, &QTreeWidget::itemDoubleClicked, this, &TfrmClients::lbClientsDblClick);
    // The active flag goes to the editor first, and the member lists are rebuilt after it.
    connect(m_lbClients, &gui::ComputerListView::activeChanged, this, [this](const QString &ip, bool active) {
        m_editor->setActive(ip, active);
        showMembers();
    });
    connect(groupAdd, &QPushButton::clicked, this, &TfrmClients::btnGroupAddClick);
    connect(groupModify, &QPushButton::clicked, this, &TfrmClients::btnGroupModifyClick);
    connect(groupRemove, &QPushButton::clicked, this, &TfrmClients::btnGroupRemoveClick);
    // The extra arguments of the signal are dropped; showMembers reads the current group itself.
    connect(m_lbGroups, &QListWidget::currentItemChanged, this, &TfrmClients::showMembers);
    connect(addMember, &QPushButton::clicked, this, &TfrmClients::btnAddMemberClick);
    connect(removeMember, &QPushButton::clicked, this, &TfrmClients::btnRemoveMemberClick);
    connect(&m_remote, &RemoteControl::powerStateReceived, this, &TfrmClients::powerStateReceived);

    // Opening: the rows by address, the groups, and which clients are on.
    m_lbClients->fill(m_editor->sortedEntries());
    m_lbGroups->addItems(m_remote.groups().groupNames());
    // The Find button's state is set only here, so a settings change while the dialog is open does
    // not change it; btnFindClick checks the settings again for that reason.
    const bool queries = powerQueriesAllowed();
    m_btnFind->setEnabled(queries);
    // Every client is asked at once, with the addresses joined by ";".
    if (queries)
        m_remote.sendPowerQuery(m_remote.clients().JoinIPs(QStringLiteral(";")));
    m_clientTimer->start();
}

// Closed without done() (its owner went first): the list is still written.
TfrmClients::~TfrmClients()
{
    // done() saves the list only while m_closed is false, so this call does nothing after a normal
    // close.
    if (!m_closed)
        done(QDialog::Rejected);
}

void TfrmClients::done(int result)
{
    // m_closed makes the save run once, whether done() is called twice or the destructor follows
    // it. The base done() still runs each time.
    if (!m_closed) {
        m_closed = true;
        m_clientTimer->stop();
        // The clients are saved before the groups are pruned against them.
        m_remote.saveClients();
        m_remote.groups().PruneGroups(m_remote.clients());
    }
    QDialog::done(result);
}

bool TfrmClients::powerQueriesAllowed() const
{
    // Both conditions must hold: "Remote" on, and the protocol setting equal to 1.
    return m_engine.settings().remote && m_engine.settings().reProtocol == 1;
}

void TfrmClients::btnAddClick()
{
    // The editor gets the raw field texts, start and end address included, and returns the items
    // it added. That may be none, or several for a range.
    const QList<TClientServerItem> added = m_editor->add(m_efClientIP->text(), m_efClientIpTo->text(),
                                                         m_efClientName->text(), m_efClientMAC->text());
    // Every new row gets the same trimmed MAC text from the field.
    for (const TClientServerItem &item : added)
        m_lbClients->addRow(item, m_efClientMAC->text().trimmed());
    // New clients can appear in the non-member list of the selected group, so that list is
    // rebuilt.
    showMembers();
}

void TfrmClients::btnModifyClick()
{
    QTreeWidgetItem *row = m_lbClients->currentItem();
    // A current row that is not also selected does not count, so nothing is modified.
    if (!row || !row->isSelected())
        return;
    const QString oldIp = row->text(gui::ComputerListView::IpColumn);
    // The row is found in the editor by its old address, because the edit may change the address.
    if (!m_editor->modify(oldIp, m_efClientIP->text(), m_efClientName->text(), m_efClientMAC->text()))
        return;
    // The changed item is looked up again by the new address, trimmed and normalized. If it is not
    // found, the row is left as it was.
    const qsizetype index = m_remote.clients().IndexOf(normalIpText(m_efClientIP->text().trimmed()));
    if (const TClientServerItem *item = m_remote.clients().Items(index))
        m_lbClients->showRow(row, *item, m_efClientMAC->text().trimmed(), 2);
    showMembers();
}

void TfrmClients::btnRemoveClick()
{
    const QStringList ips = m_lbClients->selectedIps();
    // Rows leave the view only when the editor reports a removal, so a refused removal keeps the
    // list and the view alike.
    if (m_editor->remove(ips))
        m_lbClients->removeRows(ips);
    showMembers();
}

void TfrmClients::removeAllClick()
{
    const QStringList ips = m_lbClients->allIps();
    // The same path as removing the selection, with every address in the list.
    if (m_editor->remove(ips))
        m_lbClients->removeRows(ips);
    showMembers();
}

void TfrmClients::btnFindClick()
{
    // Checked again because the settings may have changed since the button was enabled.
    if (powerQueriesAllowed())
        m_remote.findClients();
}

void TfrmClients::checkPowerStateClick()
{
    const QStringList ips = m_lbClients->selectedIps();
    // Nothing happens with an empty selection or when power queries are off.
    if (ips.isEmpty() || !powerQueriesAllowed())
        return;
    // Each selected row is given image 2 before the query is sent.
    for (const QString &ip : ips)
        m_lbClients->setImage(m_lbClients->rowOf(ip), 2);
    m_editor->checkPowerState(ips);
}

void TfrmClients::clientTimerTimer()
{
    // Each tick does nothing while power queries are off, but the timer keeps running, so queries
    // resume as soon as the settings allow them.
    if (!powerQueriesAllowed())
        return;
    m_lbClients->setImageOfAll(2);
    m_remote.sendPowerQuery(m_remote.clients().JoinIPs(QStringLiteral(";")));
}

void TfrmClients::lbClientsDblClick(QTreeWidgetItem *item)
{
    // A null item does nothing, and the fields keep their text.
    if (!item)
        return;
    // Setting the address also fills the end-address field through the textChanged connection, so
    // the range is one address.
    m_efClientIP->setText(item->text(gui::ComputerListView::IpColumn));
    m_efClientName->setText(item->text(gui::ComputerListView::NameColumn));
    m_efClientMAC->setText(item->text(gui::ComputerListView::MacColumn));
}

void TfrmClients::powerStateReceived(const PowerStateNotice &notice)
{
    // RemoteControl applies the notice to the client list. An unknown sender changes nothing here.
    const PowerStateUpdate u = m_remote.applyPowerStateToClients(notice);
    if (!u.known)
        return;
    // A client the view has no row for yet, for example one added by the notice, gets a new row
    // with the notice's image.
    if (QTreeWidgetItem *row = m_lbClients->rowOf(u.item.IP))
        m_lbClients->showRow(row, u.item, u.item.MAC, u.image);
    else
        m_lbClients->addRow(u.item, u.item.MAC, u.image);
    // Only a newly added client can change the member lists, so they are rebuilt only then.
    if (u.added)
        showMembers();
}

void TfrmClients::popClientsShow()
{
    const bool selected = !m_lbClients->selectedItems().isEmpty();
    const bool queries = powerQueriesAllowed();
    const bool remote = m_engine.settings().remote;
    // Wake-on-LAN needs only "Remote" on, while power checks, turning off and restarting also need
    // the protocol setting. "Remove All" needs any rows, selected or not.
    const std::pair<const char *, bool> states[] = {
        {"miCheckPowerState", selected && queries}, {"miWakeOnLan", selected && remote},
        {"miTurnOff", selected && queries},         {"miRestart", selected && queries},
        {"miRemove", selected},                     {"miRemoveAll", m_lbClients->topLevelItemCount() > 0},
        {"miCopyIP", selected},                     {"miCopyName", selected},
        {"miCopyMAC", selected},
    };
    // Each name here must match an object name given in the constructor, since the found action is
    // used without a check.
    for (const auto &[name, enabled] : states)
        m_popClients->findChild<QAction *>(QLatin1String(name))->setEnabled(enabled);
}

// ---- groups ------------------------------------------------------------------------

QString TfrmClients::selectedGroup() const
{
    // An empty string stands for no group. That is the result when there is no current item, or
    // when the current item is not selected.
    const QListWidgetItem *item = m_lbGroups->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TfrmClients::btnGroupAddClick()
{
    // The group list returns the name to show, which may differ from the typed text. An empty
    // result means nothing was added.
    const QString name = m_remote.groups().addGroup(m_efGroup->text(), m_engine.texts().text(slot::ThisComputer));
    if (name.isEmpty())
        return;
    m_lbGroups->addItem(name);
}

void TfrmClients::btnGroupModifyClick()
{
    QListWidgetItem *item = m_lbGroups->currentItem();
    if (!item || !item->isSelected())
        return;
    // An empty result means the rename was refused, and the item keeps its text.
    const QString name =
        m_remote.groups().renameGroup(item->text(), m_efGroup->text(), m_engine.texts().text(slot::ThisComputer));
    if (name.isEmpty())
        return;
    item->setText(name);
    // Sorted again because the new name may belong elsewhere in the sorted list.
    m_lbGroups->sortItems();
    showMembers();
}

void TfrmClients::btnGroupRemoveClick()
{
    QListWidgetItem *item = m_lbGroups->currentItem();
    // Short-circuiting means the editor is asked to remove the group only when a selected current
    // item exists.
    if (!item || !item->isSelected() || !m_editor->removeGroup(item->text()))
        return;
    // takeItem hands the item back to the caller, so it must be deleted here.
    delete m_lbGroups->takeItem(m_lbGroups->row(item));
    m_lbGroups->clearSelection();
    // The member lists are cleared directly, since no group is selected any more.
    m_lbMembers->clear();
    m_lbNonMembers->clear();
}

void TfrmClients::showMembers()
{
    // Both lists are emptied first, so with no group selected they stay empty.
    m_lbMembers->clear();
    m_lbNonMembers->clear();
    const QString group = selectedGroup();
    if (group.isEmpty())
        return;
    const RemoteListEditor::Membership m = m_editor->membership(group);
    m_lbMembers->addItems(m.members);
    m_lbNonMembers->addItems(m.nonMembers);
}

void TfrmClients::btnAddMemberClick()
{
    const QString group = selectedGroup();
    const QStringList chosen = selectedTexts(m_lbNonMembers);
    // Nothing happens unless a group is selected and at least one client is chosen.
    if (group.isEmpty() || chosen.isEmpty())
        return;
    // The lists are rebuilt from the group afterwards, not moved item by item.
    m_remote.groups().addMembers(group, chosen);
    showMembers();
}

void TfrmClients::btnRemoveMemberClick()
{
    const QString group = selectedGroup();
    const QStringList chosen = selectedTexts(m_lbMembers);
    // The same rules as adding members: a selected group and at least one chosen member are
    // needed.
    if (group.isEmpty() || chosen.isEmpty())
        return;
    m_remote.groups().removeMembers(group, chosen);
    showMembers();
}

} // namespace nct
