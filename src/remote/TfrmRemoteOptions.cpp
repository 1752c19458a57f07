/*
 * Builds the remote settings dialog: a Servers group, whose list, fields and pop-up menu edit the
 * servers through a RemoteListEditor bound to RemoteControl, and an Options group with the remote
 * switch, port, prompt and protocol boxes. Each list edit goes to the editor first, and the view
 * changes only when the editor reports success. RemoteControl's serversChanged signal refills the
 * whole view, and its power-state notices repaint single rows. Every close ends in done(), guarded
 * by m_closed so its work runs once: it stores the options in the settings and saves the server
 * list.
 */
#include "remote/TfrmRemoteOptions.h"

#include "core/Engine.h"
#include "main/DialogButton.h"
#include "remote/ComputerListView.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteListEditor.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/IpText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace nct {

namespace {

// Texts of the dialog that have no name among the common slots.
constexpr int kAllowRemoteTasks = 89;
constexpr int kPromptUnauthorized = 156;
constexpr int kNewProtocol = 199;
constexpr int kPort = 207;
constexpr int kSelectAll = 211;
constexpr int kIpAddress = 214;
constexpr int kCopyIp = 223;
constexpr int kCopyName = 224;

// The port spin box accepts only this range, and a stored port outside it is clamped when shown.
constexpr int kLowestPort = 10000;
constexpr int kHighestPort = 65535;

// Makes a check box with an object name, a tool tip equal to its caption and a starting state; the
// parent owns it through Qt's object tree.
QCheckBox *checkBox(const QString &objectName, const QString &text, bool checked, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(objectName);
    c->setToolTip(text);
    c->setChecked(checked);
    return c;
}

} // namespace

