/*
 * Tests ClientGroups, which keeps named groups of client IP addresses in an XML file, through one
 * Qt Test class whose slots each build a GroupsFixture over a temporary Groups.xml. The fixture
 * writes the given bytes, loads them, and offers reloaded(), so a test can check what a later load
 * of the saved file returns. The tests expect every accepted change to be saved at once. For each
 * refused change they compare the file bytes before and after, to prove nothing was written.
 * Client lists for filtering and pruning come from clients().
 */
#include "remote/ClientGroups.h"
#include "remote/ClientServerList.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Passed as the reserved name to addGroup and renameGroup. The naming rows show it is refused in
// any case and also with its blank removed ("ThisComputer").
const QString kThisComputer = u"This Computer"_s;

// A groups document in a temporary folder, loaded from the given bytes (none: no file).
struct GroupsFixture {
    // Declared before path because members are initialised in declaration order, and path's
    // initialiser asks dir for a file name.
    test::TempFolder dir;
    ClientGroups groups;
    QString path = dir.file(u"Groups.xml"_s);
    QString loadError;
    bool loaded = false;

    explicit GroupsFixture(const QByteArray &bytes = {})
    {
        // The default null QByteArray writes no file, so load sees a missing file. An empty but
        // non-null QByteArray("") does write an empty file, which damagedFileIsSetAside expects to
        // be refused.
        if (!bytes.isNull())
            test::writeAll(path, bytes);
        // The result and message are only recorded; each test decides whether a failed load is
        // expected.
        loaded = groups.load(path, &loadError);
    }
    // What a fresh load of the saved file gives.
    ClientGroups reloaded() const
    {
        ClientGroups back;
        // The load result is not checked here; callers compare the lists the reloaded document
        // returns.
        back.load(path);
        return back;
    }
};

// Office lists .7, .9, .8 out of order to show members() keeps file order. Empty has no members.
// .9 sits in both Office and Lab, so one client change shows up in two groups.
const QByteArray kOffice =
    "<?xml version=\"1.0\"?>\n"
    "<Groups>\n"
    "  <Office>\n"
    "    <IP-192.168.0.7/>\n"
    "    <IP-192.168.0.9/>\n"
    "    <IP-192.168.0.8/>\n"
    "  </Office>\n"
    "  <Empty/>\n"
    "  <Lab><IP-192.168.0.9/></Lab>\n"
    "</Groups>\n";

// Builds a client list from (ip, active) pairs, leaving the two middle fields of TClientServerItem
// default.
TClientServerList clients(const QList<std::pair<QString, bool>> &entries)
{
    TClientServerList list;
    for (const auto &[ip, active] : entries)
        list.Add(TClientServerItem{ip, {}, {}, active});
    return list;
}

} // namespace

