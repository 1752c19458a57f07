// The battery monitor over the simulated platform: the charge and colour a gauge shows,
// the AC line reported once per change (none for the state at start, none while off),
// the lines this gives in the log and the message pane, and the About window's battery
// text.

#include "EngineFixture.h"
#include "components/BatteryMonitor.h"
#include "core/MessagePane.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "triggers/Monitors.h"

#include <QSignalSpy>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;
using platform::PowerStatus;
using Events = QList<TACLineStatus>;

Q_DECLARE_METATYPE(PowerStatus)

namespace {

PowerStatus status(quint8 ac, quint8 flag, quint8 percent = 255, qint32 life = -1, qint32 full = -1)
{
    return PowerStatus{ac, flag, percent, life, full};
}

const LanguageTexts &english()
{
    static const LanguageTexts texts = [] {
        LanguageTexts t;
        t.load(test::languageFolder() + u"/English.lng"_s);
        return t;
    }();
    return texts;
}

// The pane lines since `from`, oldest first, as "colour: text" without the date.
QStringList paneSince(const MessagePane &pane, qsizetype from)
{
    QStringList result;
    const auto &lines = pane.lines();
    for (qsizetype i = lines.size() - from - 1; i >= 0; --i) {
        const QString colour = lines[i].color == MessagePane::Color::Red     ? u"red"_s
                               : lines[i].color == MessagePane::Color::Green ? u"green"_s
                                                                             : u"blue"_s;
        result << colour + u": "_s + lines[i].text.section(u" : "_s, 1);
    }
    return result;
}

QStringList logSince(const test::EngineFixture &f, qsizetype from)
{
    return f.logLines().mid(from);
}

} // namespace

class TestBatteryMonitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The gauge after creation at `first` and one poll at `then`.
    void gauge_data()
    {
        QTest::addColumn<PowerStatus>("first");
        QTest::addColumn<PowerStatus>("then");
        QTest::addColumn<bool>("showCharging");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<int>("progress");
        const PowerStatus high80 = status(1, 1, 80);
        QTest::newRow("high") << high80 << high80 << true << color::Green << 80;
        QTest::newRow("charging at 40 %") << high80 << status(1, 8, 40) << true << color::Red << 40;
        QTest::newRow("charging, not shown") << high80 << status(1, 8 | 2, 20) << false << color::Yellow << 20;
        QTest::newRow("low") << high80 << status(0, 2, 20) << true << color::Yellow << 20;
        QTest::newRow("critical") << high80 << status(0, 2 | 4, 3) << true << color::Red << 3;
        // Between the low and the high mark no flag is set: the charge still follows.
        QTest::newRow("70 % then 50 %") << status(0, 1, 70) << status(0, 0, 50) << true << color::Green << 50;
        QTest::newRow("low, then 40 %") << status(0, 2, 30) << status(0, 0, 40) << true << color::Yellow << 40;
        QTest::newRow("no battery") << status(1, 128) << status(1, 128) << true << color::White << 0;
        // 255 is "unknown" alone, not every flag (which would paint it as charging).
        QTest::newRow("unknown") << high80 << status(1, 255, 255) << true << color::White << 0;
        QTest::newRow("unknown percentage") << high80 << status(1, 1, 255) << true << color::Green << 100;
    }
    void gauge()
    {
        QFETCH(PowerStatus, first);
        QFETCH(PowerStatus, then);
        QFETCH(bool, showCharging);
        platform::SimPlatform sim;
        sim.fakes().powerStatus = first;
        BatteryMonitor battery(sim, 1000);
        battery.showCharging = showCharging;
        sim.fakes().powerStatus = then;
        battery.poll();
        QTEST(battery.foreColor(), "color");
        QTEST(battery.progress(), "progress");
    }

    // One event per change of the AC line, none for the state at creation; while off,
    // nothing; on again, an event only when the line differs from the last one seen.
    void acLineChanges()
    {
        platform::SimPlatform sim;
        sim.fakes().powerStatus = status(1, 1, 90);
        BatteryMonitor battery(sim, 1000);
        QSignalSpy events(&battery, &BatteryMonitor::OnACLineStatusChange);
        auto seen = [&] {
            Events list;
            for (const QList<QVariant> &e : std::as_const(events))
                list << e.first().value<TACLineStatus>();
            events.clear();
            return list;
        };
        battery.poll();
        QCOMPARE(seen(), Events{});
        sim.fakes().powerStatus.acLineStatus = 0;
        battery.poll();
        battery.poll();
        QCOMPARE(seen(), Events{TACLineStatus::acsOffline});

        battery.setActive(false);
        sim.fakes().powerStatus.acLineStatus = 1;
        battery.poll();
        sim.fakes().powerStatus.acLineStatus = 0;
        battery.poll();
        battery.setActive(true);
        battery.poll();
        QCOMPARE(seen(), Events{});   // back as it was
        battery.setActive(false);
        sim.fakes().powerStatus.acLineStatus = 1;
        battery.poll();
        battery.setActive(true);
        battery.poll();
        QCOMPARE(seen(), Events{TACLineStatus::acsOnline});

        sim.fakes().powerStatus.acLineStatus = 7;
        battery.poll();
        QCOMPARE(seen(), Events{TACLineStatus::acsUnknown});
        // Unwatched it polls slowly; while a gauge shows it, the timer finds a change by
        // itself within a period.
        battery.setUpdateInterval(0);   // ignored
        QCOMPARE(battery.updateInterval(), 1000);
        battery.setUpdateInterval(50);
        QCOMPARE(battery.pollingPeriod(), BatteryMonitor::kUnwatchedIntervalMs);
        battery.setWatched(true);
        QCOMPARE(battery.pollingPeriod(), 50);
        sim.fakes().powerStatus.acLineStatus = 0;
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 2000);
        QCOMPARE(seen(), Events{TACLineStatus::acsOffline});
    }

    // AC off: the language's text in the log and red in the pane; on: its text in the
    // log and "AC Power On!" green. The battery gauge hidden since start (the default)
    // still reports; after the Options were applied with it off, nothing is reported.
    void acLineLines()
    {
        test::EngineFixture f;
        f.sim.fakes().powerStatus = status(1, 1, 90);
        f.start();
        Monitors &monitors = f.app->monitors();
        QVERIFY(monitors.battery());
        QVERIFY(monitors.reportsBattery());
        const qsizetype log = f.logLines().size(), pane = f.engine->pane().lines().size();
        f.sim.simulatePowerSourceChange();
        f.sim.fakes().powerStatus.acLineStatus = 0;
        f.sim.simulatePowerSourceChange();
        f.sim.fakes().powerStatus.acLineStatus = 1;
        f.sim.simulatePowerSourceChange();
        const QString off = english().text(slot::ACPowerOff), on = english().text(slot::ACPowerOn);
        QCOMPARE(paneSince(f.engine->pane(), pane), (QStringList{u"red: "_s + off, u"green: AC Power On!"_s}));
        const QStringList logged = logSince(f, log);
        QCOMPARE(logged.size(), 2);
        QVERIFY2(logged[0].endsWith(off) && logged[1].endsWith(on), qPrintable(logged.join(u'\n')));

        QSignalSpy applied(&monitors, &Monitors::optionsApplied);
        monitors.applyOptions();   // "ShowBattery" is off
        QCOMPARE(applied.size(), 1);
        f.sim.fakes().powerStatus.acLineStatus = 0;
        f.sim.simulatePowerSourceChange();
        QTest::qWait(1200);   // a polling period too
        QCOMPARE(f.logLines().size(), log + 2);
        QCOMPARE(f.engine->pane().lines().size(), pane + 2);

        f.sim.fakes().powerStatus = status(1, 128);
        QVERIFY(!monitors.reportsBattery());
        f.sim.fakes().powerStatus = status(1, 255);
        QVERIFY(!monitors.reportsBattery());
    }

    void batteryReport_data()
    {
        QTest::addColumn<PowerStatus>("status");
        QTest::addColumn<QString>("text");
        const QString sep = u"\n\r"_s;
        QTest::newRow("high and charging")
            << status(1, 1 | 8, 80, 3725, 7200)
            << u"Battery Status: High, Charging"_s + sep + u"Remaining Lifetime: 1:2:5"_s + sep + u"Full Lifetime: 2:0:0"_s;
        QTest::newRow("low and critical, times unknown")
            << status(0, 2 | 4, 3, 0, -1)
            << u"Battery Status: Low, Critical"_s + sep + u"Remaining Lifetime: Unknown"_s + sep + u"Full Lifetime: Unknown"_s;
        QTest::newRow("no flag between the marks")
            << status(0, 0, 50, 59, 36000)
            << u"Battery Status: "_s + sep + u"Remaining Lifetime: 0:0:59"_s + sep + u"Full Lifetime: 10:0:0"_s;
        QTest::newRow("no system battery")
            << status(1, 128, 255, 3725, 3725)
            << u"Battery Status: -"_s + sep + u"Remaining Lifetime: -"_s + sep + u"Full Lifetime: -"_s;
        QTest::newRow("unknown")
            << status(255, 255, 255, 3725, 3725)
            << u"Battery Status: Unknown"_s + sep + u"Remaining Lifetime: -"_s + sep + u"Full Lifetime: -"_s;
        QTest::newRow("every bit but unknown")
            << status(1, 1 | 2 | 4 | 8 | 128, 0, 10, 10)
            << u"Battery Status: High, Low, Critical, Charging, -"_s + sep + u"Remaining Lifetime: -"_s + sep
                   + u"Full Lifetime: -"_s;
    }
    void batteryReport()
    {
        QFETCH(PowerStatus, status);
        QTEST(Monitors::batteryReport(status, english()), "text");
    }
};

QTEST_GUILESS_MAIN(TestBatteryMonitor)
#include "tst_batterymonitor.moc"