// The editor is made for RemoteControl's Servers list (Which::Servers); btnModifyClick later reads
// the edited entry back from m_remote.servers().
TfrmRemoteOptions::TfrmRemoteOptions(Engine &engine, RemoteControl &remote, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_remote(remote),
      m_editor(std::make_unique<RemoteListEditor>(remote, RemoteListEditor::Which::Servers))
{
    setObjectName(QStringLiteral("TfrmRemoteOptions"));
    const LanguageTexts &t = engine.texts();
    const Settings &settings = engine.settings();
    setWindowTitle(t.text(slot::Servers));

    // The servers.
    m_efServerIP = gui::addressField(QStringLiteral("efServerIP"), t.text(kIpAddress), this);
    m_efServerName = gui::upperCaseField(QStringLiteral("efServerName"), t.text(slot::Name),
                                         TClientServerItem::kNameLength, this);
    QPushButton *add = gui::button(QStringLiteral("btnAdd"), t.text(slot::Add), this);
    QPushButton *modify = gui::button(QStringLiteral("btnModify"), t.text(slot::Modify), this);
    QPushButton *remove = gui::button(QStringLiteral("btnRemove"), t.text(slot::Remove), this);
    m_lbServers = new gui::ComputerListView({t.text(kIpAddress), t.text(slot::Name)}, this);
    m_lbServers->setObjectName(QStringLiteral("lbServers"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(t.text(kIpAddress), this), 0, 0);
    fields->addWidget(m_efServerIP, 0, 1);
    fields->addWidget(new QLabel(t.text(slot::Name), this), 1, 0);
    fields->addWidget(m_efServerName, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(modify);
    buttons->addWidget(remove);
    auto *serversLayout = new QVBoxLayout;
    serversLayout->addLayout(fields);
    serversLayout->addLayout(buttons);
    serversLayout->addWidget(m_lbServers);
    auto *gbServers = new QGroupBox(t.text(slot::Servers), this);
    gbServers->setObjectName(QStringLiteral("gbServers"));
    gbServers->setLayout(serversLayout);

    // The options.
    m_cbRemote = checkBox(QStringLiteral("cbRemote"), t.text(kAllowRemoteTasks), settings.remote, this);
    m_efPort = new QSpinBox(this);
    m_efPort->setObjectName(QStringLiteral("efPort"));
    m_efPort->setToolTip(t.text(kPort));
    m_efPort->setRange(kLowestPort, kHighestPort);
    // Clamping in quint32 before the cast keeps large stored values from wrapping to negative
    // ints. For example, 80 shows as 10000 and 70000 as 65535, and done() stores those clamped
    // values.
    m_efPort->setValue(int(std::clamp<quint32>(settings.remotePort, kLowestPort, kHighestPort)));
    // The port is editable only while remote tasks are allowed; the toggled connection below keeps
    // it that way afterwards.
    m_efPort->setEnabled(settings.remote);
    m_cbPromptRemote = checkBox(QStringLiteral("cbPromptRemote"), t.text(kPromptUnauthorized), settings.promptRemote, this);
    m_cbNewComm = checkBox(QStringLiteral("cbNewComm"), t.text(kNewProtocol), settings.reProtocol != 0, this);
    auto *port = new QHBoxLayout;
    port->addWidget(new QLabel(t.text(kPort), this));
    port->addWidget(m_efPort);
    port->addStretch();
    auto *optionsLayout = new QVBoxLayout;
    optionsLayout->addWidget(m_cbRemote);
    optionsLayout->addLayout(port);
    optionsLayout->addWidget(m_cbPromptRemote);
    optionsLayout->addWidget(m_cbNewComm);
    auto *gbOptions = new QGroupBox(t.text(slot::Options), this);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    gbOptions->setLayout(optionsLayout);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbServers, 1);
    layout->addWidget(gbOptions);
    resize(420, 480);

    // The pop-up menu of the list.
    m_popServers = new QMenu(this);
    m_popServers->setObjectName(QStringLiteral("popServers"));
    // Select All acts on the list directly, while Remove and Remove All go through the same
    // handlers as the button, so the editor changes before the rows do.
    connect(gui::menuItem(m_popServers, QStringLiteral("miSelectAll"), t.text(kSelectAll)), &QAction::triggered,
            m_lbServers, &QTreeWidget::selectAll);
    m_popServers->addSeparator();
    connect(gui::menuItem(m_popServers, QStringLiteral("miRemove"), t.text(slot::Remove)), &QAction::triggered, this,
            &TfrmRemoteOptions::btnRemoveClick);
    connect(gui::menuItem(m_popServers, QStringLiteral("miRemoveAll"), t.text(slot::RemoveAll)), &QAction::triggered,
            this, &TfrmRemoteOptions::removeAllClick);
    m_popServers->addSeparator();
    connect(gui::menuItem(m_popServers, QStringLiteral("miCopyIP"), t.text(kCopyIp)), &QAction::triggered, this, [this] {
        // Copies the chosen column of every selected row; how the texts are joined is left to
        // ComputerListView::selectedTexts.
        QGuiApplication::clipboard()->setText(m_lbServers->selectedTexts(gui::ComputerListView::IpColumn));
    });
    connect(gui::menuItem(m_popServers, QStringLiteral("miCopyName"), t.text(kCopyName)), &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(m_lbServers->selectedTexts(gui::ComputerListView::NameColumn));
    });
    // Before each pop-up, the items are enabled to match the current selection.
    connect(m_popServers, &QMenu::aboutToShow, this, &TfrmRemoteOptions::popServersShow);
    connect(m_lbServers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popServers->popup(m_lbServers->viewport()->mapToGlobal(pos)); });

    connect(add, &QPushButton::clicked, this, &TfrmRemoteOptions::btnAddClick);
    connect(modify, &QPushButton::clicked, this, &TfrmRemoteOptions::btnModifyClick);
    connect(remove, &QPushButton::clicked, this, &TfrmRemoteOptions::btnRemoveClick);
    connect(m_lbServers, &QTreeWidget::itemDoubleClicked, this, &TfrmRemoteOptions::lbServersDblClick);
    connect(m_lbServers, &gui::ComputerListView::activeChanged, this,
            [this](const QString &ip, bool active) { m_editor->setActive(ip, active); });
    connect(m_cbRemote, &QCheckBox::toggled, m_efPort, &QWidget::setEnabled);
    // Each serversChanged signal refills the whole view from the editor's sorted entries.
    connect(&m_remote, &RemoteControl::serversChanged, this, &TfrmRemoteOptions::showRows);
    connect(&m_remote, &RemoteControl::powerStateReceived, this, &TfrmRemoteOptions::powerStateReceived);

    showRows();
    // Which servers are on: their answers turn the rows' pictures.
    m_remote.sendPowerQuery(m_remote.servers().JoinIPs(QStringLiteral(";")));
}

// Closed without done() (its owner went first): the options and the list are still kept.
TfrmRemoteOptions::~TfrmRemoteOptions()
{
    // Calling done() here puts the options in force even when the dialog is destroyed without
    // closing; the check skips the call after a normal close.
    if (!m_closed)
        done(QDialog::Rejected);
}