class TestClientGroups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsGroupsAndMembers()
    {
        GroupsFixture f(kOffice);
        QVERIFY2(f.loaded, qPrintable(f.loadError));
        // groupNames() keeps file order and includes the memberless Empty.
        QCOMPARE(f.groups.groupNames(), QStringList({u"Office"_s, u"Empty"_s, u"Lab"_s}));
        // groupsWithMembers() leaves out Empty and does not follow file order: Lab comes before
        // Office.
        QCOMPARE(f.groups.groupsWithMembers(), QStringList({u"Lab"_s, u"Office"_s}));
        QCOMPARE(f.groups.members(u"Office"_s), QStringList({u"192.168.0.7"_s, u"192.168.0.9"_s, u"192.168.0.8"_s}));
        QCOMPARE(f.groups.members(u"Nowhere"_s), QStringList());
    }

    void groupMembersAreActiveClientsOnly_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("members");
        // .7 is active and kept, .9 is inactive and dropped, and .8 is dropped because it is
        // absent from the client list.
        QTest::newRow("inactive and unknown left out") << u"Office"_s << QStringList{u"192.168.0.7"_s};
        QTest::newRow("group of an inactive client only") << u"Lab"_s << QStringList{};
        QTest::newRow("group without members") << u"Empty"_s << QStringList{};
        QTest::newRow("unknown group") << u"Home"_s << QStringList{};
        // Lookup by name is exact here, while addGroup's duplicate check ignores case ("OFFICE"
        // row).
        QTest::newRow("group names are exact") << u"office"_s << QStringList{};
    }

    void groupMembersAreActiveClientsOnly()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, members);
        GroupsFixture f(kOffice);
        // .7 active, .9 inactive, .8 not a client at all
        const TClientServerList list = clients({{u"192.168.0.7"_s, true}, {u"192.168.0.9"_s, false}});
        QCOMPARE(f.groups.GroupMembers(group, list), members);
    }

    void pruneRemovesMembersThatAreNoClients()
    {
        GroupsFixture f(kOffice);
        // .9 stays a client (inactive) and so stays a member; .7 and .8 are gone
        QVERIFY(f.groups.PruneGroups(clients({{u"192.168.0.9"_s, false}})));
        QCOMPARE(f.groups.members(u"Office"_s), QStringList({u"192.168.0.9"_s}));
        QCOMPARE(f.groups.members(u"Lab"_s), QStringList({u"192.168.0.9"_s}));
        // with no clients at all every group is emptied and no longer offered as a target
        QVERIFY(f.groups.PruneGroups(TClientServerList()));
        QCOMPARE(f.groups.groupsWithMembers(), QStringList());
        const ClientGroups back = f.reloaded();
        QCOMPARE(back.groupNames(), QStringList({u"Office"_s, u"Empty"_s, u"Lab"_s}));
        QCOMPARE(back.groupsWithMembers(), QStringList());
    }

    void addGroupAppliesTheNamingRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("blanks removed") << u"My Office"_s << u"MyOffice"_s;
        QTest::newRow("trimmed, tabs and controls removed") << u"  Second\tFloor\u0007 "_s << u"SecondFloor"_s;
        QTest::newRow("digits, dash, dot, underscore") << u"Lab-2.b_x"_s << u"Lab-2.b_x"_s;
        QTest::newRow("non-ASCII letters after the first") << u"B\u00fcro"_s << u"B\u00fcro"_s;
        QTest::newRow("empty") << u"   "_s << QString();
        QTest::newRow("starts with a digit") << u"2ndFloor"_s << QString();
        QTest::newRow("starts with underscore") << u"_Hidden"_s << QString();
        QTest::newRow("starts with a non-ASCII letter") << u"\u00c9tage"_s << QString();
        QTest::newRow("this computer") << u"this computer"_s << QString();
        QTest::newRow("this computer without the blank") << u"ThisComputer"_s << QString();
        QTest::newRow("existing group, other case") << u"OFFICE"_s << QString();
        // "Off ice" becomes "Office" once blanks go, which collides with the existing group.
        QTest::newRow("existing group after blank removal") << u"Off ice"_s << QString();
        // Group names become XML element names, so characters an element name cannot hold make the
        // name refused.
        QTest::newRow("no element name: colon") << u"a:b"_s << QString();
        QTest::newRow("no element name: slash") << u"a/b"_s << QString();
        QTest::newRow("no element name: angle bracket") << u"a<b>"_s << QString();
    }

    void addGroupAppliesTheNamingRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        GroupsFixture f(kOffice);
        const QByteArray before = test::readAll(f.path);
        QCOMPARE(f.groups.addGroup(typed, kThisComputer), stored);
        // An empty result means refused. The in-memory list and the file bytes must then both be
        // unchanged.
        if (stored.isEmpty()) {
            QCOMPARE(f.groups.groupNames(), QStringList({u"Office"_s, u"Empty"_s, u"Lab"_s}));
            QCOMPARE(test::readAll(f.path), before);
        } else {
            // An accepted group is appended after the existing ones and survives a reload.
            QCOMPARE(f.reloaded().groupNames(), QStringList({u"Office"_s, u"Empty"_s, u"Lab"_s, stored}));
        }
    }

    void firstGroupCreatesTheFile()
    {
        GroupsFixture f;
        // A missing file is not an error; load succeeds with no groups and creates no file.
        QVERIFY(f.loaded);
        QVERIFY(!QFile::exists(f.path));
        QCOMPARE(f.groups.addGroup(u"Office"_s, kThisComputer), u"Office"_s);
        QVERIFY(f.groups.addMember(u"Office"_s, u"10.0.0.1"_s));
        const QByteArray saved = test::readAll(f.path);
        QVERIFY2(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), saved.constData());
        // Members are stored as elements named by "IP-" followed by the address.
        QVERIFY2(saved.contains("<Groups>") && saved.contains("<IP-10.0.0.1/>"), saved.constData());
        QCOMPARE(f.reloaded().members(u"Office"_s), QStringList({u"10.0.0.1"_s}));
    }

    void renameKeepsMembersAndPlace()
    {
        GroupsFixture f(kOffice);
        // Renaming applies the same blank removal as addGroup and keeps the group's position and
        // member order.
        QCOMPARE(f.groups.renameGroup(u"Office"_s, u"Head Office"_s, kThisComputer), u"HeadOffice"_s);
        const ClientGroups back = f.reloaded();
        QCOMPARE(back.groupNames(), QStringList({u"HeadOffice"_s, u"Empty"_s, u"Lab"_s}));
        QCOMPARE(back.members(u"HeadOffice"_s), QStringList({u"192.168.0.7"_s, u"192.168.0.9"_s, u"192.168.0.8"_s}));
    }

    void renameRefusals_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newText");
        QTest::newRow("unknown group") << u"Nowhere"_s << u"Other"_s;
        // "lab" matches the existing Lab ignoring case, so the rename is refused.
        QTest::newRow("name of another group") << u"Office"_s << u"lab"_s;
        QTest::newRow("this computer") << u"Office"_s << u"THIS COMPUTER"_s;
        QTest::newRow("starts with a digit") << u"Office"_s << u"1st"_s;
        QTest::newRow("empty") << u"Office"_s << u" "_s;
    }

    void renameRefusals()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newText);
        GroupsFixture f(kOffice);
        const QByteArray before = test::readAll(f.path);
        QCOMPARE(f.groups.renameGroup(oldName, newText, kThisComputer), QString());
        QCOMPARE(f.groups.groupNames(), QStringList({u"Office"_s, u"Empty"_s, u"Lab"_s}));
        QCOMPARE(test::readAll(f.path), before);
    }

    void membersAddedAndRemoved()
    {
        GroupsFixture f(kOffice);
        QVERIFY(f.groups.addMember(u"Empty"_s, u"10.0.0.5"_s));
        QVERIFY(f.groups.addMember(u"Empty"_s, u"10.0.0.6"_s));
        QVERIFY(!f.groups.addMember(u"Empty"_s, u"10.0.0.5"_s));    // already a member
        QVERIFY(!f.groups.addMember(u"Nowhere"_s, u"10.0.0.5"_s));  // no such group
        // The blank in the address makes it unusable as an element name.
        QVERIFY(!f.groups.addMember(u"Empty"_s, u"10.0.0.5 x"_s));  // no element name
        QVERIFY(!f.groups.addMember(u"Empty"_s, u"a<b"_s));
        QVERIFY(f.groups.removeMember(u"Office"_s, u"192.168.0.9"_s));
        // The second removal finds nothing and returns false, as does the second removeGroup.
        QVERIFY(!f.groups.removeMember(u"Office"_s, u"192.168.0.9"_s));
        QVERIFY(f.groups.removeGroup(u"Lab"_s));
        QVERIFY(!f.groups.removeGroup(u"Lab"_s));
        const ClientGroups back = f.reloaded();
        QCOMPARE(back.groupNames(), QStringList({u"Office"_s, u"Empty"_s}));
        // New members are kept in the order they were added.
        QCOMPARE(back.members(u"Empty"_s), QStringList({u"10.0.0.5"_s, u"10.0.0.6"_s}));
        QCOMPARE(back.members(u"Office"_s), QStringList({u"192.168.0.7"_s, u"192.168.0.8"_s}));
    }

    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("not XML") << QByteArray("[Office]\r\nIP=1\r\n");
        QTest::newRow("unclosed element") << QByteArray("<Groups><Office></Groups>");
        QTest::newRow("other root") << QByteArray("<Clients><Office/></Clients>");
        QTest::newRow("root differs in case") << QByteArray("<groups/>");
        QTest::newRow("undeclared entity") << QByteArray("<Groups><A>&boom;</A></Groups>");
        // Nests 100 levels below the root, beyond the depth the reader accepts.
        QTest::newRow("too deep") << QByteArray("<Groups>" + QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100) + "</Groups>");
        QTest::newRow("too many groups") << QByteArray("<Groups>" + QByteArray("<g/>").repeated(ClientGroups::kMaxGroups + 1) + "</Groups>");
        QTest::newRow("too many members")
            << QByteArray("<Groups><g>" + QByteArray("<m/>").repeated(ClientGroups::kMaxMembers + 1) + "</g></Groups>");
        // The spaces alone reach kMaxFileSize, so the root tags push the file over the limit.
        QTest::newRow("over 1 MiB") << QByteArray("<Groups>" + QByteArray(ClientGroups::kMaxFileSize, ' ') + "</Groups>");
    }

    void damagedFileIsSetAside()
    {
        QFETCH(QByteArray, bytes);
        GroupsFixture f(bytes);
        QVERIFY(!f.loaded);
        // A refused file is renamed to Groups.xml.damaged with its bytes untouched, and the error
        // message names that file.
        QVERIFY2(f.loadError.contains(u"Groups.xml.damaged"_s), qPrintable(f.loadError));
        QVERIFY(!QFile::exists(f.path));
        QCOMPARE(test::readAll(f.path + u".damaged"_s), bytes);
        QCOMPARE(f.groups.groupNames(), QStringList());
        // the document works on: a new group goes into a new file at the same place
        QCOMPARE(f.groups.addGroup(u"Office"_s, kThisComputer), u"Office"_s);
        QCOMPARE(f.reloaded().groupNames(), QStringList({u"Office"_s}));
    }

    void limitsAreAllowedUpToTheirValue()
    {
        // Exactly kMaxGroups groups still load; the limit is inclusive.
        GroupsFixture f("<Groups>" + QByteArray("<g/>").repeated(ClientGroups::kMaxGroups) + "</Groups>");
        QVERIFY2(f.loaded, qPrintable(f.loadError));
        QCOMPARE(f.groups.groupNames().size(), ClientGroups::kMaxGroups);
        // one more would make a file that is refused when read back
        QCOMPARE(f.groups.addGroup(u"OneMore"_s, kThisComputer), QString());
        QCOMPARE(f.groups.groupNames().size(), ClientGroups::kMaxGroups);
    }

    void changeThatMakesTheFileTooLargeIsRefused()
    {
        GroupsFixture f("<Groups><Office/></Groups>");
        const auto addresses = [](int from, int count) {
            QStringList ips;
            for (int i = from; i < from + count; ++i)
                ips.append(u"10.%1.%2.%3"_s.arg(i / 65536).arg(i / 256 % 256).arg(i % 256));
            return ips;
        };
        // 40 000 members fit in the file, 40 000 more would not even written compact: none of them is added
        QCOMPARE(f.groups.addMembers(u"Office"_s, addresses(0, 40000)), 40000);
        // addMembers is all or nothing. It returns the count added, here 0, when the result would
        // pass the size limit.
        QCOMPARE(f.groups.addMembers(u"Office"_s, addresses(40000, 40000)), 0);
        QCOMPARE(f.groups.members(u"Office"_s).size(), 40000);
        // A name longer than kMaxFileSize can never fit, so the rename is refused and Office keeps
        // its name.
        QCOMPARE(f.groups.renameGroup(u"Office"_s, u"A"_s + QString(ClientGroups::kMaxFileSize, u'a'), kThisComputer), QString());
        QCOMPARE(f.groups.groupNames(), QStringList({u"Office"_s}));
        QVERIFY(QFile(f.path).size() <= ClientGroups::kMaxFileSize);
        QCOMPARE(f.reloaded().members(u"Office"_s), addresses(0, 40000));
        // many removed with one save
        QCOMPARE(f.groups.removeMembers(u"Office"_s, addresses(100, 39900) << u"10.9.9.9"_s), 39900);
        QCOMPARE(f.reloaded().members(u"Office"_s), addresses(0, 100));
    }

    void fileNearTheLimitIsSavedCompact()
    {
        // compact it is within the limit, indented it would not be
        const QByteArray member("<IP-10.0.0.1/>");
        // Each member element is 14 bytes. Indenting each of the 60000 would add line breaks and
        // spaces per member.
        GroupsFixture f("<Groups><g>" + member.repeated(60000) + "</g></Groups>");
        QVERIFY2(f.loaded, qPrintable(f.loadError));
        QVERIFY(f.groups.PruneGroups(clients({{u"10.0.0.1"_s, true}})));
        QVERIFY(QFile(f.path).size() <= ClientGroups::kMaxFileSize);
        QCOMPARE(f.reloaded().members(u"g"_s).size(), 60000);
    }

    void declaredEncodingIsReadAndUtf8Written()
    {
        // The declared ISO-8859-1 encoding makes byte 0xFC read as ü, giving the group name Büro.
        GroupsFixture f("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Groups><B\xfcro/></Groups>");
        QVERIFY2(f.loaded, qPrintable(f.loadError));
        QCOMPARE(f.groups.groupNames(), QStringList({u"B\u00fcro"_s}));
        QVERIFY(f.groups.addMember(u"B\u00fcro"_s, u"10.0.0.1"_s));
        const QByteArray saved = test::readAll(f.path);
        // Saving always writes UTF-8, so ü becomes the two bytes C3 BC inside the element name.
        QVERIFY2(saved.contains("encoding=\"UTF-8\"") && saved.contains("<B\xc3\xbcro>"), saved.constData());
        QCOMPARE(f.reloaded().members(u"B\u00fcro"_s), QStringList({u"10.0.0.1"_s}));
    }

    // Processing instructions mean nothing in this file, and the reader takes some that it
    // refuses once written back (a fuzzing finding): none is kept, so a save reads back.
    void processingInstructionsAreDropped()
    {
        // One instruction precedes the root and another sits inside it; neither is kept after the
        // save below.
        GroupsFixture f("<?{Jiso8859jips?>\n<Groups><?also here?><Lab/></Groups>\n");
        QVERIFY2(f.loaded, qPrintable(f.loadError));
        QVERIFY(f.groups.addMember(u"Lab"_s, u"10.0.0.1"_s));
        const QByteArray saved = test::readAll(f.path);
        QCOMPARE(saved.count("<?"), 1);   // the declaration only
        ClientGroups back;
        QString error;
        QVERIFY2(back.load(f.path, &error), qPrintable(error));
        QCOMPARE(back.members(u"Lab"_s), QStringList({u"10.0.0.1"_s}));
    }

    void failedSaveIsReported()
    {
        GroupsFixture f(kOffice);
        // Caps file sizes in the fixture's folder, so every save there fails while the original
        // file stays readable.
        test::BlockedWrites blocked(test::BlockedWrites::FileSizeLimit, f.dir.path());
        QVERIFY(blocked.active());
        // The group is still added in memory and its name returned; the failure shows only through
        // lastSaveError().
        QCOMPARE(f.groups.addGroup(u"Home"_s, kThisComputer), u"Home"_s);
        QVERIFY(!f.groups.lastSaveError().isEmpty());
        // A failed save makes PruneGroups return false even though the pruning itself was done.
        QVERIFY(!f.groups.PruneGroups(TClientServerList()));
        QString error;
        QVERIFY(!f.groups.save(&error));
        QVERIFY(!error.isEmpty());
        // The failed saves left the original bytes in place.
        QCOMPARE(test::readAll(f.path), kOffice);
    }
};

// Runs the slots without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestClientGroups)
#include "tst_clientgroups.moc"
