// A press of the infrared remote on an engine over the simulated platform: the task that
// "Remote.ini" binds to the button's code, 2 ms ahead; the Remote dialog's learner; a
// program locked down for lack of administrator rights.

#include "EngineFixture.h"
#include "core/TaskList.h"
#include "core/TaskTimer.h"
#include "settings/LanguageSlots.h"
#include "triggers/InfraredRemote.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
WinLircPress pressOf(const QString &code, const QString &button = u"KEY_1"_s, const QString &remote = u"myremote"_s)
{
    return WinLircPress{code, u"00"_s, button, remote};
}

QStringList listed(const TaskList &tasks)
{
    QStringList out;
    for (const Task &t : tasks.tasks())
        out << t.name + u'|' + t.parameter;
    return out;
}

const QByteArray kTwoRemotes = "[aa01]\r\nTask=Message\r\nParameter=living room\r\nRemote=tv\r\nButton=KEY_1\r\n\r\n"
                               "[bb01]\r\nTask=Message\r\nParameter=bedroom\r\nRemote=dvd\r\nButton=KEY_1\r\n";
} // namespace

class TestInfraredRemote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boundTask_data()
    {
        QTest::addColumn<QByteArray>("remoteIni");   // null: no file
        QTest::addColumn<QStringList>("codes");      // pressed in this order
        QTest::addColumn<QStringList>("tasks");      // "name|parameter" in the list afterwards

        QTest::newRow("bound") << "[0000000000f40bf0]\r\nTask=Beep\r\n"_ba << QStringList{u"0000000000f40bf0"_s}
                               << QStringList{u"Beep|"_s};
        QTest::newRow("code in other case") << "[00FF10EF]\r\nTask=Beep\r\n"_ba << QStringList{u"00ff10ef"_s}
                                            << QStringList{u"Beep|"_s};
        QTest::newRow("one button on two remotes") << kTwoRemotes << QStringList{u"bb01"_s, u"aa01"_s}
                                                   << QStringList{u"Message|bedroom"_s, u"Message|living room"_s};
        QTest::newRow("Event only") << "[1a]\r\nEvent=Beep\r\n"_ba << QStringList{u"1a"_s} << QStringList{u"Beep|"_s};
        QTest::newRow("empty Task, Event") << "[1a]\r\nTask=\r\nEvent=Beep\r\n"_ba << QStringList{u"1a"_s}
                                           << QStringList{u"Beep|"_s};
        QTest::newRow("Task before Event") << "[1a]\r\nTask=Beep\r\nEvent=Message\r\n"_ba << QStringList{u"1a"_s}
                                           << QStringList{u"Beep|"_s};
        QTest::newRow("task name in other case") << "[1a]\r\nTask=message\r\nParameter=hi\r\n"_ba << QStringList{u"1a"_s}
                                                 << QStringList{u"message|hi"_s};
        QTest::newRow("unknown task") << "[1a]\r\nTask=Reboot Now\r\n[1b]\r\nTask=Beep\r\n"_ba
                                      << QStringList{u"1a"_s} << QStringList{};
        QTest::newRow("no task name") << "[1a]\r\nParameter=x\r\n"_ba << QStringList{u"1a"_s} << QStringList{};
        QTest::newRow("code without section") << "[1b]\r\nTask=Beep\r\n"_ba << QStringList{u"1a"_s} << QStringList{};
        QTest::newRow("no file") << QByteArray() << QStringList{u"1a"_s} << QStringList{};
    }

    void boundTask()
    {
        QFETCH(QByteArray, remoteIni);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, tasks);
        test::EngineFixture f;
        if (!remoteIni.isNull())
            QVERIFY(test::writeAll(f.configFile(u"Remote.ini"_s), remoteIni));
        QCOMPARE(f.start(), Engine::StartResult::Running);
        for (const QString &code : codes)
            QVERIFY(f.app->infrared().press(pressOf(code)));
        QCOMPARE(listed(f.engine->tasks()), tasks);
        for (const Task &t : f.engine->tasks().tasks())
            QCOMPARE(f.engine->tasks().timerOf(t.id)->interval(), InfraredRemote::kIntervalMs);
        QCOMPARE(f.logLines().filter(u" - Set Task: "_s).size(), tasks.size());
        QCOMPARE(f.prompt.shown, QStringList{});
    }

    void boundTaskRuns()
    {
        test::ShiftedClock clock(QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
        test::EngineFixture f;
        f.clock = &clock;
        QVERIFY(test::writeAll(f.configFile(u"Remote.ini"_s), "[1a]\r\nTask=Beep\r\n"));
        QCOMPARE(f.start(), Engine::StartResult::Running);
        f.app->infrared().press(pressOf(u"1a"_s));
        QTRY_COMPARE_WITH_TIMEOUT(f.actions.performed, QStringList{u"Beep|"_s}, 10000);
        QTRY_VERIFY(f.engine->tasks().isEmpty());
    }

    // Nothing is cached: a binding changed between two presses counts at the second.
    void fileReadAtEveryPress()
    {
        test::EngineFixture f;
        QCOMPARE(f.start(), Engine::StartResult::Running);
        f.app->infrared().press(pressOf(u"1a"_s));
        QVERIFY(test::writeAll(f.configFile(u"Remote.ini"_s), "[1a]\r\nTask=Beep\r\n"));
        f.app->infrared().press(pressOf(u"1a"_s));
        QVERIFY(test::writeAll(f.configFile(u"Remote.ini"_s), "[1a]\r\nTask=Message\r\nParameter=new\r\n"));
        f.app->infrared().press(pressOf(u"1a"_s));
        QCOMPARE(listed(f.engine->tasks()), (QStringList{u"Beep|"_s, u"Message|new"_s}));
    }

    // While the Remote dialog is open a press teaches it the button and sets no task.
    void learnerTakesThePress()
    {
        test::EngineFixture f;
        QVERIFY(test::writeAll(f.configFile(u"Remote.ini"_s), kTwoRemotes));
        QCOMPARE(f.start(), Engine::StartResult::Running);
        InfraredRemote &remote = f.app->infrared();
        QList<WinLircPress> learned;
        remote.setLearner([&](const WinLircPress &p) { learned << p; });
        QVERIFY(remote.isLearning());
        remote.press(pressOf(u"aa01"_s, u"KEY_1"_s, u"tv"_s));
        remote.press(pressOf(u"cc01"_s, u"KEY_2"_s, u"tv"_s));
        QCOMPARE(learned, (QList<WinLircPress>{pressOf(u"aa01"_s, u"KEY_1"_s, u"tv"_s),
                                               pressOf(u"cc01"_s, u"KEY_2"_s, u"tv"_s)}));
        QVERIFY(f.engine->tasks().isEmpty());

        // A learner that closes its dialog from inside the press.
        remote.setLearner([&](const WinLircPress &p) {
            learned << p;
            remote.setLearner({});
        });
        remote.press(pressOf(u"aa01"_s));
        QVERIFY(!remote.isLearning());
        QCOMPARE(learned.size(), 3);
        remote.press(pressOf(u"aa01"_s));
        QCOMPARE(listed(f.engine->tasks()), QStringList{u"Message|living room"_s});
    }

    // Locked down for lack of administrator rights: the reason in an error box, nothing
    // set and nothing learned.
    void lockedDownShowsWhy()
    {
        test::EngineFixture f;
        f.sim.fakes().administrator = false;
        QVERIFY(test::writeAll(f.configFile(u"Remote.ini"_s), "[1a]\r\nTask=Beep\r\n"));
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QVERIFY(!f.engine->isAdministrator());
        f.app->infrared().press(pressOf(u"1a"_s));
        int learned = 0;
        f.app->infrared().setLearner([&](const WinLircPress &) { ++learned; });
        f.app->infrared().press(pressOf(u"1a"_s));
        const QString box = u"error: "_s + f.engine->texts().text(slot::NeedAdministrator);
        QCOMPARE(f.prompt.shown, (QStringList{u"beep"_s, box, u"beep"_s, box}));
        QVERIFY(f.engine->tasks().isEmpty());
        QCOMPARE(learned, 0);
    }
};

QTEST_GUILESS_MAIN(TestInfraredRemote)
#include "tst_infraredremote.moc"
