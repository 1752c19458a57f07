// Sleep, resume and low battery on the simulated platform: the wake-up alarm armed for
// the next active "Wake Up" or "Turn On" task, a resume by that alarm told apart from
// one by the person, the wake-up song and programs, the notices to the servers, and the
// low-battery questions.

#include "ActionFixture.h"
#include "actions/PowerEvents.h"
#include "core/TaskRequest.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/FixedFormat.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// A minute in milliseconds, the unit SetTask takes.
constexpr quint32 kMinute = 60'000;

// Adds "name" due in `minutes`; inactive when `active` is false.
void addTask(Engine &e, const QString &name, int minutes, bool active = true)
{
    // Minutes become milliseconds, e.g. 10 minutes is 600,000.
    QVERIFY(e.setter().SetTask(name, QString(), quint32(minutes) * kMinute));
    // The new task is taken to be the one with the largest id.
    int id = 0;
    for (const Task &t : e.tasks().tasks())
        id = std::max(id, t.id);
    // The task is switched off only after it has been added.
    if (!active)
        e.tasks().setActive(e.tasks().indexOfId(id), false);
}

// Writes each "name=text" value under kWakeupKey\entry in the user store: "Enabled=dword:1"
// becomes the integer 1, anything else a string, so "Delay=soon" stays the string "soon".
void writeWakeUpEntry(const QString &userStore, const QString &entry, const QStringList &values)
{
    RegStore store(userStore, u"HKEY_CURRENT_USER"_s);
    const QString key = kWakeupKey + u'\\' + entry;
    for (const QString &value : values) {
        const QString name = value.section(u'=', 0, 0);
        // Everything after the first '=', so text containing further '=' stays whole.
        const QString text = value.section(u'=', 1);
        if (text.startsWith(u"dword:"_s))
            store.writeInteger(key, name, text.mid(6).toUInt());
        else
            store.writeString(key, name, text);
    }
}

} // namespace

class TestPowerEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "tasks": name@minutes, with "-" in front for an inactive one.
    void sleepArmsTheAlarmForTheFirstActiveWakeUp_data()
    {
        QTest::addColumn<QStringList>("tasks");
        QTest::addColumn<QString>("alarm");   // empty: none
        // Alarm times are counted from the fixture clock's start: Wake Up@10 lands ten minutes in
        // and beats Wake Up@20; Beep never arms anything.
        QTest::newRow("the Wake Up due first") << QStringList{u"Wake Up@20"_s, u"Beep@1"_s, u"Wake Up@10"_s}
                                               << u"2026-12-12T08:10:00"_s;
        // The inactive Turn On at 5 minutes is skipped; the active Wake Up at 30 minutes wins.
        QTest::newRow("an inactive Turn On is passed over")
            << QStringList{u"-Turn On@5"_s, u"Wake Up@30"_s} << u"2026-12-12T08:30:00"_s;
        // A Turn On arms the alarm as a Wake Up does; the Message task is ignored.
        QTest::newRow("Turn On") << QStringList{u"Message@2"_s, u"Turn On@90"_s} << u"2026-12-12T09:30:00"_s;
        // Only an inactive Wake Up and a Beep: no alarm, the slot stays Empty and the alarm time
        // prints as an empty string.
        QTest::newRow("no Wake Up, no Turn On") << QStringList{u"Beep@3"_s, u"-Wake Up@4"_s} << QString();
    }
    void sleepArmsTheAlarmForTheFirstActiveWakeUp()
    {
        QFETCH(QStringList, tasks);
        QFETCH(QString, alarm);
        test::ActionFixture a;
        Engine &e = a.e();
        // "-Turn On@5" gives an inactive task named "Turn On" due in 5 minutes.
        for (const QString &t : std::as_const(tasks)) {
            const bool active = !t.startsWith(u'-');
            addTask(e, t.mid(active ? 0 : 1).section(u'@', 0, 0), t.section(u'@', 1).toInt(), active);
        }
        // Only what the sleep causes is compared.
        a.clearObserved();

        a.f.sim.simulateSleep();
        const QStringList armed = alarm.isEmpty() ? QStringList{} : QStringList{u"setWakeAlarm("_s + alarm + u')'};
        // After any arming comes the notice "sdnpwd" to the servers.
        QCOMPARE(a.observed(), armed + QStringList{u"remote: sdnpwd"_s});
        QCOMPARE(a.logMessages(), QStringList{u"Standby."_s});
        QCOMPARE(a.f.app->powerEvents().slot(), alarm.isEmpty() ? PowerEvents::Slot::Empty : PowerEvents::Slot::Armed);
        QCOMPARE(a.f.app->powerEvents().wakeAlarm().toString(Qt::ISODate), alarm);
    }

    void alarmThatCannotBeSetIsLogged()
    {
        test::ActionFixture a([](test::EngineFixture &f) { f.setSetting(u"Remote"_s, u"0"_s); });
        addTask(a.e(), u"Wake Up"_s, 10);
        // The platform refuses the alarm.
        a.f.sim.setResult(u"setWakeAlarm"_s, false);
        a.clearObserved();
        a.f.sim.simulateSleep();
        QCOMPARE(a.logMessages(), (QStringList{u"Standby."_s, u"Setting Wake Up failed."_s}));
        // A refused alarm leaves the slot Empty, not Armed.
        QCOMPARE(a.f.app->powerEvents().slot(), PowerEvents::Slot::Empty);
        QCOMPARE(a.observed(), QStringList{u"setWakeAlarm(2026-12-12T08:10:00)"_s});   // and no notice: Remote is off
    }

    // Our own sleep arms the alarm before the platform sleeps, and the system's own
    // announcement of that sleep is not handled again.
    void ownSleepArmsTheAlarmFirst()
    {
        test::ActionFixture a;
        Engine &e = a.e();
        // A request for a Turn On at 9:00 on the fixture clock's current day.
        TTaskRequest r = TTaskRequest::fresh(a.f.manualClock.now());
        r.name = u"Turn On"_s;
        r.time = toDateTimeValue(QDateTime(a.f.manualClock.now().date(), QTime(9, 0)));
        r.date = toDateValue(a.f.manualClock.now().date());
        QVERIFY(e.setter().SetTaskFromRequest(r) > 0);
        // Setting this task arms the alarm for 9:00 after hibernateAllowed() and before
        // hibernate(), then notifies the servers.
        QCOMPARE(a.observed(), (QStringList{u"hibernateAllowed()"_s, u"setWakeAlarm(2026-12-12T09:00:00)"_s,
                                            u"hibernate()"_s, u"remote: sdnpwd"_s}));
        a.clearObserved();
        a.f.sim.simulateSleep();
        // The system's announcement of the sleep that followed adds no calls and no log line.
        QCOMPARE(a.observed(), QStringList{});
        QCOMPARE(a.logMessages(), QStringList{});
    }

    // Only a resume at the alarm's time is the alarm's: the display comes back, the
    // computer stays awake for the task. Every resume tells the servers. ("Turn On" has
    // no timer that would run at the resume and add its own calls.)
    void resume_data()
    {
        QTest::addColumn<bool>("turnOnTask");
        QTest::addColumn<bool>("sleep");
        QTest::addColumn<int>("resumeAfterMinutes");
        QTest::addColumn<bool>("automatic");
        // The alarm is armed for 10 minutes after the start; a resume then, or a minute later,
        // counts as the alarm's.
        QTest::newRow("at the alarm's time") << true << true << 10 << true;
        QTest::newRow("a minute after it") << true << true << 11 << true;
        // Resumes 3 or 25 minutes in are the person's.
        QTest::newRow("the person, before the alarm") << true << true << 3 << false;
        QTest::newRow("the person, long after the alarm") << true << true << 25 << false;
        // No task, so nothing was armed and even a resume at 10 minutes is the person's.
        QTest::newRow("no alarm was armed") << false << true << 10 << false;
        // No sleep came first, so no alarm exists.
        QTest::newRow("the first resume after the start") << true << false << 10 << false;
    }
    void resume()
    {
        QFETCH(bool, turnOnTask);
        QFETCH(bool, sleep);
        QFETCH(int, resumeAfterMinutes);
        QFETCH(bool, automatic);
        test::ActionFixture a;
        Engine &e = a.e();
        if (turnOnTask)
            addTask(e, u"Turn On"_s, 10);
        if (sleep)
            a.f.sim.simulateSleep();
        // An alarm exists only when a sleep found the Turn On task.
        const bool armed = sleep && turnOnTask;
        a.f.manualClock.advanceMs(qint64(resumeAfterMinutes) * kMinute);
        a.clearObserved();

        a.f.sim.simulateResume();
        if (automatic) {
            // The alarm's resume keeps the computer awake, cancels the alarm and nudges the mouse
            // so the display comes back.
            QCOMPARE(a.observed(), (QStringList{u"keepAwake(true)"_s, u"setWakeAlarm(cancel)"_s, u"nudgeMouse()"_s}));
            QCOMPARE(a.logMessages(), QStringList{u"Resume Automatic."_s});
            QCOMPARE(a.paneLines(), QStringList{u"blue: Wake Up"_s});
        } else {
            // The person's resume only cancels an armed alarm, and calls nothing when none was
            // armed.
            QCOMPARE(a.observed(), armed ? QStringList{u"setWakeAlarm(cancel)"_s} : QStringList{});
            QCOMPARE(a.logMessages(), QStringList{u"Turn On/Wake Up from hibernation"_s});
            QCOMPARE(a.paneLines(), QStringList{});
        }
        // Every resume leaves the slot Cleared, armed or not.
        QCOMPARE(a.f.app->powerEvents().slot(), PowerEvents::Slot::Cleared);
        // The notice to the servers arrives later, so the test waits up to 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(a.remote.sent, QStringList{u"sdnpwa"_s}, 5000);

        // The next sleep lets the computer sleep again.
        a.clearObserved();
        a.f.sim.simulateSleep();
        // keepAwake(false) comes with the next sleep only after an automatic resume switched
        // keepAwake on, and it is the first call of that sleep.
        QCOMPARE(a.f.sim.wasCalled(u"keepAwake"_s), automatic);
        if (automatic)
            QCOMPARE(a.f.sim.callTexts().first(), u"keepAwake(false)"_s);
    }

    void wakeUpSong_data()
    {
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("playerWorks");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("plays") << true << true << true << QStringList{u"playSound({song})"_s}
                               << QStringList{u"Wake Up song playing."_s};
        // A failing player logs the failure plus a line that the error was handled.
        QTest::newRow("player fails") << true << true << false << QStringList{u"playSound({song})"_s}
                                      << QStringList{u"Wake Up song failed."_s,
                                                     u"WakeUpSong Simulated failure of playSound - handled"_s};
        // A missing file or a switched-off setting means no playSound call and no log line.
        QTest::newRow("no such file") << true << false << true << QStringList{} << QStringList{};
        QTest::newRow("switched off") << false << true << true << QStringList{} << QStringList{};
    }
    void wakeUpSong()
    {
        QFETCH(bool, play);
        QFETCH(bool, fileExists);
        QFETCH(bool, playerWorks);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, log);
        test::TempFolder media;
        const QString song = media.file(u"song.ogg"_s);
        if (fileExists)
            QVERIFY(test::writeAll(song, "OggS"));
        // The settings are written before the fixture starts the engine.
        test::ActionFixture a([&](test::EngineFixture &f) {
            f.setSetting(u"PlayWuSong"_s, play ? u"1"_s : u"0"_s);
            f.setSetting(u"WuSong"_s, song);
        });
        a.f.sim.setResult(u"playSound"_s, playerWorks);
        addTask(a.e(), u"Turn On"_s, 10);
        a.f.sim.simulateSleep();
        // The clock reaches the alarm's time, so the resume counts as automatic.
        a.f.manualClock.advanceMs(10 * kMinute);
        a.clearObserved();
        a.f.sim.simulateResume();
        // Rows write {song}; the temporary file's path replaces it.
        for (QString &c : calls)
            c.replace(u"{song}"_s, song);
        QCOMPARE(a.f.sim.callTexts().filter(u"playSound"_s), calls);
        QCOMPARE(a.logMessages(), QStringList{u"Resume Automatic."_s} + log);
    }

    // The wake-up manager's list, read at the resume; each enabled entry starts after
    // its delay. Values that cannot be read are logged and defaulted.
    void wakeUpPrograms_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::newRow("administrator") << true;
        QTest::newRow("not an administrator: none start") << false;
    }
    void wakeUpPrograms()
    {
        QFETCH(bool, administrator);
        // Five entries: "backup" enabled with a padded path and an argument, "off" disabled,
        // "mail" with an unreadable Delay and no Enabled, "typed" with integer values, "later"
        // with a 3600 delay.
        test::ActionFixture a([&](test::EngineFixture &f) {
            const QString store = f.configFile(u"HKCU.reg"_s);
            // The surrounding spaces are dropped and "--now" becomes the argument, as the expected
            // startProgram call shows.
            writeWakeUpEntry(store, u"backup"_s, {u"Path= /opt/nowhere/backup --now "_s, u"Delay=0"_s, u"Enabled=1"_s});
            writeWakeUpEntry(store, u"off"_s, {u"Path=/usr/bin/off"_s, u"Delay=0"_s, u"Enabled=0"_s});
            // Without an Enabled value the entry still starts, and "soon" is logged and defaulted.
            writeWakeUpEntry(store, u"mail"_s, {u"Path=mail"_s, u"Delay=soon"_s});
            // The integer values are logged as the wrong type, and the entry still starts.
            writeWakeUpEntry(store, u"typed"_s, {u"Path=news"_s, u"Delay=dword:0"_s, u"Enabled=dword:1"_s});
            // Its delay of 3600 keeps it from starting within the test's wait.
            writeWakeUpEntry(store, u"later"_s, {u"Path=late"_s, u"Delay=3600"_s});
            f.sim.fakes().administrator = administrator;
        });
        addTask(a.e(), u"Turn On"_s, 10);
        a.f.sim.simulateSleep();
        a.f.manualClock.advanceMs(10 * kMinute);
        a.clearObserved();
        a.f.sim.simulateResume();
        // Without administrator rights none start; the short wait gives any stray start time to
        // show.
        if (!administrator) {
            QTest::qWait(100);
            QCOMPARE(a.f.sim.callTexts().filter(u"startProgram"_s), QStringList{});
            QCOMPARE(a.logMessages(), QStringList{u"Resume Automatic."_s});
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(a.f.sim.callTexts().filter(u"startProgram"_s).size(), 3, 5000);
        // The three wait side by side for no time at all: they start in any order.
        QStringList started = a.f.sim.callTexts().filter(u"startProgram"_s);
        started.sort();
        QCOMPARE(started, (QStringList{u"startProgram(/opt/nowhere/backup, --now, )"_s, u"startProgram(mail, )"_s,
                                       u"startProgram(news, )"_s}));
        QStringList log = a.logMessages();
        // The read errors are logged at the resume, before any program start line.
        QCOMPARE(log.mid(0, 4),
                 (QStringList{u"Resume Automatic."_s, u"Wakeup 'soon' is not a valid integer value - handled"_s,
                              u"Wakeup Invalid data type for 'Delay' - handled"_s,
                              u"Wakeup Invalid data type for 'Enabled' - handled"_s}));
        // The start lines come in any order, so they are sorted before the comparison.
        log = log.mid(4);
        log.sort();
        QCOMPARE(log, (QStringList{u"Start-up/Wake-up Manager: /opt/nowhere/backup --now"_s,
                                   u"Start-up/Wake-up Manager: mail"_s, u"Start-up/Wake-up Manager: news"_s}));
    }

    void lowBattery_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("sleepWorks");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("question");   // empty: none
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("pane");
        // Prompt texts as the prompt fake records them, prefixed "confirm: "; the hibernate and
        // standby questions differ in their line break order.
        const QString hibernateQ = u"confirm: Nocturo: Low battery protection\n\rDo you want to hibernate the computer?"_s;
        const QString standbyQ =
            u"confirm: Nocturo: Low battery protection\r\nDo you want to put the computer into standby?"_s;
        const QStringList on{u"enableShutdownPrivilege(true)"_s};
        const QStringList off{u"enableShutdownPrivilege(false)"_s};
        // With LowBattery off nothing is asked or called.
        QTest::newRow("LowBattery off: nothing") << false << 21 << true << true << QStringList{} << QString()
                                                 << QStringList{} << QStringList{};
        QTest::newRow("hibernate") << true << 21 << true << true
                                   << on + QStringList{u"hibernateAllowed()"_s, u"hibernate()"_s} + off
                                   << hibernateQ << QStringList{u"Hibernate."_s, u"Low Battery - Hibernate"_s}
                                   << QStringList{u"blue: Low battery protection - Hibernate"_s};
        // Answering no still switches the privilege on and off, but calls, logs and shows nothing
        // else.
        QTest::newRow("No changes nothing") << true << 21 << false << true << on + off << hibernateQ << QStringList{}
                                            << QStringList{};
        // When hibernate() reports failure, "Hibernate." is logged but neither the success line
        // nor the pane line appears.
        QTest::newRow("a refused hibernation is not reported")
            << true << 21 << true << false
            << on + QStringList{u"hibernateAllowed()"_s, u"hibernate()"_s} + off << hibernateQ
            << QStringList{u"Hibernate."_s} << QStringList{};
        QTest::newRow("ME hibernates") << true << 5 << true << true
                                       << on + QStringList{u"hibernateAllowed()"_s, u"hibernate()"_s} + off
                                       << hibernateQ << QStringList{u"Hibernate."_s, u"Low Battery - Hibernate"_s}
                                       << QStringList{u"blue: Low battery protection - Hibernate"_s};
        // NT 4 asks the standby question and suspends; "Low Battery - Standby" is logged before
        // and after "Standby.".
        QTest::newRow("NT 4 stands by") << true << 9 << true << true << on + QStringList{u"suspend()"_s} + off << standbyQ
                                        << QStringList{u"Low Battery - Standby"_s, u"Standby."_s, u"Low Battery - Standby"_s}
                                        << QStringList{u"blue: Low battery protection - Standby"_s};
    }
    void lowBattery()
    {
        QFETCH(bool, setting);
        QFETCH(int, version);
        QFETCH(bool, answer);
        QFETCH(bool, sleepWorks);
        QFETCH(QStringList, calls);
        QFETCH(QString, question);
        QFETCH(QStringList, log);
        QFETCH(QStringList, pane);
        test::ActionFixture a([&](test::EngineFixture &f) {
            f.setSetting(u"LowBattery"_s, setting ? u"1"_s : u"0"_s);
            f.setSetting(u"Remote"_s, u"0"_s);
        });
        a.f.sim.fakes().versionCode = version;
        // Only hibernate's result is set; suspend keeps the simulation's default.
        a.f.sim.setResult(u"hibernate"_s, sleepWorks);
        // The prompt fake returns this single answer to the question asked.
        a.f.prompt.answers = {answer};
        a.clearObserved();
        a.f.sim.simulateBatteryLow();
        QCOMPARE(a.f.sim.callTexts(), calls);
        QCOMPARE(a.f.prompt.shown, question.isEmpty() ? QStringList{} : QStringList{question});
        QCOMPARE(a.logMessages(), log);
        QCOMPARE(a.paneLines(), pane);
    }
};

QTEST_GUILESS_MAIN(TestPowerEvents)
#include "tst_powerevents.moc"
