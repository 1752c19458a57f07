// The gauges as pictures: the vertical bar's height, the percentage written in white by
// exclusive or, the range rule, painting only when the percentage changes, the CPU meter
// measuring only while seen, and the battery gauge following its monitor.

#include "components/BatteryMonitor.h"
#include "components/TVornBattery.h"
#include "components/TVornCPUUsage.h"
#include "components/TVornGauge.h"
#include "platform/sim/SimPlatform.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace nct;
using namespace nct::gui;
using namespace Qt::StringLiterals;

namespace {

QImage picture(QWidget &w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    w.render(&image);
    return image;
}

QRgb rgb(quint32 bgr)
{
    return colorOfValue(bgr).rgb() | 0xFF000000u;
}

} // namespace

class TestGauges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Progress 37 of 0..100: a bar from the bottom of 37 % of the inner height, truncated,
    // inside a one-pixel frame.
    void verticalBar()
    {
        TVornGauge gauge;
        gauge.setKind(TVornGaugeKind::gkVerticalBar);
        gauge.setForeColor(8388863);   // red 255, blue 128
        gauge.resize(40, 102);
        gauge.setProgress(37);
        QCOMPARE(gauge.percentText(), u"37%"_s);
        gauge.setShowText(false);
        const QImage bar = picture(gauge);
        const QRgb fore = qRgb(255, 0, 128), back = qRgb(255, 255, 255), frame = qRgb(0, 0, 0);
        QCOMPARE(bar.pixel(0, 50), frame);
        QCOMPARE(bar.pixel(39, 101), frame);
        int filled = 0;
        for (int y = 1; y <= 100; ++y) {
            const QRgb p = bar.pixel(20, y);
            QVERIFY2(p == fore || p == back, qPrintable(QString::number(p, 16)));
            if (p == fore) {
                ++filled;
                QCOMPARE(bar.pixel(1, y), fore);
                QCOMPARE(bar.pixel(38, y), fore);
            }
        }
        QCOMPARE(filled, 37);             // 100 × 37 ÷ 100
        QCOMPARE(bar.pixel(20, 100), fore);   // from the bottom
        QCOMPARE(bar.pixel(20, 63), back);
    }

    // The percentage in white by exclusive or: inverted over the bar and over the back.
    void textByExclusiveOr()
    {
        TVornGauge gauge;
        gauge.setKind(TVornGaugeKind::gkVerticalBar);
        gauge.setForeColor(8388863);
        gauge.resize(40, 22);   // the bar's top (7 of 20 rows) runs through the text
        gauge.setProgress(37);
        gauge.setShowText(false);
        const QImage bar = picture(gauge);
        gauge.setShowText(true);
        const QImage withText = picture(gauge);
        // The text alone, as the gauge writes it, on black.
        QImage text(gauge.size(), QImage::Format_RGB32);
        text.fill(Qt::black);
        {
            QPainter p(&text);
            QFont font = gauge.font();
            font.setStyleStrategy(QFont::NoAntialias);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRect(1, 1, 38, 20), Qt::AlignCenter, u"37%"_s);
        }
        const QRgb fore = qRgb(255, 0, 128);
        int changed = 0, overBar = 0, overBack = 0;
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x) {
                const bool inText = text.pixel(x, y) != qRgb(0, 0, 0);
                const QRgb before = bar.pixel(x, y), after = withText.pixel(x, y);
                if (!inText) {
                    QCOMPARE(after, before);
                    continue;
                }
                QCOMPARE(after, (before ^ 0x00FFFFFFu) | 0xFF000000u);
                ++changed;
                (before == fore ? overBar : overBack) += 1;
            }
        QVERIFY(changed > 20);
        QVERIFY2(overBar > 0 && overBack > 0, "the text crosses the bar's top");
    }

    void horizontalBar()
    {
        TVornGauge gauge;
        gauge.setShowText(false);
        gauge.setBorder(false);
        gauge.resize(50, 10);
        gauge.setForeColor(color::Green);
        gauge.setProgress(50);
        const QImage image = picture(gauge);
        QCOMPARE(image.pixel(24, 5), rgb(color::Green));
        QCOMPARE(image.pixel(25, 5), rgb(color::White));
    }

    void range_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("percent");
        QTest::newRow("inside") << 0 << 100 << 37 << 37;
        QTest::newRow("truncated") << 0 << 3 << 2 << 66;
        QTest::newRow("offset range") << 50 << 150 << 75 << 25;
        QTest::newRow("clipped above") << 0 << 100 << 255 << 100;
        QTest::newRow("clipped below") << 0 << 100 << -5 << 0;
        QTest::newRow("empty range") << 10 << 10 << 10 << 0;
        QTest::newRow("whole int range") << -INT_MAX << INT_MAX << INT_MAX << 100;
    }
    void range()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, progress);
        TVornGauge gauge;
        QVERIFY(gauge.setMaxValue(std::max(max, 100)));
        QVERIFY(gauge.setMinValue(min));
        QVERIFY(gauge.setMaxValue(max));
        gauge.setProgress(progress);
        QTEST(gauge.percentDone(), "percent");
    }

    void rangeError()
    {
        TVornGauge gauge;
        QString error;
        QVERIFY(!gauge.setMinValue(101, &error));
        QCOMPARE(error, u"Value must be between -2147483647 and 100"_s);
        QVERIFY(gauge.setMinValue(20));
        QVERIFY(!gauge.setMaxValue(19, &error));
        QCOMPARE(error, u"Value must be between 20 and 2147483647"_s);
        QCOMPARE(gauge.minValue(), 20);
        QCOMPARE(gauge.maxValue(), 100);
    }

    // A new value with the same percentage does not paint the gauge again.
    void paintsOnlyOnChange()
    {
        TVornGauge gauge;
        QVERIFY(gauge.setMaxValue(1000));
        gauge.setProgress(370);
        gauge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gauge));
        QTRY_VERIFY(gauge.paintCount() > 0);
        QTest::qWait(50);
        const int paints = gauge.paintCount();
        gauge.setProgress(379);
        QTest::qWait(50);
        QCOMPARE(gauge.paintCount(), paints);
        gauge.setProgress(380);
        QTRY_COMPARE(gauge.paintCount(), paints + 1);
    }

    // The meter measures on its timer while it is seen; hidden it stops, and the first
    // tick after showing it again counts from the showing, not from the hiding.
    void cpuMeterWhileSeen()
    {
        platform::SimPlatform sim;
        sim.fakes().cpuTimes = {1000, 1000, 0};
        TVornCPUUsage meter(sim.devices());
        QCOMPARE(meter.kind(), TVornGaugeKind::gkVerticalBar);
        QCOMPARE(meter.foreColor(), color::Green);
        QCOMPARE(meter.refreshInterval(), 500);
        QVERIFY(!meter.measuring());
        meter.show();
        QVERIFY(meter.measuring());
        sim.fakes().cpuTimes = {1050, 1050, 50};   // half busy since shown
        meter.tick();
        QCOMPARE(meter.progress(), 50);
        meter.hide();
        QVERIFY(!meter.measuring());
        sim.fakes().cpuTimes = {1050, 1050, 10000};   // busy while hidden
        meter.show();
        QVERIFY(meter.measuring());
        sim.fakes().cpuTimes = {1150, 1150, 10000};   // idle since shown again
        meter.tick();
        QCOMPARE(meter.progress(), 0);
        meter.setActive(false);
        sim.fakes().cpuTimes = {1150, 1150, 10100};
        meter.tick();
        QCOMPARE(meter.progress(), 0);
        meter.setRefreshInterval(20);
        QCOMPARE(meter.refreshInterval(), 20);
        QVERIFY(meter.measuring());
    }

    void batteryGaugeFollowsItsMonitor()
    {
        platform::SimPlatform sim;
        sim.fakes().powerStatus = {1, 8, 40, -1, -1};
        BatteryMonitor monitor(sim, 1000);
        TVornBattery gauge;
        gauge.setMonitor(&monitor);
        QCOMPARE(gauge.kind(), TVornGaugeKind::gkVerticalBar);
        QCOMPARE(gauge.foreColor(), color::Red);
        QCOMPARE(gauge.progress(), 40);
        sim.fakes().powerStatus = {0, 1, 90, -1, -1};
        monitor.poll();
        QCOMPARE(gauge.foreColor(), color::Green);
        QCOMPARE(gauge.progress(), 90);

        // The monitor polls at its own pace only while the gauge is on screen.
        QCOMPARE(monitor.pollingPeriod(), BatteryMonitor::kUnwatchedIntervalMs);
        gauge.show();
        QVERIFY(monitor.watched());
        QCOMPARE(monitor.pollingPeriod(), 1000);
        gauge.hide();
        QCOMPARE(monitor.pollingPeriod(), BatteryMonitor::kUnwatchedIntervalMs);
        gauge.show();
        gauge.setMonitor(nullptr);   // a gauge that lets go no longer counts
        QVERIFY(!monitor.watched());
    }
};

QTEST_MAIN(TestGauges)
#include "tst_gauges.moc"
