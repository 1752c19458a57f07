// The scheduler on a started engine: task timers that really fire (perform, report,
// re-arm or remove, write the file), the half-second monitor tick (remaining times,
// "Turn On" removal, the warning, the update check's ticks), a change of the wall clock
// and a resume after sleep.

#include "EngineFixture.h"
#include "core/TaskRequest.h"
#include "core/TaskTimer.h"
#include "settings/LanguageSlots.h"
#include "util/FixedFormat.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// A Saturday morning; every task test starts from this moment.
const QDateTime kSaturday(QDate(2026, 12, 12), QTime(8, 0));
// The task file grows by this many bytes per task: four tasks make 4 × 368 bytes, and an empty
// list an empty file.
constexpr qint64 kRecordSize = 368;

// A clock that runs with real time and can be moved ahead at once, as the wall clock is
// found moved on after the computer slept.
class JumpingClock final : public platform::Clock {
public:
    // now() is the start plus the real time elapsed since construction plus every jump so far, so
    // it runs with the event loop's timers.
    explicit JumpingClock(QDateTime start) : m_start(std::move(start)) { m_elapsed.start(); }
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.elapsed() + m_jumpedMs); }
    // Jumps add up; timers already armed do not notice them, which is how a wall clock found moved
    // on after sleep is simulated.
    void jump(qint64 ms) { m_jumpedMs += ms; }

private:
    QDateTime m_start;
    QElapsedTimer m_elapsed;
    qint64 m_jumpedMs = 0;
};

// Records what it performs and the newest message pane line at that moment; answers
// `result`, or throws `error` when one is set.
class WatchingDispatcher final : public ActionDispatcher {
public:
    // Keeps a reference to the pane, so the pane has to outlive this dispatcher.
    explicit WatchingDispatcher(const MessagePane &pane) : m_pane(pane) {}
    QStringList performed;
    QStringList newestPaneLine;
    bool result = true;
    QString error;

    // The call is recorded before any throw, so a throwing action still shows in performed; the
    // newest pane line, the first in the list, shows whether the report was written before the
    // action ran.
    bool perform(const QString &name, const QString &parameter) override
    {
        performed << name + u'|' + parameter;
        newestPaneLine << (m_pane.lines().isEmpty() ? QString() : m_pane.lines().first().text);
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        return result;
    }

private:
    const MessagePane &m_pane;
};

qint64 taskFileSize(const test::EngineFixture &f)
{
    return QFileInfo(f.configFile(u"Nocturo.cfg"_s)).size();
}

// The list as "name|parameter", in list order.
QStringList listed(const TaskList &list)
{
    QStringList out;
    // The order is the list's own, which the scheduler keeps sorted by due time.
    for (const Task &task : list.tasks())
        out << task.name + u'|' + task.parameter;
    return out;
}

QList<int> idsOf(const TaskList &list)
{
    QList<int> ids;
    for (const Task &task : list.tasks())
        ids << task.id;
    return ids;
}

// The largest id is the newest task, because ids come from a counter that only goes up; an empty
// list gives -1.
int newestId(const TaskList &list)
{
    const QList<int> ids = idsOf(list);
    return ids.isEmpty() ? -1 : *std::max_element(ids.cbegin(), ids.cend());
}

// Gives -1 for an id that is not in the list.
qint64 dueOf(const TaskList &list, int id)
{
    const int row = list.indexOfId(id);
    return row < 0 ? -1 : list.at(row).dueAtMs;
}

QString remainingOf(const TaskList &list, int id)
{
    // Reads what the view shows in the remaining-time column, not a computed value.
    return list.data(list.index(list.indexOfId(id), TaskList::ColRemaining)).toString();
}

// The pane line as "blue: text" (newest first).
QStringList paneLines(const MessagePane &pane)
{
    QStringList out;
    for (const MessagePane::Line &line : pane.lines()) {
        // Any colour other than blue or red is reported as green.
        const QString color = line.color == MessagePane::Color::Blue  ? u"blue"_s
                              : line.color == MessagePane::Color::Red ? u"red"_s
                                                                      : u"green"_s;
        out << color + u": "_s + line.text;
    }
    return out;
}

// The log's messages (the text after " - ") from the line that starts with `from` on.
QStringList logMessagesFrom(const test::EngineFixture &f, const QString &from)
{
    QStringList messages;
    for (const QString &line : f.logLines()) {
        const QString message = line.mid(line.indexOf(u" - "_s) + 3);
        // Once the first matching message is found, it and every later message are kept.
        if (!messages.isEmpty() || message.startsWith(from))
            messages << message;
    }
    return messages;
}

QStringList balloons(const test::ScriptedPrompt &prompt)
{
    // Keeps the prompt entries that contain "balloon: ", which excludes beeps and errors.
    return prompt.shown.filter(u"balloon: "_s);
}

// A request of `kind` due at `at` today, in whole seconds.
TTaskRequest requestAt(const QDateTime &now, int kind, const QString &name, QTime at)
{
    // Starts from a fresh request for now, then sets today's date and the time `at`; minutes and
    // seconds are repeated in their own fields.
    TTaskRequest r = TTaskRequest::fresh(now);
    r.name = name;
    r.kind = kind;
    r.time = toDateTimeValue(QDateTime(now.date(), at));
    r.date = toDateValue(now.date());
    r.minutes = at.minute();
    r.seconds = at.second();
    return r;
}

