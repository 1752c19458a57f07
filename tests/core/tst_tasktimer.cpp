// The countdown of one task: its name follows the task's check box, it fires once per
// start, never inside start(), and a wait longer than one step still fires once, on time.

#include "core/TaskTimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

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
        QCOMPARE(timer.objectName(), name);
        QCOMPARE(timer.tag(), 7);
        QCOMPARE(timer.isInactiveName(), !active);

        QVERIFY(!timer.setActiveName(active));   // no change: no rename
        QCOMPARE(timer.objectName(), name);
        QVERIFY(timer.setActiveName(!active));
        QCOMPARE(timer.objectName(), otherName);
        QCOMPARE(timer.isInactiveName(), active);
        QVERIFY(timer.setActiveName(active));
        QCOMPARE(timer.objectName(), name);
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
};

QTEST_GUILESS_MAIN(TestTaskTimer)
#include "tst_tasktimer.moc"
