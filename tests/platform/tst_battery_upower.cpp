// The battery monitor and its AC line reports over UPower, end to end: python-dbusmock's
// upower template on a private bus that this test starts, read by the simulated platform
// exactly as `--simulate` reads it (the real power status reader and notices), under the
// engine with its message pane and log. The real system bus is never touched.

#include "EngineFixture.h"
#include "MockBus.h"
#include "TestSupport.h"
#include "app/PlatformFactory.h"
#include "components/BatteryMonitor.h"
#include "core/MessagePane.h"
#include "triggers/Monitors.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
const QString kUPower = u"org.freedesktop.UPower"_s;
const QString kUPowerPath = u"/org/freedesktop/UPower"_s;
const QString kAcOff = u"AC power lost! The computer is running on battery."_s;
const QString kAcOn = u"AC power is back on."_s;
enum : uint { Charging = 1, Discharging = 2, Full = 4 };
} // namespace

class TestBatteryUPower : public QObject {
    Q_OBJECT

    test::MockBus m_bus;
    QString m_skip;

    QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kUPower, path, interface, method);
        message.setArguments(args);
        return m_bus.control().call(message, QDBus::Block, 10000);
    }

    // The display device (a laptop battery at `percent`) and the AC line.
    void setPower(bool onBattery, uint state, double percent)
    {
        const QDBusMessage set = call(kUPowerPath, u"org.freedesktop.DBus.Mock"_s, u"SetupDisplayDevice"_s,
                                      {2u, state, percent, 0.0, 0.0, 0.0, qlonglong(onBattery ? 3600 : 0), 0LL, true,
                                       QString(), 1u});
        QVERIFY2(set.type() == QDBusMessage::ReplyMessage, qPrintable(set.errorMessage()));
        const QDBusMessage line = call(kUPowerPath, u"org.freedesktop.DBus.Properties"_s, u"Set"_s,
                                       {kUPower, u"OnBattery"_s, QVariant::fromValue(QDBusVariant(onBattery))});
        QVERIFY2(line.type() == QDBusMessage::ReplyMessage, qPrintable(line.errorMessage()));
    }

    static QStringList acLines(const test::EngineFixture &f)
    {
        QStringList result;
        for (const QString &line : f.logLines())
            if (line.endsWith(kAcOff) || line.endsWith(kAcOn))
                result << (line.endsWith(kAcOff) ? u"off"_s : u"on"_s);
        return result;
    }

    static QStringList paneLines(const test::EngineFixture &f)
    {
        QStringList result;
        const auto &lines = f.engine->pane().lines();
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->text.endsWith(kAcOff) || it->text.endsWith(u"AC Power On!"_s))
                result << (it->color == MessagePane::Color::Red ? u"red: "_s : u"green: "_s) + it->text.section(u" : "_s, 1);
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Before any use of a bus in this process: Qt reads the addresses once.
        m_skip = m_bus.start();
        if (m_skip.isEmpty() && !test::MockBus::dbusmockInstalled())
            m_skip = u"python3-dbusmock is not installed"_s;
        if (!m_skip.isEmpty()) {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/nocturo-test-bus");
            return;
        }
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
        QVERIFY(m_bus.startMock({u"--template"_s, u"upower"_s}, kUPower));
    }

    void init()
    {
        if (!m_skip.isEmpty())
            NCT_PEER_MISSING(m_skip);
    }

    // AC on → off → on: one red and one green line and their log entries, none at start.
    void acOnOffOn()
    {
        setPower(false, Full, 100);
        test::EngineFixture f;
        readPowerForReal(f.sim);
        f.start();
        QTest::qWait(1500);   // a polling period: the state at start is no change
        QCOMPARE(acLines(f), QStringList());
        setPower(true, Discharging, 99);
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(f).size(), 1, 10000);
        setPower(false, Charging, 99);
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(f).size(), 2, 10000);
        QCOMPARE(paneLines(f), (QStringList{u"red: "_s + kAcOff, u"green: AC Power On!"_s}));
        QCOMPARE(acLines(f), (QStringList{u"off"_s, u"on"_s}));
    }

    // The gauge's charge and colour as UPower reports the battery.
    void charge()
    {
        setPower(false, Full, 100);
        test::EngineFixture f;
        readPowerForReal(f.sim);
        f.start();
        BatteryMonitor *battery = f.app->monitors().battery();
        QVERIFY(battery);
        setPower(false, Charging, 40);
        battery->poll();
        QCOMPARE(battery->foreColor(), color::Red);
        QCOMPARE(battery->progress(), 40);
        setPower(true, Discharging, 70);
        battery->poll();
        QCOMPARE(battery->foreColor(), color::Green);
        QCOMPARE(battery->progress(), 70);
        setPower(true, Discharging, 50);   // no flag between the marks
        battery->poll();
        QCOMPARE(battery->progress(), 50);
        QCOMPARE(battery->foreColor(), color::Green);
        QVERIFY(f.app->monitors().reportsBattery());
    }

    // After the Options were applied with the battery gauge off, the AC line is not
    // reported.
    void appliedOffReportsNothing()
    {
        setPower(false, Full, 100);
        test::EngineFixture f;
        readPowerForReal(f.sim);
        f.start();
        f.app->monitors().applyOptions();   // "ShowBattery" is off by default
        setPower(true, Discharging, 99);
        QTest::qWait(2500);
        setPower(false, Charging, 99);
        QTest::qWait(1500);
        QCOMPARE(acLines(f), QStringList());
        QCOMPARE(paneLines(f), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestBatteryUPower)
#include "tst_battery_upower.moc"
