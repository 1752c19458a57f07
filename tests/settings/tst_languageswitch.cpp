// Switching the language while the program runs: the stored names follow by line
// position (tasks, the idle table, the binding files), the texts and the task list file
// change, "Language" is stored only for an administrator, a missing file changes nothing.

#include "EngineFixture.h"
#include "core/TaskSetter.h"
#include "settings/LanguageSlots.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "triggers/IdleTable.h"

#include <QSignalSpy>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

EntryForm form(const QString &kind, int timeSetting)
{
    EntryForm e;
    e.kindName = kind;
    e.timeSetting = timeSetting;
    e.date = QDate(2026, 12, 24);
    e.time = QTime(9, 30);
    e.minutes = 30;
    e.hours = 1;
    e.weekDayMask = 0x1f;
    e.monthDayMask = 1;
    e.weekDayIndex = 2;   // Wednesday
    return e;
}

QString storedLanguage(const test::EngineFixture &f)
{
    return RegStore(f.configFile(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s).readString(kSettingsKey, u"Language"_s);
}

} // namespace

class TestLanguageSwitch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One task per time setting: names and Date columns in German, the schedule kept,
    // and the task list file holds the German names ("Now" is done at once).
    void tasksFollowTheNewLanguage()
    {
        test::EngineFixture f;
        QVERIFY(f.start() == Engine::StartResult::Running);
        Engine &e = *f.engine;
        for (int setting = 0; setting <= 10; ++setting)
            if (setting != 3)
                QVERIFY2(e.setter().SetTask(form(setting % 2 ? u"Beep"_s : u"Turn Off"_s, setting)),
                     qPrintable(QString::number(setting)));
        QCOMPARE(e.tasks().count(), 10);
        QHash<int, qint64> dueBefore;
        QList<qint64> dueTimes;
        for (const Task &t : e.tasks().tasks()) {
            dueBefore.insert(t.id, t.dueAtMs);
            dueTimes << t.dueAtMs;
        }
        std::sort(dueTimes.begin(), dueTimes.end());

        QSignalSpy changed(&e, &Engine::languageChanged);
        QVERIFY(e.changeLanguage(u"German.lng"_s));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(e.currentLanguage(), u"German.lng"_s);
        QCOMPARE(e.texts().text(slot::Time), u"Uhrzeit"_s);

        QStringList names, dates;
        for (const Task &t : e.tasks().tasks()) {
            names << t.name;
            dates << t.dateText;
            QCOMPARE(t.dueAtMs, dueBefore.value(t.id));
        }
        QVERIFY(names.contains(u"Herunterfahren"_s));
        QVERIFY(names.contains(u"Signalton"_s));
        QVERIFY(!names.contains(u"Beep"_s));
        QVERIFY(!names.contains(u"Turn Off"_s));
        QVERIFY(dates.contains(u"Täglich"_s));
        QVERIFY(dates.contains(u"Mittwoch"_s));
        QVERIFY(dates.contains(u"12/24/Jährlich"_s));
        for (const QString &d : dates)
            QVERIFY2(!d.contains(u"Daily"_s) && !d.contains(u"Yearly"_s) && !d.contains(u"Wednesday"_s), qPrintable(d));

        // Read back: a restart in German finds every task with its schedule.
        f.destroy();
        QVERIFY(f.start() == Engine::StartResult::Running);
        QCOMPARE(f.engine->currentLanguage(), u"German.lng"_s);
        QList<qint64> dueAfterRestart;
        QStringList namesAfterRestart;
        for (const Task &t : f.engine->tasks().tasks()) {
            dueAfterRestart << t.dueAtMs;
            namesAfterRestart << t.name;
        }
        std::sort(dueAfterRestart.begin(), dueAfterRestart.end());
        QCOMPARE(dueAfterRestart, dueTimes);
        std::sort(names.begin(), names.end());
        std::sort(namesAfterRestart.begin(), namesAfterRestart.end());
        QCOMPARE(namesAfterRestart, names);
    }

    // The idle table and the binding files ("Event" moves into "Task") follow too.
    void idleNamesAndBindingsFollow()
    {
        test::EngineFixture f;
        QVERIFY(test::writeAll(f.configFile(u"HotKey.ini"_s), "[H1]\r\nTask=Turn Off\r\nKey=1\r\n"));
        QVERIFY(test::writeAll(f.configFile(u"Remote.ini"_s), "[R1]\r\nEvent=Restart\r\n"));
        QVERIFY(f.start() == Engine::StartResult::Running);
        IdleTable *idle = f.engine->services().idle;
        QVERIFY(idle);
        QVERIFY(idle->indexOfName(u"Turn Off"_s) >= 0);

        QVERIFY(f.engine->changeLanguage(u"German.lng"_s));
        QVERIFY(idle->indexOfName(u"Turn Off"_s) < 0);
        QVERIFY(idle->indexOfName(u"Herunterfahren"_s) >= 0);
        QVERIFY(test::readAll(f.configFile(u"Power.ini"_s)).contains("Herunterfahren"));
        QVERIFY(test::readAll(f.configFile(u"HotKey.ini"_s)).contains("Task=Herunterfahren"));
        QVERIFY(test::readAll(f.configFile(u"Remote.ini"_s)).contains("Task=Neustart"));
    }

    // The same language again translates nothing but reads the texts and writes the list.
    void sameLanguageAgain()
    {
        test::EngineFixture f;
        QVERIFY(f.start() == Engine::StartResult::Running);
        QVERIFY(f.engine->setter().SetTask(form(u"Beep"_s, 5)));
        QVERIFY(f.engine->changeLanguage(u"English.lng"_s));
        QCOMPARE(f.engine->tasks().at(0).name, u"Beep"_s);
        QCOMPARE(f.engine->currentLanguage(), u"English.lng"_s);
    }

    // Only an administrator's choice is stored, and never into a key that is not there.
    void languageStoredOnlyForAnAdministrator_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("stored");
        QTest::newRow("administrator") << true << u"German.lng"_s;
        QTest::newRow("user") << false << u"English.lng"_s;
    }
    void languageStoredOnlyForAnAdministrator()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, stored);
        test::EngineFixture f;
        f.setSetting(u"Language"_s, u"English.lng"_s);
        f.sim.fakes().administrator = administrator;
        QVERIFY(f.start() == Engine::StartResult::Running);
        QVERIFY(f.engine->changeLanguage(u"German.lng"_s));
        QCOMPARE(f.engine->texts().text(slot::Time), u"Uhrzeit"_s);
        QCOMPARE(storedLanguage(f), stored);
    }

    void missingFileChangesNothing()
    {
        test::EngineFixture f;
        QVERIFY(f.start() == Engine::StartResult::Running);
        QVERIFY(f.engine->setter().SetTask(form(u"Beep"_s, 5)));
        const QByteArray list = test::readAll(f.configFile(u"Nocturo.cfg"_s));
        QSignalSpy changed(f.engine, &Engine::languageChanged);
        QVERIFY(!f.engine->changeLanguage(u"Klingon.lng"_s));
        QCOMPARE(f.prompt.shown, (QStringList{u"beep"_s, u"error: Klingon.lng file is missing."_s}));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.engine->currentLanguage(), u"English.lng"_s);
        QCOMPARE(f.engine->tasks().at(0).name, u"Beep"_s);
        QCOMPARE(test::readAll(f.configFile(u"Nocturo.cfg"_s)), list);
        // A name that reaches outside the language folder is no language.
        QVERIFY(!f.engine->changeLanguage(u"../Language/German.lng"_s));
        QCOMPARE(f.engine->currentLanguage(), u"English.lng"_s);
    }
};

QTEST_GUILESS_MAIN(TestLanguageSwitch)
#include "tst_languageswitch.moc"
