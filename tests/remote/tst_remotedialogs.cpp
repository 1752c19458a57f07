// The servers and clients dialogs and the main window's remote commands as a person uses
// them, offscreen, by object name: a range typed into the clients dialog, a client switched
// off that leaves the target box, a group name with a blank, a power answer from an unknown
// computer, the options stored when the servers dialog closes, Test Connection and Send
// Private Message, and the password in front of the dialogs.

#include "../main/WindowFixture.h"
#include "remote/ComputerListView.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteMessage.h"
#include "remote/RemoteSender.h"
#include "remote/RemoteServer.h"
#include "remote/TfrmClients.h"
#include "remote/TfrmRemoteOptions.h"
#include "settings/PasswordLock.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// This computer's faked address: the servers dialog refuses it and the client range skips it.
const QString kOwn = u"192.168.0.15"_s;

void remoteSetUp(test::EngineFixture &f)
{
    // Fakes this computer's address and one interface on 192.168.0.x, then writes two clients (one
    // named PEER, one nameless) and one server BOSS. The files are written before start so they
    // are loaded with it.
    f.sim.fakes().localIp = kOwn;
    f.sim.fakes().interfaces = {{kOwn, u"192.168.0.255"_s, u"52-54-00-12-34-56"_s, false, true}};
    test::writeAll(f.configFile(u"Clients.ini"_s),
                   "[192.168.0.31]\r\nIP=192.168.0.31\r\nName=PEER\r\nMAC=\r\nActive=1\r\n"
                   "[192.168.0.32]\r\nIP=192.168.0.32\r\nName=\r\nMAC=\r\nActive=1\r\n");
    test::writeAll(f.configFile(u"Servers.ini"_s), "[192.168.0.9]\r\nIP=192.168.0.9\r\nName=BOSS\r\nMAC=\r\nActive=1\r\n");
}

QStringList targets(const test::WindowFixture &w)
{
    // Captions of the target box in display order.
    auto *box = w.find<QComboBox>("efRemote");
    QStringList captions;
    for (int i = 0; i < box->count(); ++i)
        captions << box->itemText(i);
    return captions;
}

// Runs `inside` on the dialog of type D once the menu item has opened it, then closes it.
// True when the dialog opened.
template <class D>
bool withDialog(test::WindowFixture &w, const char *item, const std::function<void(D &)> &inside = {})
{
    bool opened = false;
    // The timer is set before trigger. If trigger runs the dialog in its own event loop, the
    // zero-delay timer fires inside it, finds the dialog and closes it.
    QTimer::singleShot(0, w.window.get(), [&] {
        if (auto *d = w.window->findChild<D *>()) {
            opened = true;
            if (inside)
                inside(*d);
            // Closing is what lets trigger return. The servers test depends on the options being
            // stored on this close.
            d->close();
        }
    });
    w.window->findChild<QAction *>(QLatin1String(item))->trigger();
    // If no dialog was shown (for example the password was cancelled), the timer fires here and
    // finds nothing. It must fire before returning, because the lambda holds references to opened
    // and inside.
    QCoreApplication::processEvents();
    return opened;
}

QStringList sentHosts(test::EngineFixture &f)
{
    // Waits for queued sends before reading what the fake network received.
    f.app->remote().sender().waitUntilSent(2000);
    QCoreApplication::processEvents();
    QStringList hosts;
    // Hosts are listed once each, in order of first send. Datagrams are not cleared here, so later
    // calls still see earlier sends.
    for (const auto &d : f.sim.datagrams())
        if (!hosts.contains(d.host))
            hosts << d.host;
    return hosts;
}

// Lets the start's notices to the servers go out, then forgets them.
void forgetStartNotices(test::EngineFixture &f)
{
    sentHosts(f);
    f.sim.clearDatagrams();
}

} // namespace

class TestRemoteDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clientsAddRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("rows");
        QStringList ten;
        for (int n = 10; n <= 20; ++n)
            if (n != 15)
                ten << u"192.168.0."_s + QString::number(n);
        // Leading zeros are dropped, and with no "to" the copied from-address makes a single row.
        QTest::newRow("leading zeros") << u"010.001.002.003"_s << QString() << QStringList{u"10.1.2.3"_s};
        QTest::newRow("ten around this computer") << u"192.168.0.10"_s << u"192.168.0.20"_s << ten;
        // A range ending below its start adds nothing and shows no prompt.
        QTest::newRow("ends below its start") << u"192.168.0.20"_s << u"192.168.0.10"_s << QStringList{};
        // An end on another network adds only the start address.
        QTest::newRow("other network") << u"192.168.0.10"_s << u"192.168.1.20"_s << QStringList{u"192.168.0.10"_s};
    }
    void clientsAddRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, rows);
        test::EngineFixture f;
        remoteSetUp(f);
        f.start();
        forgetStartNotices(f);
        TfrmClients dialog(*f.engine, f.app->remote());
        auto *list = dialog.findChild<gui::ComputerListView *>(u"lbClients"_s);
        QVERIFY(list);
        QCOMPARE(list->allIps(), QStringList({u"192.168.0.31"_s, u"192.168.0.32"_s}));
        QCOMPARE(dialog.findChild<QTimer *>(u"ClientTimer"_s)->interval(), 180000);
        // Opening asks every client for its power state.
        QCOMPARE(sentHosts(f), QStringList({u"192.168.0.31"_s, u"192.168.0.32"_s}));
        f.sim.clearDatagrams();

        QTest::keyClicks(dialog.findChild<QLineEdit *>(u"efClientIP"_s), from);
        auto *ipTo = dialog.findChild<QLineEdit *>(u"efClientIpTo"_s);
        QCOMPARE(ipTo->text(), from);   // the from-address is copied
        if (!to.isEmpty())
            ipTo->setText(to);
        QTest::keyClicks(dialog.findChild<QLineEdit *>(u"efClientName"_s), u"lab"_s);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnAdd"_s), Qt::LeftButton);

        // New rows come after the two preloaded clients.
        QCOMPARE(list->allIps().mid(2), rows);
        QVERIFY(f.prompt.shown.isEmpty());
        if (!rows.isEmpty()) {
            // The typed name "lab" is shown in upper case; the new row is checked with image 2.
            QCOMPARE(list->topLevelItem(2)->text(1), u"LAB"_s);
            QCOMPARE(list->topLevelItem(2)->checkState(0), Qt::Checked);
            QCOMPARE(gui::ComputerListView::imageOf(list->topLevelItem(2)), 2);
        }
        // Each added address is asked as well, and nothing else is sent.
        QCOMPARE(sentHosts(f), rows);
        dialog.reject();
        // Even with reject, the added clients stay in the remote clients list and are saved to the
        // file.
        QCOMPARE(f.app->remote().clients().Count(), 2 + rows.size());
        QVERIFY(test::readAll(f.configFile(u"Clients.ini"_s)).contains(rows.isEmpty() ? "[192.168.0.32]" : rows.last().toLatin1()));
    }

    void clearedClientLeavesTargetBox()
    {
        test::WindowFixture w(remoteSetUp);
        // A named client shows as "address (name)"; an unnamed one shows its address alone.
        QCOMPARE(targets(w), QStringList({u"This Computer"_s, u"192.168.0.31 (PEER)"_s, u"192.168.0.32"_s}));
        auto *box = w.find<QComboBox>("efRemote");
        box->setCurrentIndex(1);
        QCOMPARE(box->toolTip(), u"192.168.0.31 (PEER)"_s);
        QVERIFY(withDialog<TfrmClients>(w, "miClients", [](TfrmClients &d) {
            auto *list = d.findChild<gui::ComputerListView *>(u"lbClients"_s);
            // Unchecking PEER makes it inactive. It leaves the target box, the selection falls
            // back to entry 0, and Clients.ini records Active=0.
            list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        }));
        QCOMPARE(targets(w), QStringList({u"This Computer"_s, u"192.168.0.32"_s}));
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(test::readAll(w.f.configFile(u"Clients.ini"_s)).contains("IP=192.168.0.31\r\nName=PEER\r\nMAC=\r\nActive=0"));
    }

    void groupsAndMembers()
    {
        test::WindowFixture w(remoteSetUp);
        QVERIFY(withDialog<TfrmClients>(w, "miClientGroups", [](TfrmClients &d) {
            d.findChild<QLineEdit *>(u"efGroup"_s)->setText(u"My Office"_s);
            QTest::mouseClick(d.findChild<QPushButton *>(u"btnGroupAdd"_s), Qt::LeftButton);
            auto *groups = d.findChild<QListWidget *>(u"lbGroups"_s);
            QCOMPARE(groups->count(), 1);
            // The blank is removed from the group name.
            QCOMPARE(groups->item(0)->text(), u"MyOffice"_s);
            groups->setCurrentRow(0);
            auto *nonMembers = d.findChild<QListWidget *>(u"lbNonMembers"_s);
            auto *members = d.findChild<QListWidget *>(u"lbMembers"_s);
            QCOMPARE(nonMembers->count(), 2);
            QCOMPARE(members->count(), 0);
            // Item 1 among the two non-members is 192.168.0.32.
            nonMembers->item(1)->setSelected(true);
            QTest::mouseClick(d.findChild<QPushButton *>(u"btnAddMember"_s), Qt::LeftButton);
            QCOMPARE(members->count(), 1);
            QCOMPARE(members->item(0)->text(), u"192.168.0.32"_s);
            QCOMPARE(nonMembers->count(), 1);
        }));
        // Groups.xml stores the group as an element named after it, with each member as an
        // IP-<address> element.
        QVERIFY(test::readAll(w.f.configFile(u"Groups.xml"_s)).contains("<MyOffice>"));
        QVERIFY(test::readAll(w.f.configFile(u"Groups.xml"_s)).contains("<IP-192.168.0.32/>"));
        // The group with a member is offered as a target.
        QCOMPARE(targets(w), QStringList({u"This Computer"_s, u"MyOffice"_s, u"192.168.0.31 (PEER)"_s, u"192.168.0.32"_s}));
    }

    void powerAnswerOfUnknownComputerAddsRow()
    {
        test::EngineFixture f;
        remoteSetUp(f);
        f.start();
        TfrmClients dialog(*f.engine, f.app->remote());
        auto *list = dialog.findChild<gui::ComputerListView *>(u"lbClients"_s);
        TRemoteMessage answer = MakeRemoteMessage(remote_tag::PowerOn);
        answer.firstId = u"NEWPC"_s;
        // The MAC is given with dashes; the row shows it without them (aabbccddeeff).
        answer.secondId = u"aa-bb-cc-dd-ee-ff"_s;
        answer.setFlag(true);
        f.app->remote().server().handleDatagram(answer.pack(), u"192.168.0.40"_s);
        // A known one that answers without our authorization.
        TRemoteMessage known = MakeRemoteMessage(remote_tag::PowerOn);
        known.firstId = u"PEER"_s;
        known.setFlag(false);
        f.app->remote().server().handleDatagram(known.pack(), u"192.168.0.31"_s);

        QTreeWidgetItem *row = list->rowOf(u"192.168.0.40"_s);
        QVERIFY(row);
        QCOMPARE(row->text(1), u"NEWPC"_s);
        QCOMPARE(row->text(2), u"aabbccddeeff"_s);
        // The three states have different images: the new authorized answer 26, PEER's
        // unauthorized answer 43, and the silent client 2.
        QCOMPARE(gui::ComputerListView::imageOf(row), 26);
        QCOMPARE(gui::ComputerListView::imageOf(list->rowOf(u"192.168.0.31"_s)), 43);
        QCOMPARE(gui::ComputerListView::imageOf(list->rowOf(u"192.168.0.32"_s)), 2);
        dialog.reject();
        // The unknown computer is saved as an active client under its name and cleaned MAC.
        QVERIFY(test::readAll(f.configFile(u"Clients.ini"_s)).contains("[192.168.0.40]\r\nIP=192.168.0.40\r\nName=NEWPC\r\nMAC=aabbccddeeff\r\nActive=1"));
    }

    void serversDialogStoresTheOptions()
    {
        test::WindowFixture w(remoteSetUp);
        auto *test = w.find<QToolButton>("btnTest");
        auto *message = w.find<QToolButton>("btnPrivateMes");
        QVERIFY(test && message);
        // Remote is on from the setup, so the commands start enabled.
        QVERIFY(test->isEnabled() && message->isEnabled() && w.find<QComboBox>("efRemote")->isEnabled());
        forgetStartNotices(w.f);
        QVERIFY(withDialog<TfrmRemoteOptions>(w, "miServers", [&w](TfrmRemoteOptions &d) {
            QCOMPARE(d.windowTitle(), u"Servers"_s);
            // Opening asks the servers for their power state.
            QCOMPARE(sentHosts(w.f), QStringList{u"192.168.0.9"_s});
            auto *list = d.findChild<gui::ComputerListView *>(u"lbServers"_s);
            QCOMPARE(list->allIps(), QStringList{u"192.168.0.9"_s});
            // This computer's address is refused; leading zeros are dropped.
            auto *ip = d.findChild<QLineEdit *>(u"efServerIP"_s);
            ip->setText(kOwn);
            QTest::mouseClick(d.findChild<QPushButton *>(u"btnAdd"_s), Qt::LeftButton);
            // Refusing this computer's address gives a beep and an error, and no row is added.
            QCOMPARE(w.f.prompt.shown, QStringList({u"beep"_s, u"error: The IP address is not valid."_s}));
            ip->setText(u"010.001.002.003"_s);
            QTest::mouseClick(d.findChild<QPushButton *>(u"btnAdd"_s), Qt::LeftButton);
            QCOMPARE(list->allIps(), QStringList({u"192.168.0.9"_s, u"10.1.2.3"_s}));

            auto *port = d.findChild<QSpinBox *>(u"efPort"_s);
            // The port can only be set between 10000 and 65535.
            QCOMPARE(port->minimum(), 10000);
            QCOMPARE(port->maximum(), 65535);
            port->setValue(20000);
            d.findChild<QCheckBox *>(u"cbRemote"_s)->setChecked(false);
            // Unchecking cbRemote disables the port field.
            QVERIFY(!port->isEnabled());
            d.findChild<QCheckBox *>(u"cbPromptRemote"_s)->setChecked(false);
            d.findChild<QCheckBox *>(u"cbNewComm"_s)->setChecked(false);
        }));
        const Settings &s = w.engine().settings();
        // The unchecked boxes are stored as false, and cbNewComm maps to reProtocol 0.
        QVERIFY(!s.remote);
        QCOMPARE(s.remotePort, 20000u);
        QVERIFY(!s.promptRemote);
        QCOMPARE(s.reProtocol, 0);
        // Closing ends with postChangeNotice(1) as the fake's last call.
        QCOMPARE(w.f.sim.calls().last().text(), u"postChangeNotice(1)"_s);
        RegStore store(w.f.configFile(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s);
        // Switches are written as the strings "0"/"1"; the port is written as an integer.
        QCOMPARE(store.readString(kSettingsKey, u"Remote"_s), u"0"_s);
        QCOMPARE(store.readInteger(kSettingsKey, u"RemotePort"_s), 20000u);
        QCOMPARE(store.readString(kSettingsKey, u"PromptRemote"_s), u"0"_s);
        QCOMPARE(store.readString(kSettingsKey, u"REProtocol"_s), u"0"_s);
        QVERIFY(test::readAll(w.f.configFile(u"Servers.ini"_s)).contains("[10.1.2.3]"));
        // With remote off, Test Connection, Send Private Message and the target box are disabled.
        QVERIFY(!test->isEnabled() && !message->isEnabled() && !w.find<QComboBox>("efRemote")->isEnabled());

        // Switched on again: the commands come back.
        QVERIFY(withDialog<TfrmRemoteOptions>(
            w, "miServers", [](TfrmRemoteOptions &d) { d.findChild<QCheckBox *>(u"cbRemote"_s)->setChecked(true); }));
        QVERIFY(test->isEnabled() && message->isEnabled() && w.find<QComboBox>("efRemote")->isEnabled());
    }

    void toolbarCommandsRefuseBadInput()
    {
        test::WindowFixture w(remoteSetUp);
        forgetStartNotices(w.f);
        // Entry 0 is this computer.
        w.setParameter(u"hello"_s);
        // With This Computer chosen, each command beeps and reports that a remote computer is
        // needed; nothing is sent.
        w.find<QToolButton>("btnTest")->click();
        w.find<QToolButton>("btnPrivateMes")->click();
        QCOMPARE(w.f.prompt.shown, QStringList({u"beep"_s, u"error: Please choose a remote computer"_s, u"beep"_s,
                                                 u"error: Please choose a remote computer"_s}));
        w.f.prompt.shown.clear();
        w.find<QComboBox>("efRemote")->setCurrentIndex(1);
        w.setParameter(u"  "_s);
        w.find<QToolButton>("btnPrivateMes")->click();
        // A parameter of blanks counts as missing for Send Private Message.
        QCOMPARE(w.f.prompt.shown, QStringList({u"beep"_s, u"error: Parameter?"_s}));
        QVERIFY(sentHosts(w.f).isEmpty());
        // A real target gets the request.
        w.find<QToolButton>("btnTest")->click();
        // Test Connection needs only the target, and it goes to PEER's address.
        QCOMPARE(sentHosts(w.f), QStringList{u"192.168.0.31"_s});
    }

    void passwordGuardsTheDialogs_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("servers") << u"miServers"_s;
        QTest::newRow("clients") << u"miClients"_s;
        QTest::newRow("groups") << u"miClientGroups"_s;
    }
    void passwordGuardsTheDialogs()
    {
        QFETCH(QString, item);
        test::WindowFixture w(remoteSetUp);
        // FastForTests keeps the key derivation quick; the lock covers the Options dialogs.
        QVERIFY(w.engine().passwordLock().setPassword(u"secret"_s, PasswordLock::Options, PasswordLock::Strength::FastForTests));
        QVERIFY(w.engine().passwordLock().isLocked());
        const QByteArray name = item.toLatin1();
        const auto opened = [&] {
            // Servers opens TfrmRemoteOptions; clients and groups both open TfrmClients.
            return item == u"miServers"_s ? withDialog<TfrmRemoteOptions>(w, name.constData())
                                          : withDialog<TfrmClients>(w, name.constData());
        };
        // No password is queued, so the prompt is cancelled, the dialog never opens and one
        // password prompt is recorded.
        QVERIFY(!opened());   // cancelled
        QCOMPARE(w.f.prompt.shown.size(), 1);
        QVERIFY(w.f.prompt.shown.first().startsWith(u"password: "_s));
        w.f.prompt.passwords = {u"secret"_s};
        // With the right password queued, the dialog opens and the lock is released.
        QVERIFY(opened());
        QVERIFY(!w.engine().passwordLock().isLocked());
    }
};

QTEST_MAIN(TestRemoteDialogs)
#include "tst_remotedialogs.moc"
