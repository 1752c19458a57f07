// The warning window: what it shows when it opens, the half-second countdown with the
// blinking tray icon, Cancel making the task inactive as unchecking it does, and a task
// that leaves the list while its window is open.

#include "EngineFixture.h"
#include "core/TaskRequest.h"
#include "core/TaskTimer.h"
#include "main/Pictures.h"
#include "main/TfrmWarning.h"
#include "util/FixedFormat.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

constexpr int kActiveOffset = 364;
constexpr int kRecordSize = 368;
const QColor kLightBlue(0x80, 0x80, 0xFF);   // 0xFF8080 stored blue-green-red
const QColor kLime(0x00, 0xFF, 0x00);

// A started engine with the warning on; tasks are set through the engine's own paths.
struct Fixture {
    test::EngineFixture f;
    explicit Fixture(bool beepBefore = true)
    {
        f.setSetting(u"Warn"_s, u"1"_s);
        f.setSetting(u"Beep Before"_s, beepBefore ? u"1"_s : u"0"_s);
        f.start();
    }
    Engine &e() { return *f.engine; }
    int newestId() const
    {
        int id = -1;
        for (const Task &t : f.engine->tasks().tasks())
            id = std::max(id, t.id);
        return id;
    }
    // A task due once, `ms` from now.
    int oneShot(const QString &name, const QString &parameter, quint32 ms)
    {
        if (!e().setter().SetTask(name, parameter, ms))
            return -1;
        return newestId();
    }
    // "Beep" every hour, due `seconds` from now (the clock stands at a whole hour).
    int hourly(int seconds)
    {
        TTaskRequest r = TTaskRequest::fresh(f.manualClock.now());
        r.name = u"Beep"_s;
        r.kind = 4;
        r.seconds = seconds;
        return e().setter().SetTaskFromRequest(r);
    }
    // The window the monitor tick asks for, opened as the main window opens it.
    QPointer<TfrmWarning> openFromMonitorTick(QSystemTrayIcon *tray = nullptr)
    {
        QSignalSpy due(&e().scheduler(), &Scheduler::warningDue);
        e().scheduler().monitorTick();
        if (due.count() != 1)
            return {};
        return new TfrmWarning(e(), due.first().at(0).toInt(), due.first().at(1).toUInt(), tray, nullptr);
    }
    QByteArray taskFile() const { return test::readAll(f.configFile(u"Nocturo.cfg"_s)); }
};

QColor windowColour(const QWidget *w) { return w->palette().color(QPalette::Window); }
QString textOf(const QWidget *w, const char *name) { return w->findChild<QLabel *>(QLatin1String(name))->text(); }
QImage imageOf(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }

} // namespace

