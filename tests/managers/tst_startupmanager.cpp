// The start-up manager's rules over the simulated platform's autostart entries and two
// stores: the check-mark and Set Delay table by row kind, scope, delay and version code;
// and the managed entries read and started at logon and after a resume.

#include "TestSupport.h"
#include "core/Services.h"
#include "managers/ManagedEntries.h"
#include "managers/StartupManager.h"
#include "platform/sim/SimPlatform.h"
#include "settings/ConfigFolder.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QSignalSpy>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Tests the start-up manager's rules over a simulated platform and two file-backed stores, with
// each test building a fresh Fixture so nothing carries over between cases. The fixture seeds two
// plain current-user entries, one plain all-users entry, three managed current-user entries and
// one managed machine entry, and the StartupManager works over exactly these objects. state()
// flattens the plain entries and both stores' managed entries into one comparable string, and
// row() picks a row from manager.rows() by name. Cases then compare that string and the row after
// a check mark, a Set Delay, a removal, a read of odd stored values, or the logon start.
struct Fixture {
    test::TempFolder root;
    platform::SimPlatform sim;
    RegStore user{root.file(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s};
    RegStore machine{root.file(u"HKLM.reg"_s), u"HKEY_LOCAL_MACHINE"_s};
    Log log{root.file(u"nct.log"_s), {u"Simulated Linux"_s, u"sim"_s, true}};
    StartupManager manager{sim, user, machine, log};

    // Writes a managed entry under kStartupKey\name with the Path "/opt/none/<name>" and the given
    // Enabled and Delay strings, so managed(user, "late", "1", "2") shows as "u:late=1/2" in
    // state().
    static void managed(RegStore &store, const QString &name, const QString &enabled, const QString &delay)
    {
        const QString key = kStartupKey + u'\\' + name;
        store.writeString(key, u"Path"_s, u"/opt/none/"_s + name);
        store.writeString(key, u"Enabled"_s, enabled);
        store.writeString(key, u"Delay"_s, delay);
    }
    // Leaves the version code unset; checkMarkAndSetDelay sets it after construction, before any
    // manager call.
    Fixture()
    {
        sim.fakes().runEntriesUser = {{u"editor"_s, u"/opt/none/editor --x"_s}, {u"nocturo"_s, u"/usr/bin/nocturo"_s}};
        sim.fakes().runEntriesAll = {{u"agent"_s, u"/opt/none/agent"_s}};
        managed(user, u"late"_s, u"1"_s, u"2"_s);
        managed(user, u"off"_s, u"0"_s, u"0"_s);
        managed(user, u"on"_s, u"1"_s, u"0"_s);
        managed(machine, u"sys"_s, u"0"_s, u"0"_s);
    }
    // "U: plain user entries | A: plain all-users entries | u: user store | m: machine store"
    QString state()
    {
        // Each store's managed entries are sorted by name, so the string does not depend on the
        // order the store returns them in.
        QStringList parts;
        for (bool all : {false, true}) {
            QStringList names;
            for (const auto &e : sim.runEntries(all))
                names << e.name;
            parts << (all ? u"A:"_s : u"U:"_s) + names.join(u',');
        }
        for (RegStore *store : {&user, &machine}) {
            QStringList entries;
            for (const ManagedEntry &e : readManagedEntries(*store, kStartupKey, nullptr, {}))
                entries << e.name + u'=' + (e.enabled ? u"1/"_s : u"0/"_s) + QString::number(e.delay);
            entries.sort();
            parts << (store == &user ? u"u:"_s : u"m:"_s) + entries.join(u',');
        }
        return parts.join(u" | "_s);
    }
    // Returns a default-built StartupRow when no row has the name; callers detect this by
    // comparing the returned name.
    StartupRow row(const QString &name)
    {
        for (const StartupRow &r : manager.rows())
            if (r.name == name)
                return r;
        return {};
    }
};
// The state straight after construction, expected again in every case that must write nothing.
const QString kBefore = u"U:editor,nocturo | A:agent | u:late=1/2,off=0/0,on=1/0 | m:sys=0/0"_s;
} // namespace

class TestStartupManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows come in four groups: plain all-users, plain current-user, managed machine, then managed
    // current-user.
    void rowsInTheirFourGroups()
    {
        Fixture f;
        QCOMPARE(f.state(), kBefore);
        QStringList shown;
        for (const StartupRow &r : f.manager.rows())
            shown << r.name + (r.kind == StartupKind::Plain ? u" plain"_s : u" managed"_s)
                         + (r.scope == StartupScope::AllUsers ? u" all"_s : u" user"_s);
        QCOMPARE(shown, (QStringList{u"agent plain all"_s, u"editor plain user"_s, u"nocturo plain user"_s,
                                     u"sys managed all"_s, u"late managed user"_s, u"off managed user"_s,
                                     u"on managed user"_s}));
    }

    void checkMarkAndSetDelay_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");   // "check", "uncheck" or "delay N"
        QTest::addColumn<bool>("checkedAfter");
        QTest::addColumn<QString>("after");
        QTest::newRow("plain unchecked") << 21 << u"editor"_s << u"uncheck"_s << false
                                         << u"U:nocturo | A:agent | u:editor=0/0,late=1/2,off=0/0,on=1/0 | m:sys=0/0"_s;
        QTest::newRow("plain delayed") << 21 << u"editor"_s << u"delay 7"_s << true
                                       << u"U:nocturo | A:agent | u:editor=1/7,late=1/2,off=0/0,on=1/0 | m:sys=0/0"_s;
        // A delay of 0 on a plain entry leaves it plain, so nothing changes.
        QTest::newRow("plain, delay 0") << 21 << u"editor"_s << u"delay 0"_s << true << kBefore;
        QTest::newRow("managed with a delay unchecked") << 21 << u"late"_s << u"uncheck"_s << false
                                                        << u"U:editor,nocturo | A:agent | u:late=0/2,off=0/0,on=1/0 | m:sys=0/0"_s;
        QTest::newRow("managed with a delay, new delay") << 21 << u"late"_s << u"delay 9"_s << true
                                                         << u"U:editor,nocturo | A:agent | u:late=1/9,off=0/0,on=1/0 | m:sys=0/0"_s;
        // A delay of 0 turns a managed entry back into a plain current-user entry, and it leaves
        // the store.
        QTest::newRow("managed with a delay, delay 0") << 21 << u"late"_s << u"delay 0"_s << true
                                                       << u"U:editor,late,nocturo | A:agent | u:off=0/0,on=1/0 | m:sys=0/0"_s;
        // Checking a disabled managed entry with no delay also makes it plain again.
        QTest::newRow("managed off without delay checked") << 21 << u"off"_s << u"check"_s << true
                                                           << u"U:editor,nocturo,off | A:agent | u:late=1/2,on=1/0 | m:sys=0/0"_s;
        QTest::newRow("managed off, delay 0: active") << 21 << u"off"_s << u"delay 0"_s << true
                                                      << u"U:editor,nocturo,off | A:agent | u:late=1/2,on=1/0 | m:sys=0/0"_s;
        // An enabled managed entry with delay 0 looks plain; it stays managed, now off.
        QTest::newRow("managed on without delay unchecked") << 21 << u"on"_s << u"uncheck"_s << false
                                                            << u"U:editor,nocturo | A:agent | u:late=1/2,off=0/0,on=0/0 | m:sys=0/0"_s;
        // The program's own entry keeps its check mark and is never written, whatever is asked.
        QTest::newRow("own entry unchecked") << 21 << u"nocturo"_s << u"uncheck"_s << true << kBefore;
        QTest::newRow("own entry delayed") << 21 << u"nocturo"_s << u"delay 5"_s << true << kBefore;
        // Under code 21 the all-users rows write nothing, yet the row's check mark still follows
        // the request.
        QTest::newRow("all users, code 21, unchecked") << 21 << u"agent"_s << u"uncheck"_s << false << kBefore;
        QTest::newRow("all users, code 21, checked") << 21 << u"sys"_s << u"check"_s << true << kBefore;
        QTest::newRow("all users, code 21, delayed") << 21 << u"agent"_s << u"delay 5"_s << true << kBefore;
        // Under code 11 unchecking moves the plain all-users entry into the machine store as
        // disabled, and checking moves it back.
        QTest::newRow("all users, code 11, unchecked") << 11 << u"agent"_s << u"uncheck"_s << false
                                                       << u"U:editor,nocturo | A: | u:late=1/2,off=0/0,on=1/0 | m:agent=0/0,sys=0/0"_s;
        QTest::newRow("all users, code 11, checked") << 11 << u"sys"_s << u"check"_s << true
                                                     << u"U:editor,nocturo | A:agent,sys | u:late=1/2,off=0/0,on=1/0 | m:"_s;
    }
    void checkMarkAndSetDelay()
    {
        QFETCH(int, version);
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(bool, checkedAfter);
        QFETCH(QString, after);
        Fixture f;
        f.sim.fakes().versionCode = version;
        StartupRow row = f.row(name);
        QCOMPARE(row.name, name);
        if (action.startsWith(u"delay"_s)) {
            QList<StartupRow> rows{row};
            // mid(6) skips "delay ", so "delay 7" gives 7; setDelay updates the rows in the list
            // in place, hence the copy back into row.
            f.manager.setDelay(rows, action.mid(6).toInt());
            row = rows[0];
        } else {
            f.manager.setChecked(row, action == u"check"_s);
        }
        QCOMPARE(row.checked, checkedAfter);
        QCOMPARE(f.state(), after);
        // When nothing was written, a reread would only repeat the starting row, so only changed
        // cases compare kind and delay.
        if (after != kBefore) {   // the row shows what was written
            const StartupRow reread = f.row(name);
            QCOMPARE(row.kind, reread.kind);
            QCOMPARE(row.delay, reread.delay);
        }
    }

    void removeWhateverTheVersion()
    {
        Fixture f;
        // Every row goes, including the own entry and the all-users rows, with the version code
        // left at its default.
        f.manager.remove(f.manager.rows());
        QCOMPARE(f.state(), u"U: | A: | u: | m:"_s);
    }

    // The reader's rules, shared by the logon start and the resume.
    void readerRules()
    {
        Fixture f;
        // The odd entry carries padded path text, a non-numeric delay and an integer Enabled; the
        // reader trims the path, takes the delay as 0 and treats Enabled as on.
        const QString key = kStartupKey + u"\\odd"_s;
        f.user.writeString(key, u"Path"_s, u"  /opt/none/odd  "_s);
        f.user.writeString(key, u"Delay"_s, u"abc"_s);
        f.user.writeInteger(key, u"Enabled"_s, 1);   // the wrong type: on
        // An integer Path makes "broken" unreadable, so it is dropped and only late, off, on and
        // odd remain.
        f.user.writeInteger(kStartupKey + u"\\broken"_s, u"Path"_s, 3);
        const auto entries = readManagedEntries(f.user, kStartupKey, &f.log, u"Startup"_s);
        QCOMPARE(entries.last(), (ManagedEntry{u"odd"_s, u"/opt/none/odd"_s, 0, true}));
        QCOMPARE(entries.size(), 4);   // "broken" is left out
        const QByteArray log = test::readAll(f.root.file(u"nct.log"_s));
        QVERIFY(log.contains("Startup 'abc' is not a valid integer value - handled"));
        QVERIFY(log.contains("Invalid data type for 'Enabled' - handled"));
        QVERIFY(log.contains("Invalid data type for 'Path' - handled"));
    }

    void startedAtLogon_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<int>("waiting");
        // The expected count equals the started entries with a nonzero delay: early and late here,
        // late alone without administrator rights.
        QTest::newRow("administrator: all users first") << true
            << QStringList{u"/opt/none/early"_s, u"/opt/none/late"_s, u"/opt/none/on"_s} << 2;
        QTest::newRow("no administrator: the user's only") << false
            << QStringList{u"/opt/none/late"_s, u"/opt/none/on"_s} << 1;
    }
    void startedAtLogon()
    {
        QFETCH(bool, administrator);
        QFETCH(QStringList, started);
        QFETCH(int, waiting);
        Fixture f;
        Fixture::managed(f.machine, u"early"_s, u"1"_s, u"1"_s);
        // The machine store is reached only through its file path in Folders, not through the
        // fixture's RegStore object.
        Folders folders;
        folders.machineStore = f.machine.filePath();
        Services services;
        services.platform = &f.sim;
        services.log = &f.log;
        services.folders = &folders;
        services.userStore = &f.user;
        services.administrator = administrator;
        QObject owner;
        QCOMPARE(startDelayedPrograms(services, &owner), waiting);
        QStringList seen;
        // Keeps the first argument of each reported call, so "startProgram(/opt/none/late, )"
        // becomes "/opt/none/late".
        f.sim.setReporter([&](const QString &line) { seen << line.section(u'(', 1).section(u',', 0, 0); });
        // The generous timeout leaves room for the delayed entries to start.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), started.size(), 15000);
        // The extra wait lets any start beyond the expected ones arrive, so the comparison below
        // would catch it.
        QTest::qWait(200);
        // Sorting drops the order of arrival, which this test does not check.
        seen.sort();
        QCOMPARE(seen, started);
    }
};

// The manager tests need no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestStartupManager)
#include "tst_startupmanager.moc"