// The whole second `seconds` after now.
QTime wholeSecondsAhead(const platform::Clock &clock, int seconds)
{
    // Milliseconds are dropped so due times land on whole seconds; QTime::addSecs wraps past
    // midnight, which does not matter at 08:00.
    const QTime t = clock.now().time();
    return QTime(t.hour(), t.minute(), t.second()).addSecs(seconds);
}

void writeWarnLead(const test::EngineFixture &f, int seconds)
{
    // Writes the lead into Settings.ini under [General]; a failed write fails the test through
    // QVERIFY, which returns from this helper only.
    QVERIFY(test::writeAll(f.configFile(u"Settings.ini"_s),
                           "[General]\r\nWarnBeforeTask=" + QByteArray::number(seconds) + "\r\n"));
}

} // namespace

class TestScheduler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Timers that really fire.

    void oneShotsFireInDueOrderAndRepeatingTasksStay()
    {
        test::ShiftedClock clock(kSaturday);   // outlives the engine
        test::EngineFixture f;
        // Set before start so the engine is built on the real-time clock instead of the fixture's
        // manual one.
        f.clock = &clock;
        QCOMPARE(f.start(), Engine::StartResult::Running);
        Engine &e = *f.engine;

        // Kind 4 is hourly; due 4 s ahead, so it fires after the three messages below.
        const int hourly = e.setter().SetTaskFromRequest(requestAt(clock.now(), 4, u"Beep"_s, wholeSecondsAhead(clock, 4)));
        QVERIFY(hourly > 0);
        // Delays are in milliseconds and given out of order; the list sorts them by due time into
        // one, two, three, then the Beep.
        QVERIFY(e.setter().SetTask(u"Message"_s, u"three"_s, 300));
        QVERIFY(e.setter().SetTask(u"Message"_s, u"one"_s, 100));
        QVERIFY(e.setter().SetTask(u"Message"_s, u"two"_s, 200));
        QCOMPARE(listed(e.tasks()), (QStringList{u"Message|one"_s, u"Message|two"_s, u"Message|three"_s, u"Beep|"_s}));
        QCOMPARE(taskFileSize(f), 4 * kRecordSize);
        const qint64 hourlyDue = dueOf(e.tasks(), hourly);

        // The one-shots fire in due order, are removed, and the file shrinks to the Beep's single
        // record.
        QTRY_COMPARE_WITH_TIMEOUT(f.actions.performed.size(), 3, 10000);
        QCOMPARE(f.actions.performed, (QStringList{u"Message|one"_s, u"Message|two"_s, u"Message|three"_s}));
        QCOMPARE(listed(e.tasks()), QStringList{u"Beep|"_s});
        QCOMPARE(taskFileSize(f), kRecordSize);

        QTRY_COMPARE_WITH_TIMEOUT(f.actions.performed.size(), 4, 10000);
        QCOMPARE(f.actions.performed.last(), u"Beep|"_s);
        QCOMPARE(idsOf(e.tasks()), QList<int>{hourly});
        // After firing, the hourly task is re-armed an hour later; the tolerance of 1 s early to 2
        // s late covers timer lateness.
        const qint64 step = dueOf(e.tasks(), hourly) - hourlyDue;
        QVERIFY2(step >= 3'600'000 - 1000 && step <= 3'600'000 + 2000, qPrintable(QString::number(step)));
        QVERIFY(e.tasks().timerOf(hourly)->isActive());
        QCOMPARE(taskFileSize(f), kRecordSize);
        // Waiting a little longer confirms the task did not fire a second time for the same due
        // time.
        QTest::qWait(300);
        QCOMPARE(f.actions.performed.size(), 4);   // once for one due time
    }

    void repeatingTaskRearmsForItsNextDueTime_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint32>("mask");
        QTest::addColumn<qint32>("dayOfMonth");
        // 49.71 days is about 2^32 milliseconds; a task farther ahead has no running timer.
        QTest::addColumn<int>("daysToNext");    // -1: more than 49.71 days ahead
        QTest::addColumn<int>("hoursToNext");
        // 12 December 2026 is a Saturday.
        QTest::newRow("hourly") << 4 << 0 << 50 << 0 << 1;
        QTest::newRow("weekend: Sunday next") << 7 << 0 << 50 << 1 << 0;
        QTest::newRow("Saturdays only") << 5 << 32 << 50 << 7 << 0;
        QTest::newRow("weekly on Saturday") << 8 << 0 << 50 << 7 << 0;
        QTest::newRow("monthly on the 12th") << 9 << 0 << 12 << 31 << 0;
        // A yearly task's next due time is about 365 days ahead, beyond 49.71 days, so it waits
        // without a running timer.
        QTest::newRow("yearly") << 10 << 1 << 50 << -1 << 0;
    }
    void repeatingTaskRearmsForItsNextDueTime()
    {
        QFETCH(int, kind);
        QFETCH(qint32, mask);
        QFETCH(qint32, dayOfMonth);
        QFETCH(int, daysToNext);
        QFETCH(int, hoursToNext);
        test::ShiftedClock clock(kSaturday);
        test::EngineFixture f;
        f.clock = &clock;
        f.start();
        Engine &e = *f.engine;

        const QTime at = wholeSecondsAhead(clock, 2);
        TTaskRequest r = requestAt(clock.now(), kind, u"Beep"_s, at);
        r.mask = mask;
        r.dayOfMonth = dayOfMonth;
        // Every row uses week day 6.
        r.weekDay = 6;
        const int id = e.setter().SetTaskFromRequest(r);
        QVERIFY(id > 0);
        const qint64 firstDue = dueOf(e.tasks(), id);
        // The first due time is within 3 s of now, so the wait below stays short.
        QVERIFY(firstDue - clock.now().toMSecsSinceEpoch() < 3000);

        QTRY_COMPARE_WITH_TIMEOUT(f.actions.performed, QStringList{u"Beep|"_s}, 10000);
        QCOMPARE(idsOf(e.tasks()), QList<int>{id});
        QCOMPARE(taskFileSize(f), kRecordSize);
        const TaskTimer *timer = e.tasks().timerOf(id);
        QVERIFY(timer);
        if (daysToNext < 0) {
            // Beyond reach, the timer exists but is not running, and the remaining column shows ">
            // 49" followed by the word for days.
            QVERIFY(e.tasks().at(0).beyondHorizon);
            QVERIFY(!timer->isActive());
            QCOMPARE(remainingOf(e.tasks(), id), u"> 49 "_s + e.texts().text(slot::WordDays));
        } else {
            // The expected next due time is the same time of day, daysToNext days after the start,
            // plus hoursToNext hours.
            const qint64 expected =
                QDateTime(kSaturday.date().addDays(daysToNext), at).addSecs(hoursToNext * 3600).toMSecsSinceEpoch();
            const qint64 off = dueOf(e.tasks(), id) - expected;
            QVERIFY2(off > -1000 && off < 2000, qPrintable(QString::number(off)));
            QVERIFY(timer->isActive());
        }
    }

    void inactiveTasksAreSkippedAtTheirDueTime()
    {
        test::ShiftedClock clock(kSaturday);
        test::EngineFixture f;
        f.clock = &clock;
        f.start();
        Engine &e = *f.engine;
        f.sim.clearCalls();

        TTaskRequest r = requestAt(clock.now(), 4, u"Beep"_s, wholeSecondsAhead(clock, 2));
        r.active = false;
        // Kind 4 is hourly; with active false it must be skipped at its due time yet stay in the
        // list.
        const int hourly = e.setter().SetTaskFromRequest(r);
        QVERIFY(hourly > 0);
        QVERIFY(e.setter().SetTask(u"Message"_s, u"skipped"_s, 200));
        const int oneShot = newestId(e.tasks());
        // SetTask takes no active flag, so the one-shot is switched off afterwards through the
        // list.
        e.tasks().setActive(e.tasks().indexOfId(oneShot), false);
        const qint64 hourlyDue = dueOf(e.tasks(), hourly);
        const QStringList paneBefore = paneLines(e.pane());

        // Waits until the skipped one-shot is gone and the hourly task's due time has moved on by
        // nearly an hour, both without anything performed.
        QTRY_VERIFY_WITH_TIMEOUT(e.tasks().indexOfId(oneShot) < 0 && dueOf(e.tasks(), hourly) > hourlyDue + 3'000'000,
                                 10000);
        QCOMPARE(f.actions.performed, QStringList{});
        QCOMPARE(paneLines(e.pane()), paneBefore);
        QCOMPARE(balloons(f.prompt), QStringList{});
        QVERIFY(!f.sim.wasCalled(u"beep"_s));
        // Only the "Set Task" line mentions the one-shot; skipping it is not logged.
        QCOMPARE(f.logLines().filter(u"skipped"_s).size(), 1);   // only its "Set Task" line
        QCOMPARE(listed(e.tasks()), QStringList{u"Beep|"_s});
        QVERIFY(!e.tasks().at(0).active);
        // The timer keeps its name "PNoW" plus the id after it is re-armed.
        QCOMPARE(e.tasks().timerOf(hourly)->name(), u"PNoW"_s + QString::number(hourly));
        QVERIFY(e.tasks().timerOf(hourly)->isActive());
        QCOMPARE(taskFileSize(f), kRecordSize);
    }

    // What a person sees when a task was performed.
    void reports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<int>("outcome");   // 0 success, 1 failure, 2 the action throws
        QTest::addColumn<bool>("balloonHints");
        QTest::addColumn<bool>("beep");
        QTest::addColumn<QString>("paneLine");
        QTest::addColumn<QStringList>("logLines");   // after the "Set Task" line
        QTest::addColumn<QString>("balloon");        // empty: none
        QTest::addColumn<bool>("reportedBeforePerform");
        // "{failed}" stands for the language's word.
        const QString at = u"12/12/2026, 08:00:00 : "_s;
        QTest::newRow("success") << u"Message"_s << u"one"_s << 0 << true << true << u"blue: "_s + at + u"Message one"_s
                                 << QStringList{u"Message one"_s} << u"balloon: Nocturo: Message one"_s << false;
        QTest::newRow("success, balloons and beep off")
            << u"Message"_s << u"one"_s << 0 << false << false << u"blue: "_s + at + u"Message one"_s
            << QStringList{u"Message one"_s} << QString() << false;
        QTest::newRow("failure") << u"Message"_s << u"one"_s << 1 << true << true
                                 << u"red: "_s + at + u"Message one {failed}"_s << QStringList{u"Message one failed"_s}
                                 << u"balloon: Nocturo: Message one{failed}"_s << false;
        QTest::newRow("failure without balloon")
            << u"Message"_s << u"one"_s << 1 << false << true << u"red: "_s + at + u"Message one {failed}"_s
            << QStringList{u"Message one failed"_s} << QString() << false;
        QTest::newRow("action throws") << u"Message"_s << u"one"_s << 2 << true << true
                                       << u"red: "_s + at + u"Message one {failed}"_s
                                       << QStringList{u"Message one failed"_s, u"disk on fire"_s} << QString() << false;
        QTest::newRow("Standby") << u"Standby"_s << QString() << 0 << true << true << u"blue: "_s + at + u"Standby "_s
                                 << QStringList{u"Standby "_s} << u"balloon: Nocturo: Standby "_s << true;
        QTest::newRow("Hibernate") << u"Hibernate"_s << QString() << 0 << true << false
                                   << u"blue: "_s + at + u"Hibernate "_s << QStringList{u"Hibernate "_s}
                                   << u"balloon: Nocturo: Hibernate "_s << true;
    }
    void reports()
    {
        QFETCH(QString, name);
        QFETCH(QString, parameter);
        QFETCH(int, outcome);
        QFETCH(bool, balloonHints);
        QFETCH(bool, beep);
        QFETCH(QString, paneLine);
        QFETCH(QStringList, logLines);
        QFETCH(QString, balloon);
        QFETCH(bool, reportedBeforePerform);
        test::EngineFixture f;
        f.setSetting(u"BalloonHints"_s, balloonHints ? u"1"_s : u"0"_s);
        f.setSetting(u"Beep"_s, beep ? u"1"_s : u"0"_s);
        f.start();
        Engine &e = *f.engine;
        // Declared after f, so it is destroyed first; it replaces the fixture's dispatcher for
        // this test only.
        WatchingDispatcher actions(e.pane());
        actions.result = outcome == 0;
        if (outcome == 2)
            actions.error = u"disk on fire"_s;
        e.setActionDispatcher(&actions);
        const QString failed = e.texts().text(slot::WordFailed);
        paneLine.replace(u"{failed}"_s, failed);
        balloon.replace(u"{failed}"_s, failed);
        const QStringList paneBefore = paneLines(e.pane());
        f.sim.clearCalls();

        // Due in 20 ms, so the real timer fires almost at once.
        QVERIFY(e.setter().SetTask(name, parameter, 20));
        QTRY_COMPARE_WITH_TIMEOUT(actions.performed, QStringList{name + u'|' + parameter}, 10000);

        // The report is prepended because the pane lists the newest line first.
        QCOMPARE(paneLines(e.pane()), QStringList{paneLine} + paneBefore);
        // Cuts the "colour: " prefix so the text can be compared with the pane line seen during
        // perform.
        const QString reportText = paneLine.mid(paneLine.indexOf(u": "_s) + 2);
        QCOMPARE(actions.newestPaneLine.first() == reportText, reportedBeforePerform);
        // mid(1) drops the "Set Task" line itself and keeps what followed it.
        QCOMPARE(logMessagesFrom(f, u"Set Task: "_s).mid(1), logLines);
        QCOMPARE(balloons(f.prompt), balloon.isEmpty() ? QStringList{} : QStringList{balloon});
        QCOMPARE(f.sim.wasCalled(u"beep"_s), beep);
        QVERIFY(e.tasks().isEmpty());   // a one-shot is gone whatever the outcome
        QCOMPARE(taskFileSize(f), 0);
    }

    // The monitor tick.

    void remainingColumn_data()
    {
        QTest::addColumn<qint64>("dueInMs");     // -1: a date 60 days ahead
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("shown");      // "{days}", "{inactive}": the language's words
        QTest::addColumn<QString>("fiveSecondsLater");
        // 3,725,000 ms is 1 h 2 min 5 s, shown as "1:02:05", and five seconds later "1:02:00"; 40
        // days are shown as 960 hours, not as days.
        QTest::newRow("1:02:05") << qint64(3'725'000) << true << u"1:02:05"_s << u"1:02:00"_s;
        QTest::newRow("under a minute") << qint64(59'000) << true << u"0:00:59"_s << u"0:00:54"_s;
        QTest::newRow("hours not padded") << qint64(40) * 86'400'000 << true << u"960:00:00"_s << u"959:59:55"_s;
        QTest::newRow("beyond 49.71 days") << qint64(-1) << true << u"> 49 {days}"_s << u"> 49 {days}"_s;
        QTest::newRow("inactive") << qint64(3'725'000) << false << u"{inactive}"_s << u"{inactive}"_s;
    }
    void remainingColumn()
    {
        QFETCH(qint64, dueInMs);
        QFETCH(bool, active);
        QFETCH(QString, shown);
        QFETCH(QString, fiveSecondsLater);
        test::EngineFixture f;
        f.start();
        Engine &e = *f.engine;
        const auto words = [&](QString text) {
            return text.replace(u"{days}"_s, e.texts().text(slot::WordDays))
                .replace(u"{inactive}"_s, e.texts().text(slot::Inactive));
        };
        int id = 0;
        if (dueInMs < 0) {
            // Kind 0 with a date 60 days ahead, at 09:00.
            TTaskRequest r = requestAt(f.manualClock.now(), 0, u"Beep"_s, QTime(9, 0));
            r.date = toDateValue(kSaturday.date().addDays(60));
            id = e.setter().SetTaskFromRequest(r);
        } else {
            QVERIFY(e.setter().SetTask(u"Message"_s, u"x"_s, static_cast<quint32>(dueInMs)));
            id = newestId(e.tasks());
        }
        QVERIFY(id > 0);
        e.tasks().setActive(e.tasks().indexOfId(id), active);
        QCOMPARE(remainingOf(e.tasks(), id), words(shown));

        // Each tick tells the views that the column changed.
        QSignalSpy changed(&e.tasks(), &QAbstractItemModel::dataChanged);
        // The manual clock is moved and the tick is called directly, so the column is checked
        // without waiting for real timers.
        f.manualClock.advanceMs(5000);
        e.scheduler().monitorTick();
        // One dataChanged per tick, and its range covers the remaining-time column.
        QCOMPARE(changed.count(), 1);
        QVERIFY(changed.first().at(0).toModelIndex().column() <= TaskList::ColRemaining);
        QVERIFY(changed.first().at(1).toModelIndex().column() >= TaskList::ColRemaining);
        QCOMPARE(remainingOf(e.tasks(), id), words(fiveSecondsLater));
    }

    // A task more than 49.71 days ahead gets its due time once it comes within reach
    // (the hourly check of the monitor tick), "Turn On" without a timer as well.
    void taskBeyondReachComesDueOnceWithinIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("with a timer") << u"Beep"_s;
        QTest::newRow("Turn On") << u"Turn On"_s;
    }
    void taskBeyondReachComesDueOnceWithinIt()
    {
        QFETCH(QString, name);
        test::EngineFixture f;
        f.start();
        Engine &e = *f.engine;
        TTaskRequest r = requestAt(f.manualClock.now(), 0, name, QTime(9, 0));
        r.date = toDateValue(kSaturday.date().addDays(60));
        const int id = e.setter().SetTaskFromRequest(r);
        QVERIFY(id > 0);
        QCOMPARE(remainingOf(e.tasks(), id), u"> 49 "_s + e.texts().text(slot::WordDays));

        // From Saturday 08:00 to the due time, 60 days ahead at 09:00, is 60 days and an hour;
        // after 11 days, 49 days and an hour remain, 49 × 24 + 1 = 1177 hours.
        f.manualClock.advanceMs(qint64(11) * 86'400'000);   // now 49 days and an hour ahead
        // Enough ticks to reach the hourly check that looks for tasks now within reach.
        for (int tick = 0; tick < Scheduler::kHorizonCheckTicks; ++tick)
            e.scheduler().monitorTick();
        QCOMPARE(remainingOf(e.tasks(), id), u"1177:00:00"_s);
        // A "Turn On" may have no timer, so a timer is checked only when there is one.
        if (const TaskTimer *timer = e.tasks().timerOf(id))
            QVERIFY(timer->isActive());

        f.manualClock.advanceMs(qint64(1177) * 3'600'000 + 1000);
        // One tick after the due time removes the passed "Turn On"; the Beep stays for its own
        // timer, and nothing is performed in either case.
        e.scheduler().monitorTick();
        QCOMPARE(e.tasks().indexOfId(id) < 0, name == u"Turn On"_s);
        QCOMPARE(f.actions.performed, QStringList{});
    }

    void passedTurnOnIsRemovedByTheTick()
    {
        test::EngineFixture f;
        f.start();
        Engine &e = *f.engine;
        // Due in 60 s, ahead of the message due in 120 s, so it is first in the list.
        QVERIFY(e.setter().SetTask(u"Turn On"_s, QString(), 60'000));
        QVERIFY(e.setter().SetTask(u"Message"_s, u"later"_s, 120'000));
        e.scheduler().monitorTick();
        QCOMPARE(listed(e.tasks()), (QStringList{u"Turn On|"_s, u"Message|later"_s}));

        f.manualClock.advanceMs(61'000);
        // 61 s later the tick removes the passed "Turn On" without performing it, and the file
        // shrinks to one record.
        e.scheduler().monitorTick();
        QCOMPARE(listed(e.tasks()), QStringList{u"Message|later"_s});
        QCOMPARE(taskFileSize(f), kRecordSize);
        QCOMPARE(f.actions.performed, QStringList{});
    }

    void remainingTimeOffSkipsThePass()
    {
        test::EngineFixture f;
        f.setSetting(u"ShowRemainingTime"_s, u"0"_s);
        f.start();
        Engine &e = *f.engine;
        QVERIFY(e.setter().SetTask(u"Turn On"_s, QString(), 60'000));
        f.manualClock.advanceMs(61'000);
        QSignalSpy changed(&e.tasks(), &QAbstractItemModel::dataChanged);
        e.scheduler().monitorTick();
        // With remaining time hidden, the tick neither updates the column nor removes the passed
        // "Turn On".
        QCOMPARE(changed.count(), 0);
        QCOMPARE(listed(e.tasks()), QStringList{u"Turn On|"_s});
    }

    void warning_data()
    {
        QTest::addColumn<bool>("warn");
        QTest::addColumn<bool>("showRemaining");
        QTest::addColumn<int>("leadSeconds");   // 0: no Settings.ini (15 seconds)
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("dueInMs");
        QTest::addColumn<bool>("warned");
        // With a lead of 15 s a task is warned of from 15,000 ms down to 2,000 ms; 15,001 ms and
        // 1,500 ms get no warning.
        QTest::newRow("10 s ahead, lead 15") << true << true << 15 << false << true << 10'000 << true;
        QTest::newRow("default lead") << true << true << 0 << false << true << 10'000 << true;
        QTest::newRow("at the lead time") << true << true << 15 << false << true << 15'000 << true;
        QTest::newRow("just beyond the lead time") << true << true << 15 << false << true << 15'001 << false;
        QTest::newRow("2 s ahead") << true << true << 15 << false << true << 2'000 << true;
        QTest::newRow("1.5 s ahead") << true << true << 15 << false << true << 1'500 << false;
        // Warn off, remaining time hidden, an open warning window, or an inactive task each
        // prevent the warning.
        QTest::newRow("shorter lead in Settings.ini") << true << true << 5 << false << true << 10'000 << false;
        QTest::newRow("Warn off") << false << true << 15 << false << true << 10'000 << false;
        QTest::newRow("remaining time off") << true << false << 15 << false << true << 10'000 << false;
        QTest::newRow("a warning window is open") << true << true << 15 << true << true << 10'000 << false;
        QTest::newRow("inactive task") << true << true << 15 << false << false << 10'000 << false;
    }
    void warning()
    {
        QFETCH(bool, warn);
        QFETCH(bool, showRemaining);
        QFETCH(int, leadSeconds);
        QFETCH(bool, windowOpen);
        QFETCH(bool, active);
        QFETCH(int, dueInMs);
        QFETCH(bool, warned);
        test::EngineFixture f;
        if (leadSeconds > 0)
            writeWarnLead(f, leadSeconds);
        f.setSetting(u"Warn"_s, warn ? u"1"_s : u"0"_s);
        f.setSetting(u"ShowRemainingTime"_s, showRemaining ? u"1"_s : u"0"_s);
        f.start();
        Engine &e = *f.engine;
        // Asks the test instead of real windows whether a warning window is already open.
        e.scheduler().setWarningOpenFunction([windowOpen] { return windowOpen; });
        QVERIFY(e.setter().SetTask(u"Message"_s, u"soon"_s, static_cast<quint32>(dueInMs)));
        const int id = newestId(e.tasks());
        e.tasks().setActive(e.tasks().indexOfId(id), active);

        QSignalSpy warnings(&e.scheduler(), &Scheduler::warningDue);
        e.scheduler().monitorTick();
        if (warned) {
            QCOMPARE(warnings.count(), 1);
            QCOMPARE(warnings.first().at(0).toInt(), id);
            // The manual clock has not moved, so the reported remaining time equals the delay
            // given to SetTask.
            QCOMPARE(warnings.first().at(1).toUInt(), static_cast<quint32>(dueInMs));
        } else {
            QCOMPARE(warnings.count(), 0);
        }
    }

    void warningGoesToTheTaskFoundFirstFromTheBottom()
    {
        test::EngineFixture f;
        f.setSetting(u"Warn"_s, u"1"_s);
        f.start();
        Engine &e = *f.engine;
        QVERIFY(e.setter().SetTask(u"Message"_s, u"later"_s, 60'000));
        // The list is sorted first (5 s), second (10 s), later (60 s); scanning from the bottom,
        // "later" is outside the 15 s lead, so "second" is warned and the scan stops with one
        // warning.
        QVERIFY(e.setter().SetTask(u"Message"_s, u"first"_s, 5'000));
        QVERIFY(e.setter().SetTask(u"Message"_s, u"second"_s, 10'000));
        const int second = newestId(e.tasks());
        QCOMPARE(listed(e.tasks()), (QStringList{u"Message|first"_s, u"Message|second"_s, u"Message|later"_s}));

        QSignalSpy warnings(&e.scheduler(), &Scheduler::warningDue);
        e.scheduler().monitorTick();
        QCOMPARE(warnings.count(), 1);
        QCOMPARE(warnings.first().at(0).toInt(), second);
        QCOMPARE(warnings.first().at(1).toUInt(), 10'000u);
    }

    void updateCheckTicks_data()
    {
        QTest::addColumn<bool>("checkUpdate");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void updateCheckTicks()
    {
        QFETCH(bool, checkUpdate);
        test::EngineFixture f;
        f.setSetting(u"CheckUpdate"_s, checkUpdate ? u"1"_s : u"0"_s);
        f.start();
        Scheduler &scheduler = f.engine->scheduler();
        // The tick counter starts at 0 after start.
        QCOMPARE(scheduler.tickCount(), 0);
        QSignalSpy download(&scheduler, &Scheduler::updateCheckDownloadDue);
        QSignalSpy result(&scheduler, &Scheduler::updateCheckResultDue);
        QList<int> downloadAt, resultAt;
        for (int tick = 1; tick <= 60; ++tick) {
            scheduler.monitorTick();
            // A new signal seen after this tick records this tick's number.
            if (download.count() > downloadAt.size())
                downloadAt << tick;
            if (result.count() > resultAt.size())
                resultAt << tick;
        }
        // Over 60 ticks the download is due once, at tick 5, and the result once, at tick 45; with
        // CheckUpdate off neither comes.
        QCOMPARE(downloadAt, checkUpdate ? QList<int>{5} : QList<int>{});
        QCOMPARE(resultAt, checkUpdate ? QList<int>{45} : QList<int>{});
    }

    // Hidden or headless, nothing ticks: one timer waits for the earliest duty, the
    // warning's moment, a passed "Turn On", the update check's ticks or the hourly check.
    void nextDutyMoment_data()
    {
        QTest::addColumn<bool>("warn");
        QTest::addColumn<bool>("showRemaining");
        QTest::addColumn<bool>("checkUpdate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dueInMs");
        QTest::addColumn<int>("expectedMs");
        // Due in 1,800,000 ms, the warning 15 s earlier is at 1,785,000; without a warning the
        // hourly check, 3,600,000, comes first.
        QTest::newRow("the warning 15 s before") << true << true << false << u"Beep"_s << 1'800'000 << 1'785'000;
        QTest::newRow("no warning: the hourly check") << false << true << false << u"Beep"_s << 1'800'000 << 3'600'000;
        QTest::newRow("within the warning's lead") << true << true << false << u"Beep"_s << 10'000 << 0;
        // A "Turn On" without a warning waits for its due time to remove it; with a warning, 15 s
        // earlier.
        QTest::newRow("Turn On passes") << false << true << false << u"Turn On"_s << 60'000 << 60'000;
        QTest::newRow("Turn On's warning") << true << true << false << u"Turn On"_s << 60'000 << 45'000;
        // With remaining time hidden there is no warning either, so the hourly check is next.
        QTest::newRow("no remaining pass") << true << false << false << u"Beep"_s << 60'000 << 3'600'000;
        // Tick 5 of the update check is 5 × 500 ms = 2,500 ms away.
        QTest::newRow("the update check's tick 5") << true << true << true << u"Beep"_s << 1'800'000 << 2'500;
    }
    void nextDutyMoment()
    {
        QFETCH(bool, warn);
        QFETCH(bool, showRemaining);
        QFETCH(bool, checkUpdate);
        QFETCH(QString, name);
        QFETCH(int, dueInMs);
        QFETCH(int, expectedMs);
        test::EngineFixture f;
        f.setSetting(u"Warn"_s, warn ? u"1"_s : u"0"_s);
        f.setSetting(u"ShowRemainingTime"_s, showRemaining ? u"1"_s : u"0"_s);
        f.setSetting(u"CheckUpdate"_s, checkUpdate ? u"1"_s : u"0"_s);
        f.start();
        Scheduler &scheduler = f.engine->scheduler();
        QVERIFY(f.engine->setter().SetTask(name, QString(), quint32(dueInMs)));
        // The tick-counted duties move closer while the test runs.
        const qint64 next = scheduler.msToNextDuty();
        // Real time passes during the test, so the value may be up to a second below the
        // expectation, and never below 0.
        QVERIFY2(next <= expectedMs && next >= std::max(0, expectedMs - 1000), qPrintable(QString::number(next)));
        // A duty within one monitor interval keeps the monitor timer ticking; otherwise the duty
        // timer alone waits, and never both.
        const bool tickNow = expectedMs <= Scheduler::kMonitorIntervalMs;
        QCOMPARE(scheduler.monitorTimer().isActive(), tickNow);
        QCOMPARE(scheduler.dutyTimer().isActive(), !tickNow);
        if (!tickNow)
            QVERIFY(scheduler.dutyTimer().remainingTime() <= expectedMs);
    }

    // A task due in an hour, the window hidden: nothing is armed before the warning's
    // moment; a shown view ticks, and stops ticking when it goes; near the moment the
    // tick runs again.
    void hiddenProgramWaitsForTheWarning()
    {
        test::EngineFixture f;
        f.setSetting(u"Warn"_s, u"1"_s);
        f.setSetting(u"CheckUpdate"_s, u"0"_s);
        f.start();
        Scheduler &scheduler = f.engine->scheduler();
        QVERIFY(f.engine->setter().SetTask(u"Message"_s, u"in an hour"_s, 3'600'000));
        QVERIFY(!scheduler.monitorTimer().isActive());
        QVERIFY(scheduler.dutyTimer().isActive());
        // Due in an hour with a 15 s lead, the warning is at most 3,585,000 ms away.
        QVERIFY(scheduler.dutyTimer().remainingTime() <= 3'585'000);
        QVERIFY(scheduler.dutyTimer().remainingTime() > 3'580'000);
        // Only the task's own countdown and the duty wait with the event loop.
        QCOMPARE(f.engine->tasks().timerQueue().size(), 1);

        {
            QObject view;
            // Asking for ticks starts the monitor timer and stops the duty timer; destroying the
            // view at the end of the block turns both back.
            scheduler.wantTicks(&view);
            QVERIFY(scheduler.monitorTimer().isActive());
            QVERIFY(!scheduler.dutyTimer().isActive());
        }
        QVERIFY(!scheduler.monitorTimer().isActive());
        QVERIFY(scheduler.dutyTimer().isActive());

        QSignalSpy warnings(&scheduler, &Scheduler::warningDue);
        // Now 15,300 ms remain: the moment is within one tick, so plan() switches to the monitor
        // timer, but 15,300 is beyond the 15,000 ms lead, so no warning yet.
        f.manualClock.advanceMs(3'585'000 - 300);
        scheduler.plan();
        QVERIFY(scheduler.monitorTimer().isActive());   // the moment is within one tick
        QCOMPARE(warnings.count(), 0);
        // At exactly 15,000 ms remaining, the warning is due.
        f.manualClock.advanceMs(300);
        scheduler.monitorTick();
        QCOMPARE(warnings.count(), 1);
    }

    // The duty timer wakes the program for the update check's tick 5, counted from start
    // although no tick ran in between.
    void sleepingTickCountsFromStart()
    {
        test::EngineFixture f;
        f.setSetting(u"CheckUpdate"_s, u"1"_s);
        f.start();
        Scheduler &scheduler = f.engine->scheduler();
        QVERIFY(!scheduler.monitorTimer().isActive());
        QSignalSpy download(&scheduler, &Scheduler::updateCheckDownloadDue);
        // Real time runs here: the duty timer fires about 2.5 s after start, the counter jumps to
        // 5 although no monitor tick ran, and the download signal comes.
        QTRY_COMPARE_WITH_TIMEOUT(download.count(), 1, 10000);
        QCOMPARE(scheduler.tickCount(), 5);
        QVERIFY(!scheduler.monitorTimer().isActive());
    }

    // The wall clock and sleep.

    void clockChangeReloadsTheList()
    {
        test::EngineFixture f;
        f.start();
        Engine &e = *f.engine;
        const QDateTime now = f.manualClock.now();
        QVERIFY(e.setter().SetTask(u"Message"_s, u"passed"_s, 60'000));
        QVERIFY(e.setter().SetTask(u"Message"_s, u"later"_s, 600'000));
        // Kind 4 makes an hourly Beep at 08:30, kind 5 a daily lock at 09:00 stored inactive; the
        // four tasks get ids 1 to 4.
        QVERIFY(e.setter().SetTaskFromRequest(requestAt(now, 4, u"Beep"_s, QTime(8, 30))) > 0);
        TTaskRequest daily = requestAt(now, 5, u"Lock Computer"_s, QTime(9, 0));
        daily.active = false;
        QVERIFY(e.setter().SetTaskFromRequest(daily) > 0);
        QCOMPARE(newestId(e.tasks()), 4);

        // Two minutes on, the task due in 60 s has passed; the clock change reloads the list,
        // drops it and keeps the other three.
        f.manualClock.advanceMs(120'000);
        f.sim.simulateClockChange();
        QCOMPARE(listed(e.tasks()), (QStringList{u"Message|later"_s, u"Beep|"_s, u"Lock Computer|"_s}));
        // Reloaded tasks get new ids 5, 6 and 7 from the same counter, so the next new task gets
        // 8.
        for (const int id : idsOf(e.tasks()))
            QVERIFY2(id > 4, "ids go on from the counter");
        const Task &reloadedDaily = e.tasks().at(2);
        QVERIFY(!reloadedDaily.active);
        QCOMPARE(e.tasks().timerOf(reloadedDaily.id)->name(), u"PNoW"_s + QString::number(reloadedDaily.id));
        // "later" was due in 600 s; 120 s have passed, 480 s remain, shown as "0:08:00".
        QCOMPARE(remainingOf(e.tasks(), e.tasks().at(0).id), u"0:08:00"_s);
        // Three timers for three tasks, including the inactive one.
        QCOMPARE(e.tasks().timerCount(), 3);
        QCOMPARE(f.actions.performed, QStringList{});

        QVERIFY(e.setter().SetTask(u"Message"_s, u"new"_s, 60'000));
        QCOMPARE(newestId(e.tasks()), 8);
    }

    void taskDueDuringSleepFiresOnResume()
    {
        JumpingClock clock(kSaturday);
        test::EngineFixture f;
        f.clock = &clock;
        f.start();
        Engine &e = *f.engine;
        // Due in 30 s and 36 s on a real-time clock.
        QVERIFY(e.setter().SetTask(u"Message"_s, u"asleep"_s, 30'000));
        QVERIFY(e.setter().SetTask(u"Message"_s, u"after"_s, 36'000));

        f.sim.simulateSleep();
        clock.jump(31'000);   // the timers did not count while the computer slept
        f.sim.simulateResume();
        // The task that fell due during sleep is performed soon after resume and removed; the
        // other is 5 s away on the jumped clock, 36 − 31.
        QTRY_COMPARE_WITH_TIMEOUT(f.actions.performed, QStringList{u"Message|asleep"_s}, 10000);
        QCOMPARE(listed(e.tasks()), QStringList{u"Message|after"_s});
        QTRY_COMPARE_WITH_TIMEOUT(f.actions.performed.size(), 2, 20000);
        QCOMPARE(f.actions.performed, (QStringList{u"Message|asleep"_s, u"Message|after"_s}));
        // Both one-shots are gone once each has been performed.
        QVERIFY(e.tasks().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