class TestWarning : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opening_data()
    {
        QTest::addColumn<bool>("beepBefore");
        QTest::newRow("Beep Before on") << true;
        QTest::newRow("Beep Before off") << false;
    }
    void opening()
    {
        QFETCH(bool, beepBefore);
        Fixture x(beepBefore);
        QVERIFY(x.oneShot(u"Message"_s, u"soon"_s, 10'000) > 0);
        x.f.sim.clearCalls();
        QPointer<TfrmWarning> w = x.openFromMonitorTick();
        QVERIFY(w);

        QCOMPARE(w->windowTitle(), u"Warning"_s);
        QVERIFY(w->isVisible());
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(textOf(w, "lblWarning"), u"Message soon"_s);
        QCOMPARE(textOf(w, "lblSec"), u"10 Seconds"_s);
        const auto *image = w->findChild<QLabel *>(u"Image"_s);
        QCOMPARE(image->property("tag").toInt(), 31);
        QCOMPARE(image->pixmap().size(), QSize(16, 16));
        const auto *bar = w->findChild<QProgressBar *>(u"ProgressBar"_s);
        QCOMPARE(bar->maximum(), 20);
        QCOMPARE(bar->value(), 1);
        const auto *cancel = w->findChild<QPushButton *>(u"btnCancel"_s);
        QCOMPARE(cancel->text(), u"Cancel"_s);
        QCOMPARE(cancel->toolTip(), u"Cancel"_s);
        const auto *timer = w->findChild<QTimer *>(u"Timer"_s);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 500);
        // The main window's colour: the setting's default, stored blue-green-red.
        QCOMPARE(windowColour(w), kLightBlue);
        QCOMPARE(x.f.sim.wasCalled(u"beep"_s), beepBefore);
        delete w;
    }

    // Half-second steps drive the countdown; the blink alternates the kind's picture in
    // lime with the program's picture in light blue, and the window closes at zero.
    void countdownBlinksAndCloses()
    {
        Fixture x;
        QVERIFY(x.oneShot(u"Message"_s, u"soon"_s, 2'500) > 0);
        QSystemTrayIcon tray;
        tray.setIcon(gui::Pictures::programIcon());
        QPointer<TfrmWarning> w = x.openFromMonitorTick(&tray);
        QVERIFY(w);
        w->findChild<QTimer *>(u"Timer"_s)->stop();   // the steps are taken by hand
        QCOMPARE(w->seconds(), 2);
        const auto *bar = w->findChild<QProgressBar *>(u"ProgressBar"_s);
        QCOMPARE(bar->maximum(), 5);

        const QImage kind = imageOf(gui::Pictures::icon(31));
        const QImage program = imageOf(gui::Pictures::icon(gui::Pictures::kTrayBlinkImage));
        const QStringList seconds{u"2 Seconds"_s, u"1 Seconds"_s, u"1 Seconds"_s};
        for (int tick = 1; tick <= 3; ++tick) {
            w->TimerTimer();
            QVERIFY(tray.isVisible());
            const bool kindShown = tick % 2 == 1;
            QCOMPARE(imageOf(tray.icon()) == kind, kindShown);
            QCOMPARE(imageOf(tray.icon()) == program, !kindShown);
            QCOMPARE(windowColour(w), kindShown ? kLime : kLightBlue);
            QCOMPARE(bar->value(), 1 + tick);
            QCOMPARE(textOf(w, "lblSec"), seconds[tick - 1]);
            QVERIFY(w->isVisible());
        }
        w->TimerTimer();
        QCOMPARE(textOf(w, "lblSec"), u"0 Seconds"_s);
        QVERIFY(!w->isVisible());
        QTRY_VERIFY(w.isNull());   // it frees itself
    }

    void cancelMakesARepeatingTaskInactive()
    {
        Fixture x;
        const int id = x.hourly(10);
        QVERIFY(id > 0);
        QCOMPARE(x.e().tasks().timerOf(id)->name(), u"NoW%1"_s.arg(id));
        QSystemTrayIcon tray;
        tray.setIcon(gui::Pictures::icon(19));
        QPointer<TfrmWarning> w = x.openFromMonitorTick(&tray);
        QVERIFY(w);
        QCOMPARE(w->taskId(), id);
        x.f.sim.clearCalls();

        QTest::mouseClick(w->findChild<QPushButton *>(u"btnCancel"_s), Qt::LeftButton);

        const int index = x.e().tasks().indexOfId(id);
        QVERIFY(index >= 0);   // still listed
        QVERIFY(!x.e().tasks().at(index).active);
        QCOMPARE(x.e().tasks().timerOf(id)->name(), u"PNoW%1"_s.arg(id));
        QTRY_COMPARE(x.taskFile().size(), kRecordSize);
        QTRY_COMPARE(x.taskFile().at(kActiveOffset), '\0');
        QVERIFY(x.f.sim.wasCalled(u"postChangeNotice"_s));
        QCOMPARE(imageOf(tray.icon()), imageOf(gui::Pictures::icon(gui::Pictures::kTrayBlinkImage)));
        QTRY_VERIFY(w.isNull());
    }

    // The list changes while the window is open: Cancel touches only the warned task, or
    // nothing when it is gone.
    void cancelAfterTheTaskLeftTheList()
    {
        Fixture x;
        const int warned = x.oneShot(u"Message"_s, u"warned"_s, 5'000);
        QPointer<TfrmWarning> w = x.openFromMonitorTick();
        QVERIFY(w);
        QCOMPARE(w->taskId(), warned);
        const int index = x.e().tasks().indexOfId(warned);
        x.e().tasks().removeAt(index);
        // Another task now stands where the warned one stood.
        const int other = x.oneShot(u"Message"_s, u"other"_s, 4'000);
        QCOMPARE(x.e().tasks().indexOfId(other), index);

        QTest::mouseClick(w->findChild<QPushButton *>(u"btnCancel"_s), Qt::LeftButton);

        QCOMPARE(x.e().tasks().count(), 1);
        QVERIFY(x.e().tasks().at(0).active);
        QCOMPARE(x.e().tasks().timerOf(other)->name(), u"NoW%1"_s.arg(other));
        QTRY_VERIFY(w.isNull());
    }

    void openingForATaskAlreadyGone()
    {
        Fixture x;
        QPointer<TfrmWarning> w = new TfrmWarning(x.e(), 77, 5'000, nullptr, nullptr);
        QCOMPARE(textOf(w, "lblWarning"), u" "_s);
        QTRY_VERIFY(w.isNull());
    }
};

QTEST_MAIN(TestWarning)
#include "tst_warning.moc"
