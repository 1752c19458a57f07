// The idle table: its names, "Power.ini" read and written, and the check that fires an
// entry once per idle stretch unless an exempt application runs.

#include "EngineFixture.h"
#include "core/TaskList.h"
#include "triggers/IdleTable.h"
#include "util/IniFile.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

class TestIdleTable : public QObject {
    Q_OBJECT

    struct Fixture {
        test::EngineFixture f;
        std::unique_ptr<IdleTable> table;

        // Only a null array skips the file; an empty but non-null one writes an empty "Power.ini".
        explicit Fixture(const QByteArray &powerIni = QByteArray())
        {
            if (!powerIni.isNull())
                test::writeAll(f.configFile(u"Power.ini"_s), powerIni);
            f.start();
            // Built after start from the engine's services. The kind names are filled before
            // `load()`, so loaded sections replace them from entry 0 on.
            table = std::make_unique<IdleTable>(f.engine->services());
            table->fillWithKindNames();
            table->load();
        }
        void setIdle(quint32 seconds) { f.sim.fakes().idleSeconds = seconds; }
        // One log line per firing, so this counts firings.
        int firings() const { return int(f.logLines().filter(u" - ---Idle Time Manager---"_s).size()); }
    };

private Q_SLOTS:
    void startsWithTheKindNames()
    {
        Fixture x;
        const auto &e = x.table->entries();
        QCOMPARE(e[0].name, u"Turn Off"_s);
        // 27 entries in all (index 26 is the last); the kind list skips "Turn On".
        QCOMPARE(e[1].name, u"Restart"_s);      // no "Turn On"
        QCOMPARE(e[26].name, u"Download"_s);
        for (const TIdleTaskEntry &entry : e)
            QVERIFY(!entry.active && entry.period == 0 && entry.parameter.isEmpty());
    }

    void loadsPowerIniInOrder()
    {
        test::TempFolder apps;
        test::writeAll(apps.file(u"player"_s), "x");
        // [Message] has no Period or Active, so those read as 0 and false.
        QByteArray ini = "[Beep]\r\nParam=p\r\nPeriod=5\r\nActive=1\r\n[Message]\r\nParam=Hello\r\n";
        for (int i = 0; i < 30; ++i)
            ini += "[Extra" + QByteArray::number(i) + "]\r\nPeriod=1\r\n";
        ini += "[Applications]\r\nplayer=" + apps.file(u"player"_s).toUtf8() + "\r\nSome Window=Some Window\r\n";
        Fixture x(ini);
        const auto &e = x.table->entries();
        QCOMPARE(e[0], (TIdleTaskEntry{u"Beep"_s, u"p"_s, 5, true}));
        QCOMPARE(e[1], (TIdleTaskEntry{u"Message"_s, u"Hello"_s, 0, false}));
        // Beep, Message, then Extra0 to Extra24 fill the 27 entries; "Extra25" is the first
        // section ignored.
        QCOMPARE(e[26].name, u"Extra24"_s);     // 27 entries; later sections are ignored, said once
        auto tooMany = [&x] { return x.f.logLines().filter(u"more than 27 settings; \"Extra25\""_s).size(); };
        const auto before = tooMany();
        x.table->load();
        // Each load logs the overflow once more.
        QCOMPARE(tooMany(), before + 1);
        // Exempt applications keep file order; a title is stored as both key and value.
        QCOMPARE(x.table->exemptApplications(), (QStringList{apps.file(u"player"_s), u"Some Window"_s}));
    }

    void savesEachNameOnceForAdministratorsOnly()
    {
        Fixture x;
        x.table->entry(0) = {u"Beep"_s, QString(), 10, true};
        // The name matches entry 0's when case is ignored, so save must keep one section only.
        x.table->entry(5) = {u"beep"_s, u"later"_s, 3, true};   // the same name again
        x.table->exemptApplications() = {u"Some Window"_s};
        x.f.sim.clearCalls();
        QVERIFY(x.table->save());
        // Saving records one notice call and no other.
        QCOMPARE(x.f.sim.callTexts(), QStringList{u"postChangeNotice(2)"_s});
        const IniFile ini(x.f.configFile(u"Power.ini"_s));
        QCOMPARE(ini.sections().first(), u"Beep"_s);
        QCOMPARE(ini.sections().filter(u"beep"_s, Qt::CaseInsensitive).size(), 1);
        // The first entry with the name wins: its period, 10, is the one written.
        QCOMPARE(ini.readInteger(u"Beep"_s, u"Period"_s, 0), 10);
        QCOMPARE(ini.sections().last(), u"Applications"_s);
        QCOMPARE(ini.readString(u"Applications"_s, u"Some Window"_s), u"Some Window"_s);

        Fixture notAdmin;
        notAdmin.f.sim.fakes().administrator = false;
        // Both the simulator's and the engine's administrator flags are cleared, so save fails and
        // writes no file.
        notAdmin.f.engine->services().administrator = false;
        QVERIFY(!notAdmin.table->save());
        QVERIFY(!QFile::exists(notAdmin.f.configFile(u"Power.ini"_s)));
    }

