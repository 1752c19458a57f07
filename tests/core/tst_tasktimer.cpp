// The countdown of one task: its name follows the task's check box, it fires once per
// start, never inside start(), and a wait longer than one step still fires once, on time.
// Countdowns in a queue: one event-loop timer for all, fired in deadline order.

#include "core/TaskTimer.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace nct;
using namespace Qt::StringLiterals;

class TestTaskTimer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesFollowTheCheckBox_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("otherName");
        QTest::newRow("active") << true << u"NoW7"_s << u"PNoW7"_s;
        QTest::newRow("inactive") << false << u"PNoW7"_s << u"NoW7"_s;
    }
    void namesFollowTheCheckBox()
    {
        QFETCH(bool, active);
        QFETCH(QString, name);
        QFETCH(QString, otherName);
        TaskTimer timer(7, active);
        QCOMPARE(timer.name(), name);
        QCOMPARE(timer.tag(), 7);
        QCOMPARE(timer.isInactiveName(), !active);

        QVERIFY(!timer.setActiveName(active));   // no change: no rename
        QCOMPARE(timer.name(), name);
        QVERIFY(timer.setActiveName(!active));
        QCOMPARE(timer.name(), otherName);
        QCOMPARE(timer.isInactiveName(), active);
        QVERIFY(timer.setActiveName(active));
        QCOMPARE(timer.name(), name);
    }

    void zeroFiresOnTheNextTurnOfTheEventLoop()
    {
        TaskTimer timer(3, true);
        QSignalSpy fired(&timer, &TaskTimer::fired);
        timer.start(0);
        QCOMPARE(fired.count(), 0);   // not from inside start()
        QVERIFY(timer.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 10000);
        QCOMPARE(fired.first().first().value<TaskTimer *>(), &timer);
        QVERIFY(!timer.isActive());
        QCOMPARE(timer.remainingMs(), -1);
        QTest::qWait(100);
        QCOMPARE(fired.count(), 1);   // single shot
    }

    void startAgainReplacesTheCountdown()
    {
        TaskTimer timer(4, true);
        QSignalSpy fired(&timer, &TaskTimer::fired);
        timer.start(600'000);
        QVERIFY(timer.remainingMs() > 500'000);
        timer.start(0);
        QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 10000);
        QTest::qWait(100);
        QCOMPARE(fired.count(), 1);
    }

    void stopKeepsItFromFiring()
    {
        TaskTimer timer(5, true);
        QSignalSpy fired(&timer, &TaskTimer::fired);
        timer.start(50);
        timer.stop();
        QVERIFY(!timer.isActive());
        QCOMPARE(timer.remainingMs(), -1);
        QTest::qWait(300);
        QCOMPARE(fired.count(), 0);
    }

    void longWaitGoesInSteps()
    {
        TaskTimer timer(6, true, nullptr, 100);
        QSignalSpy fired(&timer, &TaskTimer::fired);
        QElapsedTimer elapsed;
        elapsed.start();
        timer.start(250);
        QCOMPARE(timer.interval(), 250u);
        QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 10000);
        // Not at the end of the first or second step, but at the deadline.
        QVERIFY2(elapsed.elapsed() >= 249, qPrintable(QString::number(elapsed.elapsed())));
        QTest::qWait(300);
        QCOMPARE(fired.count(), 1);
    }

    void stopBetweenStepsEndsTheWait()
    {
        TaskTimer timer(8, true, nullptr, 100);
        QSignalSpy fired(&timer, &TaskTimer::fired);
        timer.start(2000);
        QTest::qWait(250);   // past the first steps
        QVERIFY(timer.isActive());
        timer.stop();
        QTest::qWait(2500);
        QCOMPARE(fired.count(), 0);
    }

    // Many countdowns, one event-loop timer: each fires once, at or after its deadline, in
    // deadline order (equal deadlines in the order they were started); a stopped or freed
    // one never fires; a restart moves it.
    void queueFiresInDeadlineOrder()
    {
        TimerQueue queue;
        std::vector<std::unique_ptr<TaskTimer>> timers;
        QList<int> order;
        QElapsedTimer elapsed;
        QList<qint64> lateness;
        QRandomGenerator random(42);
        std::vector<quint32> intervals;
        for (int id = 1; id <= 300; ++id) {
            timers.push_back(std::make_unique<TaskTimer>(id, true, &queue));
            intervals.push_back(20 * random.bounded(1u, 20u));   // starting all takes far less than 20 ms
            timers.back()->setFiredFunction([&, id](TaskTimer *) {
                order << id;
                lateness << elapsed.elapsed() - intervals[size_t(id - 1)];
            });
        }
        std::vector<int> startedAs(300);   // start order, for equal deadlines
        int starts = 0;
        elapsed.start();
        for (int i = 0; i < 300; ++i) {
            timers[size_t(i)]->start(intervals[size_t(i)]);
            startedAs[size_t(i)] = starts++;
        }
        QCOMPARE(queue.size(), 300);
        QCOMPARE(QAbstractEventDispatcher::instance()->registeredTimers(&queue).size(), 1);
        for (TaskTimer *t : {timers[0].get(), timers[1].get()})
            t->stop();
        timers[2].reset();
        timers[3]->start(450);
        intervals[3] = 450;
        startedAs[3] = starts++;
        // Churn anywhere in the queue: stops and restarts of countdowns at random places.
        QSet<int> stopped{1, 2, 3};
        for (int i = 0; i < 120; ++i) {
            const int id = int(random.bounded(5u, 301u));
            if (random.bounded(2u) == 0) {
                timers[size_t(id - 1)]->stop();
                stopped << id;
            } else {
                intervals[size_t(id - 1)] = 20 * random.bounded(1u, 20u);
                timers[size_t(id - 1)]->start(intervals[size_t(id - 1)]);
                startedAs[size_t(id - 1)] = starts++;
                stopped.remove(id);
            }
        }
        const int firing = 300 - int(stopped.size());
        QCOMPARE(queue.size(), firing);

        QTRY_COMPARE_WITH_TIMEOUT(order.size(), firing, 20000);
        QTest::qWait(100);
        QCOMPARE(order.size(), firing);
        for (const int id : stopped)
            QVERIFY(!order.contains(id));
        QCOMPARE(order.last(), 4);
        for (int i = 1; i < order.size(); ++i) {
            const quint32 a = intervals[size_t(order[i - 1] - 1)], b = intervals[size_t(order[i] - 1)];
            QVERIFY2(a < b || (a == b && startedAs[size_t(order[i - 1] - 1)] < startedAs[size_t(order[i] - 1)]),
                     qPrintable(QString::number(order[i - 1]) + u" before "_s + QString::number(order[i])));
        }
        QVERIFY(*std::min_element(lateness.begin(), lateness.end()) >= 0);
        QCOMPARE(queue.size(), 0);
        QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(&queue).isEmpty());
    }

    // A long wait in the queue goes in steps and fires once, at its deadline; what a fired
    // countdown sets off may free it.
    void queueWaitsInStepsAndSurvivesAFreedTimer()
    {
        TimerQueue queue(nullptr, 100);
        auto timer = std::make_unique<TaskTimer>(9, true, &queue);
        int fired = 0;
        timer->setFiredFunction([&](TaskTimer *) {
            ++fired;
            timer.reset();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        timer->start(250);
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 10000);
        QVERIFY2(elapsed.elapsed() >= 249, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(!timer);
        QCOMPARE(queue.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTaskTimer)
#include "tst_tasktimer.moc"