// Runs for every result, so Reject stores the options too. m_closed is set first, so a second
// call, such as the one from the destructor, only closes the dialog.
void TfrmRemoteOptions::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        // Starting from a copy of the current settings keeps every field this dialog does not show
        // unchanged.
        Settings changed = m_engine.settings();
        changed.remote = m_cbRemote->isChecked();
        changed.remotePort = quint32(m_efPort->value());
        changed.promptRemote = m_cbPromptRemote->isChecked();
        // The protocol box is stored as 1 or 0.
        changed.reProtocol = m_cbNewComm->isChecked() ? 1 : 0;
        m_engine.changeSettings(changed, true, static_cast<int>(ChangeNotice::OptionsApplied));
        m_remote.saveServers();
    }
    QDialog::done(result);
}

void TfrmRemoteOptions::showRows()
{
    m_lbServers->fill(m_editor->sortedEntries());
}

void TfrmRemoteOptions::btnAddClick()
{
    // add gets the typed IP and name and returns the entries it accepted, possibly none; only
    // those become rows, so a refused entry leaves the view as it was.
    for (const TClientServerItem &item : m_editor->add(m_efServerIP->text(), QString(), m_efServerName->text()))
        m_lbServers->addRow(item);
}

void TfrmRemoteOptions::btnModifyClick()
{
    QTreeWidgetItem *row = m_lbServers->currentItem();
    // Modify needs a row that is both current and selected; a current row that is no longer
    // selected does nothing.
    if (!row || !row->isSelected())
        return;
    // The row's IP, not the IP field, names the entry to change, so a double-click followed by
    // editing the fields changes that row's entry.
    const QString oldIp = row->text(gui::ComputerListView::IpColumn);
    if (!m_editor->modify(oldIp, m_efServerIP->text(), m_efServerName->text()))
        return;
    // After the change, the entry is found again by the new IP in the form normalIpText gives the
    // trimmed text. The row is repainted with its old picture, so its shown power state stays.
    const int index = int(m_remote.servers().IndexOf(normalIpText(m_efServerIP->text().trimmed())));
    // A null item leaves the row untouched.
    if (const TClientServerItem *item = m_remote.servers().Items(index))
        m_lbServers->showRow(row, *item, QString(), gui::ComputerListView::imageOf(row));
}

void TfrmRemoteOptions::btnRemoveClick()
{
    // Rows are removed only when the editor reports the removal done, so the view keeps any server
    // the editor did not remove.
    const QStringList ips = m_lbServers->selectedIps();
    if (m_editor->remove(ips))
        m_lbServers->removeRows(ips);
}

void TfrmRemoteOptions::removeAllClick()
{
    // Same as Remove, but for every row's IP, selected or not.
    const QStringList ips = m_lbServers->allIps();
    if (m_editor->remove(ips))
        m_lbServers->removeRows(ips);
}

void TfrmRemoteOptions::lbServersDblClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Loads the row into the fields, ready to be edited and applied with Modify.
    m_efServerIP->setText(item->text(gui::ComputerListView::IpColumn));
    m_efServerName->setText(item->text(gui::ComputerListView::NameColumn));
}

void TfrmRemoteOptions::powerStateReceived(const PowerStateNotice &notice)
{
    // The notice is applied to RemoteControl's server list first. Only a notice for a known server
    // repaints anything, and a server with no row in the view is skipped.
    const PowerStateUpdate u = m_remote.applyPowerStateToServers(notice);
    if (!u.known)
        return;
    if (QTreeWidgetItem *row = m_lbServers->rowOf(u.item.IP))
        m_lbServers->showRow(row, u.item, QString(), u.image);
}

void TfrmRemoteOptions::popServersShow()
{
    // Remove and both Copy items need a selection, and Remove All needs any row. The actions are
    // found by the names passed to gui::menuItem in the constructor, so those names must stay in
    // step.
    const bool selected = !m_lbServers->selectedItems().isEmpty();
    for (const char *name : {"miRemove", "miCopyIP", "miCopyName"})
        m_popServers->findChild<QAction *>(QLatin1String(name))->setEnabled(selected);
    m_popServers->findChild<QAction *>(QStringLiteral("miRemoveAll"))->setEnabled(m_lbServers->topLevelItemCount() > 0);
}

} // namespace nct