    // The next check waits for the earliest moment an entry can fire: its period less the
    // idle seconds read, or its whole period for one already passed (the person may become
    // active at once); nothing while no entry is on; half a minute while the session tells
    // no idle time.
    void nextCheckIsTheEarliestPossibleFiring_data()
    {
        QTest::addColumn<int>("idle");
        QTest::addColumn<qint64>("expectedMs");
        QTest::newRow("both ahead") << 30 << qint64(30'000);     // 1 min - 30 s
        QTest::newRow("one passed") << 90 << qint64(60'000);     // 1 min again, not 5 min - 90 s
        QTest::newRow("both passed") << 400 << qint64(60'000);
        QTest::newRow("unknown") << -1 << qint64(30'000);
    }
    void nextCheckIsTheEarliestPossibleFiring()
    {
        QFETCH(int, idle);
        QFETCH(qint64, expectedMs);
        Fixture x;
        // With no entry on, there is no next check (-1).
        QCOMPARE(x.table->msToNextCheck(), qint64(-1));
        // Beep every 5 min and Message every 1 min. With idle 90 the Message moment has passed, so
        // it waits its whole 60 s, while Beep would wait 300 − 90 = 210 s. The earlier, 60 s, is
        // the next check.
        x.table->entry(21) = {u"Beep"_s, QString(), 5, true};
        x.table->entry(20) = {u"Message"_s, u"Idle"_s, 1, true};
        x.table->entry(19) = {u"Restart"_s, QString(), 2, false};   // off: no moment of its own
        x.f.sim.fakes().idleSeconds = idle < 0 ? std::nullopt : std::optional<quint32>(quint32(idle));
        x.table->startChecking();
        const qint64 next = x.table->msToNextCheck();
        // Allows up to one second of clock movement below the expected wait.
        QVERIFY2(next <= expectedMs && next > expectedMs - 1000, qPrintable(QString::number(next)));
        for (int i : {20, 21})
            x.table->entry(i).active = false;
        QCOMPARE(x.table->msToNextCheck(), qint64(-1));
    }

    void firesOncePerIdleStretch()
    {
        Fixture x;
        x.table->entry(21) = {u"Beep"_s, QString(), 10, true};
        // Both periods are 10 min = 600 s, so both fire on the tick that reads 600.
        x.table->entry(20) = {u"Message"_s, u"Idle"_s, 10, true};   // same period: same tick
        x.table->entry(0) = {u"Turn Off"_s, QString(), 0, true};     // period 0 never fires
        x.setIdle(599);
        x.table->check();
        QCOMPARE(x.firings(), 0);
        x.setIdle(600);
        x.table->check();
        QCOMPARE(x.firings(), 2);
        QCOMPARE(x.f.engine->tasks().count(), 2);
        // Neither a second tick at 600 nor one at 601 fires again in the same stretch.
        x.table->check();                  // the next tick in the same second
        x.setIdle(601);
        x.table->check();
        QCOMPARE(x.firings(), 2);
        // A reading below the last one means new input and starts a new stretch.
        x.setIdle(3);                      // new input, a new stretch
        x.table->check();
        x.setIdle(600);
        x.table->check();
        QCOMPARE(x.firings(), 4);
    }

    // Readings of successive ticks (-1: the session tells no idle time) and how often an
    // entry of `period` minutes fires over them.
    void firesWhenTheIdleTimePassesThePeriod_data()
    {
        QTest::addColumn<QList<qint64>>("readings");
        QTest::addColumn<qint32>("period");
        QTest::addColumn<int>("firings");
        QTest::newRow("599 then 600") << QList<qint64>{599, 600} << 10 << 1;
        QTest::newRow("a tick skips second 600") << QList<qint64>{599, 601} << 10 << 1;
        QTest::newRow("not reached") << QList<qint64>{0, 300, 599} << 10 << 0;
        // A firing needs the idle time to cross the period between two readings; 900 alone only
        // records where the count stands.
        QTest::newRow("the first reading only sets the baseline") << QList<qint64>{900, 901} << 10 << 0;
        QTest::newRow("once per stretch") << QList<qint64>{599, 600, 600, 601, 5000} << 10 << 1;
        QTest::newRow("new input, a new stretch") << QList<qint64>{599, 600, 3, 599, 600} << 10 << 2;
        // The drop to 10 starts a new stretch, and 650 then crosses 600.
        QTest::newRow("input between two ticks, then past the period")
            << QList<qint64>{700, 10, 650} << 10 << 1;
        QTest::newRow("unknown idle time fires nothing and starts over")
            << QList<qint64>{599, -1, 601, -1, -1, 700} << 10 << 0;
        QTest::newRow("a period beyond 32-bit seconds")
            << QList<qint64>{2399999999, 2400000000} << 40000000 << 1;
        QTest::newRow("period 0 never fires") << QList<qint64>{0, 1, 600} << 0 << 0;
    }
    void firesWhenTheIdleTimePassesThePeriod()
    {
        QFETCH(QList<qint64>, readings);
        QFETCH(qint32, period);
        QFETCH(int, firings);
        Fixture x;
        x.table->entry(21) = {u"Beep"_s, QString(), period, true};
        for (const qint64 r : readings) {
            // A negative reading stands for the session telling no idle time.
            x.f.sim.fakes().idleSeconds = r < 0 ? std::nullopt : std::optional<quint32>(quint32(r));
            x.table->check();
        }
        QCOMPARE(x.firings(), firings);
        QCOMPARE(x.f.engine->tasks().count(), firings);
    }

    // One start line names where the idle time comes from, or that there is none.
    void logsTheIdleSource()
    {
        Fixture x;   // the engine's start has logged it already
        QCOMPARE(x.f.logLines().filter(u"Idle Time Manager: idle time from simulated idle time"_s).size(), 1);
        QVERIFY(x.table->idleTimeAvailable());
        x.f.sim.fakes().idleSource.clear();
        x.f.sim.fakes().idleSeconds = std::nullopt;
        // With no source, `logSource()` fails and the log says once that idle settings do not
        // fire.
        QVERIFY(!x.table->logSource());
        QVERIFY(!x.table->idleTimeAvailable());
        QCOMPARE(x.f.logLines().filter(u"tells no idle time; idle settings do not fire"_s).size(), 1);
    }

    void exemptApplicationsStopFiring_data()
    {
        QTest::addColumn<QString>("exempt");
        QTest::addColumn<bool>("fires");
        QTest::newRow("a window title, exactly") << u"Movie - Player"_s << false;
        // Titles must match whole: "Movie" alone does not stop the firing.
        QTest::newRow("a window title, only a part") << u"Movie"_s << true;
        // "FILE:" rows name a file created in a temporary folder. The vlc row still stops the
        // firing, though the running process's path is under /usr/bin.
        QTest::newRow("a running program's file") << u"FILE:vlc"_s << false;
        QTest::newRow("a program that does not run") << u"FILE:other"_s << true;
        // nctserv runs, yet listing it does not stop the firing.
        QTest::newRow("the background service is spared") << u"FILE:nctserv"_s << true;
    }
    void exemptApplicationsStopFiring()
    {
        QFETCH(QString, exempt);
        QFETCH(bool, fires);
        test::TempFolder bin;
        Fixture x;
        x.f.sim.fakes().processes = {{77, u"/usr/bin/vlc"_s, u"vlc"_s}, {78, u"/usr/bin/nctserv"_s, u"nctserv"_s}};
        x.f.sim.fakes().windows = {{1, u"Movie - Player"_s, 77, true, false}, {2, u"Service"_s, 78, true, false}};
        if (exempt.startsWith(u"FILE:"_s)) {
            exempt = bin.file(exempt.mid(5));
            test::writeAll(exempt, "x");
        }
        x.table->exemptApplications() = {exempt};
        x.table->entry(21) = {u"Beep"_s, QString(), 1, true};
        // A period of 1 min: 59 then 60 crosses it once.
        x.setIdle(59);
        x.table->check();
        x.setIdle(60);
        x.table->check();
        QCOMPARE(x.firings(), fires ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestIdleTable)
#include "tst_idletable.moc"
