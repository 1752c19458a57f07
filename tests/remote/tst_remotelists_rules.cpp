// The rules behind the servers and clients dialogs, on a started engine: which addresses
// an Add takes (a range, this computer's, one already listed, a refused text), what goes
// out for them, Modify and Remove, the member lists of a group, and the clients' commands.

#include "EngineFixture.h"
#include "core/TaskKind.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteListEditor.h"
#include "remote/RemoteMessage.h"
#include "remote/RemoteSender.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// The address the simulated platform reports as this computer's. An Add or a Modify that names it
// is refused with the error prompt, and a range that spans it leaves it out, as in range(10, 20,
// 15).
const QString kOwn = u"192.168.0.15"_s;

// Each test builds its own fixture, so every case starts from the same two loaded clients and an
// empty record of datagrams.
struct ListFixture : test::EngineFixture {
    ListFixture()
    {
        sim.fakes().localIp = kOwn;
        // Two interfaces, this computer's and loopback, are handed to the simulated platform
        // before start() is called.
        sim.fakes().interfaces = {{kOwn, u"192.168.0.255"_s, u"52-54-00-12-34-56"_s, false, true},
                                  {u"127.0.0.1"_s, QString(), QString(), true, true}};
        // Clients.ini is written before start() so the engine loads it: .31 is active, and .32 is
        // inactive with no MAC. The tests expect new entries to follow these two in file order.
        test::writeAll(configFile(u"Clients.ini"_s),
                       "[192.168.0.31]\r\nIP=192.168.0.31\r\nName=PEER\r\nMAC=AABBCCDDEEFF\r\nActive=1\r\n"
                       "[192.168.0.32]\r\nIP=192.168.0.32\r\nName=IDLE\r\nMAC=\r\nActive=0\r\n");
        start();
        settle();
        // Whatever the start sends is dropped here, so the tests see only the datagrams their own
        // calls cause.
        sim.clearDatagrams();
    }
    RemoteControl &remote() { return app->remote(); }
    void settle()
    {
        // The wait is bounded at 2000 ms, and the event pass after it lets queued work finish
        // before anything is read.
        remote().sender().waitUntilSent(2000);
        QCoreApplication::processEvents();
    }
    // Each job's first copy: the tag and the hosts it went to.
    QStringList sent()
    {
        settle();
        QStringList lines;
        for (const auto &d : sim.datagrams()) {
            const auto m = TRemoteMessage::unpack(d.data);
            const QString line = (m ? m->tag + u' ' + m->request.name : u"wol"_s) + u" -> "_s + d.host
                               + u':' + QString::number(d.port);
            // The repeated rounds of one job give identical lines, and these collapse to one while
            // the first-seen order is kept.
            if (!lines.contains(line))
                lines << line;
        }
        return lines;
    }
    QStringList clientIps()
    {
        QStringList ips;
        // The list is read from memory, not from Clients.ini, so this shows what the editor
        // changed in the running engine.
        for (qsizetype i = 0; i < remote().clients().Count(); ++i)
            ips << remote().clients().Items(i)->IP;
        return ips;
    }
};

// Expected addresses 192.168.0.from to 192.168.0.to, both ends included, with `skip` left out. For
// example, range(10, 20, 15) gives ten addresses, .10 to .20 without .15. The default of -1 never
// matches, so nothing is skipped.
QStringList range(int from, int to, int skip = -1)
{
    QStringList ips;
    for (int n = from; n <= to; ++n)
        if (n != skip)
            ips << u"192.168.0."_s + QString::number(n);
    return ips;
}

} // namespace

class TestRemoteListsRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the "from" and "to" fields as typed, the addresses expected back (which are
    // also appended to the list), and whether the error prompt appears. An empty "to" adds only
    // "from".
    void addClients_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<bool>("refused");
        QTest::newRow("leading zeros") << u"010.001.002.003"_s << u"010.001.002.003"_s << QStringList{u"10.1.2.3"_s} << false;
        QTest::newRow("range around this computer") << u"192.168.0.10"_s << u"192.168.0.20"_s << range(10, 20, 15) << false;
        // A reversed range adds nothing and still raises no error.
        QTest::newRow("range ends below its start") << u"192.168.0.20"_s << u"192.168.0.10"_s << QStringList{} << false;
        QTest::newRow("other network") << u"192.168.0.10"_s << u"192.168.1.20"_s << QStringList{u"192.168.0.10"_s} << false;
        // An address already in the list is skipped silently, while this computer's address is
        // refused with the prompt.
        QTest::newRow("already listed") << u"192.168.0.31"_s << QString() << QStringList{} << false;
        QTest::newRow("this computer") << kOwn << QString() << QStringList{} << true;
        QTest::newRow("no address") << u"192.168.0"_s << u"192.168.0.20"_s << QStringList{} << true;
        QTest::newRow("part above 255") << u"192.168.0.256"_s << QString() << QStringList{} << true;
    }
    void addClients()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, added);
        QFETCH(bool, refused);
        ListFixture f;
        RemoteListEditor editor(f.remote(), RemoteListEditor::Which::Clients);
        // The name and MAC are given untidy on purpose: " new pc " must come back trimmed and
        // upper-cased, and the dashes must be dropped from the MAC.
        const QList<TClientServerItem> items = editor.add(from, to, u" new pc "_s, u"aa-bb-cc-dd-ee-ff"_s);

        QStringList ips;
        for (const TClientServerItem &item : items) {
            ips << item.IP;
            QCOMPARE(item.Name, u"NEW PC"_s);
            QCOMPARE(item.MAC, u"AABBCCDDEEFF"_s);
            QVERIFY(item.Active);
        }
        QCOMPARE(ips, added);
        // The added entries go after the two loaded ones, so the list is the loaded pair followed
        // by `added`.
        QCOMPARE(f.clientIps(), QStringList({u"192.168.0.31"_s, u"192.168.0.32"_s}) + added);
        // prompt.shown records the beep and then the error text. Rows that are accepted, or
        // skipped silently, expect nothing at all.
        QCOMPARE(f.prompt.shown, refused ? QStringList({u"beep"_s, u"error: The IP address is not valid."_s}) : QStringList{});
        // One power query to all the added addresses.
        QStringList expected;
        const QString port = QString::number(f.engine->settings().remotePort);
        // Each added address gets one power query with an empty request name. When `added` is
        // empty, nothing at all is expected to go out.
        for (const QString &ip : std::as_const(added))
            expected << u"sdnpwr  -> "_s + ip + u':' + port;
        QCOMPARE(f.sent(), expected);
    }

    void serversTakeNoRange()
    {
        ListFixture f;
        RemoteListEditor editor(f.remote(), RemoteListEditor::Which::Servers);
        QCOMPARE(editor.add(u"192.168.0.9"_s, u"192.168.0.32"_s, u"boss"_s).size(), 1);
        QCOMPARE(f.remote().servers().Count(), 1);
        // No MAC was given, so the entry's MAC is empty. The name is upper-cased and the entry is
        // active.
        QCOMPARE(*f.remote().servers().Items(0), (TClientServerItem{u"192.168.0.9"_s, u"BOSS"_s, QString(), true}));
        QVERIFY(f.sent().isEmpty());   // servers are asked when their dialog opens
    }

    void modifyAndRemove()
    {
        ListFixture f;
        RemoteListEditor editor(f.remote(), RemoteListEditor::Which::Clients);
        // The typed address belongs to another entry: nothing changes, nothing is shown.
        QVERIFY(!editor.modify(u"192.168.0.31"_s, u"192.168.0.32"_s, u"X"_s));
        // A clash with another entry fails quietly. In contrast, this computer's address on the
        // next line beeps and shows the error.
        QVERIFY(f.prompt.shown.isEmpty());
        QVERIFY(!editor.modify(u"192.168.0.31"_s, kOwn, u"X"_s));
        QCOMPARE(f.prompt.shown, QStringList({u"beep"_s, u"error: The IP address is not valid."_s}));
        // The same address with a new name and MAC; the inactive entry becomes active.
        QVERIFY(editor.modify(u"192.168.0.32"_s, u"192.168.000.032"_s, u"lab"_s, u"11:22:33:44:55:66"_s));
        QCOMPARE(*f.remote().clients().Items(1), (TClientServerItem{u"192.168.0.32"_s, u"LAB"_s, u"112233445566"_s, true}));
        // A successful Modify sends one power query to the modified address.
        QCOMPARE(f.sent(), QStringList{u"sdnpwr  -> 192.168.0.32:"_s + QString::number(f.engine->settings().remotePort)});

        f.prompt.shown.clear();
        // The answers are used in order. The first remove is declined, returns false and leaves
        // both entries; the second is confirmed.
        f.prompt.answers = {false, true};
        QVERIFY(!editor.remove({u"192.168.0.31"_s}));
        QCOMPARE(f.clientIps().size(), 2);
        QVERIFY(editor.remove({u"192.168.0.31"_s}));
        QCOMPARE(f.clientIps(), QStringList{u"192.168.0.32"_s});
        // Both confirmations are recorded, and the text of each begins with the list's name.
        QCOMPARE(f.prompt.shown.size(), 2);
        QVERIFY(f.prompt.shown.first().startsWith(u"confirm: Clients: "_s));
    }

    void membersAreActiveClients()
    {
        ListFixture f;
        RemoteListEditor editor(f.remote(), RemoteListEditor::Which::Clients);
        // .3 is added with an empty name and MAC, making it an active client that belongs to no
        // group.
        editor.add(u"192.168.0.3"_s, QString(), QString());
        ClientGroups &groups = f.remote().groups();
        QCOMPARE(groups.addGroup(u"Lab"_s, u"This Computer"_s), u"Lab"_s);
        // addMembers returns the number added, here 2. .32 is accepted even though it is inactive.
        QCOMPARE(groups.addMembers(u"Lab"_s, {u"192.168.0.32"_s, u"192.168.0.31"_s}), 2);
        // The inactive member is not shown; its membership stays.
        RemoteListEditor::Membership m = editor.membership(u"Lab"_s);
        QCOMPARE(m.members, QStringList{u"192.168.0.31"_s});
        // nonMembers holds only active clients outside the group. Inactive .32 appears in neither
        // list.
        QCOMPARE(m.nonMembers, QStringList{u"192.168.0.3"_s});
        editor.setActive(u"192.168.0.32"_s, true);
        m = editor.membership(u"Lab"_s);
        // Once .32 is active again it reappears in the members, in the order the members were
        // added rather than the list's order.
        QCOMPARE(m.members, QStringList({u"192.168.0.32"_s, u"192.168.0.31"_s}));

        // removeGroup asks for confirmation, and the single queued answer is yes.
        f.prompt.answers = {true};
        QVERIFY(editor.removeGroup(u"Lab"_s));
        QVERIFY(groups.groupNames().isEmpty());
    }

    void clientCommands()
    {
        ListFixture f;
        RemoteListEditor editor(f.remote(), RemoteListEditor::Which::Clients);
        const QString port = QString::number(f.engine->settings().remotePort);
        // wakeOnLan returns the number of addresses it handled. For each one it sends a packet
        // that is not a record (shown as "wol") to port 2050, plus a "Wake Up" command to the
        // remote port.
        QCOMPARE(editor.wakeOnLan({u"192.168.0.31"_s}), 1);
        QCOMPARE(f.sent(), QStringList({u"wol -> 192.168.0.31:2050"_s, u"sdncmd Wake Up -> 192.168.0.31:"_s + port}));
        f.sim.clearDatagrams();
        // One "Turn Off" command goes to each address, in the order given.
        QVERIFY(editor.turnOff({u"192.168.0.31"_s, u"192.168.0.32"_s}));
        QCOMPARE(f.sent(), QStringList({u"sdncmd Turn Off -> 192.168.0.31:"_s + port,
                                        u"sdncmd Turn Off -> 192.168.0.32:"_s + port}));
        f.sim.clearDatagrams();
        QVERIFY(editor.restart({u"192.168.0.32"_s}));
        QCOMPARE(f.sent(), QStringList{u"sdncmd Restart -> 192.168.0.32:"_s + port});
        // After the clear, the first datagram recorded is the Restart record; its request kind
        // shows that it runs now.
        const auto m = TRemoteMessage::unpack(f.sim.datagrams().first().data);
        QVERIFY(m);
        QCOMPARE(m->request.kind, int(TTimeSetting::tsNow));

        // Remote control off: nothing goes out.
        Settings s = f.engine->settings();
        s.remote = false;
        // With remote control switched off through the settings, the commands report failure (0
        // and false) and send nothing.
        f.engine->changeSettings(s, false, -1);
        f.sim.clearDatagrams();
        QCOMPARE(editor.wakeOnLan({u"192.168.0.31"_s}), 0);
        QVERIFY(!editor.turnOff({u"192.168.0.31"_s}));
        QVERIFY(f.sent().isEmpty());
    }
};

QTEST_MAIN(TestRemoteListsRules)
#include "tst_remotelists_rules.moc"
