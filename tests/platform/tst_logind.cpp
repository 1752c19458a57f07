// Power, sleep notices, the battery and the screen saver service of the real Linux
// platform, end to end against python-dbusmock's logind and UPower on a private bus that
// this test starts. The real system bus is never touched: the bus address is set before
// anything in this process uses it, and every test stops when the private bus is missing.

#include "MockBus.h"
#include "TestSupport.h"
#include "platform/linux/LinuxPlatform.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <unistd.h>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Drives a real LinuxPlatform against mocked logind, UPower and screen saver services, then checks
// the effects by asking the mocks what they received. The helpers make blocking calls on the
// MockBus control connection. Through the mock interface's GetMethodCalls, AddMethod, ClearCalls,
// EmitSignal and SetupDisplayDevice, each test reads recorded calls, replaces method bodies,
// raises signals and sets battery state. initTestCase points both bus addresses at the private bus
// and starts the three mocks. init skips every test when that setup failed, and clears logind's
// recorded calls. Replaced methods and set properties stay on the mocks from one test to the next,
// so a test that changes a method restores it.
const QString kLogind = u"org.freedesktop.login1"_s;
const QString kLogindPath = u"/org/freedesktop/login1"_s;
const QString kManager = u"org.freedesktop.login1.Manager"_s;
const QString kUPower = u"org.freedesktop.UPower"_s;
const QString kUPowerPath = u"/org/freedesktop/UPower"_s;
const QString kDisplayDevice = u"/org/freedesktop/UPower/devices/DisplayDevice"_s;
const QString kMock = u"org.freedesktop.DBus.Mock"_s;

// One entry of ListInhibitors; the uid and pid that come with each entry are read and dropped.
struct Inhibitor {
    QString what, who, why, mode;
};
} // namespace

class TestLogind : public QObject {
    Q_OBJECT

    test::MockBus m_bus;
    // A non-empty reason makes init report every test as a missing peer instead of running it.
    QString m_skip;

    QDBusMessage callOn(const QString &service, const QString &path, const QString &interface,
                        const QString &method, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(args);
        // Blocks for up to 10000 ms; a failed call comes back as an error-type message, so every
        // caller checks type() rather than catching anything.
        return m_bus.control().call(message, QDBus::Block, 10000);
    }

    QDBusMessage mock(const QString &service, const QString &path, const QString &method,
                      const QVariantList &args = {})
    {
        // Routes a call to the dbusmock control interface on the given mocked object.
        return callOn(service, path, kMock, method, args);
    }

    // The arguments of each call of `method` that a mock received.
    QList<QVariantList> methodCalls(const QString &service, const QString &path, const QString &method)
    {
        const QDBusMessage reply = mock(service, path, u"GetMethodCalls"_s, {method});
        QList<QVariantList> calls;
        // Any error reply gives an empty list, so a comparison against expected calls then fails
        // instead of reading a missing argument.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return calls;
        // The reply is an array of (timestamp, arguments) structures; only the arguments are kept.
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList args;
            list.beginStructure();
            list >> time >> args;
            list.endStructure();
            // Arguments typed as variants arrive wrapped in QDBusVariant; unwrapping them lets
            // tests compare against plain values such as {false} or {u"c7"}.
            for (QVariant &arg : args)
                if (arg.canConvert<QDBusVariant>())
                    arg = arg.value<QDBusVariant>().variant();
            calls << args;
        }
        list.endArray();
        return calls;
    }

    QList<QVariantList> logindCalls(const QString &method) { return methodCalls(kLogind, kLogindPath, method); }

    // On a failure, QVERIFY2 returns only from this helper; the test is marked failed, but its
    // caller keeps running.
    void replaceLogindMethod(const QString &name, const QString &in, const QString &out, const QString &code)
    {
        // Adding a method under an existing name replaces its body; an empty body makes it return
        // nothing, which powerCalls uses to restore the default.
        const QDBusMessage reply = mock(kLogind, kLogindPath, u"AddMethod"_s, {kManager, name, in, out, code});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    QList<Inhibitor> inhibitors()
    {
        const QDBusMessage reply = callOn(kLogind, kLogindPath, kManager, u"ListInhibitors"_s);
        QList<Inhibitor> result;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return result;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Inhibitor i;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> i.what >> i.who >> i.why >> i.mode >> uid >> pid;
            list.endStructure();
            result << i;
        }
        list.endArray();
        return result;
    }

    qsizetype inhibitorCount(const QString &what, const QString &mode)
    {
        const QList<Inhibitor> all = inhibitors();
        return std::count_if(all.cbegin(), all.cend(), [&](const Inhibitor &i) {
            // Counts only entries whose who is "Nocturo", so inhibitors taken by anything else on
            // the bus are ignored.
            return i.what == what && i.mode == mode && i.who == u"Nocturo"_s;
        });
    }

    void setProperty(const QString &service, const QString &path, const QString &interface,
                     const QString &name, const QVariant &value)
    {
        // Properties.Set takes the value wrapped in a D-Bus variant.
        const QDBusMessage reply = callOn(service, path, u"org.freedesktop.DBus.Properties"_s, u"Set"_s,
                                          {interface, name, QVariant::fromValue(QDBusVariant(value))});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Before any use of a bus in this process: Qt reads the addresses once.
        qunsetenv("DISPLAY");   // no X11: the screen saver and idle time take their D-Bus ways
        m_skip = m_bus.start();
        if (m_skip.isEmpty() && !test::MockBus::dbusmockInstalled())
            m_skip = u"python3-dbusmock is not installed"_s;
        if (!m_skip.isEmpty()) {
            // The failed setup still gets a system bus address, pointing to a path that does not
            // exist, so any use of the system bus fails.
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/nocturo-test-bus");
            return;
        }
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        // The logind template starts with CanHibernate "no", which the first row of
        // hibernateAllowed relies on by leaving the method as it is.
        QVERIFY(m_bus.startMock({u"--template"_s, u"logind"_s, u"-p"_s, uR"({"CanHibernate": "no"})"_s}, kLogind));
        QVERIFY(m_bus.startMock({u"--template"_s, u"upower"_s}, kUPower));
        // The screen saver mock goes on the session bus, which here is the same private bus as the
        // system one.
        QVERIFY(m_bus.startMock({u"--session"_s, u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s,
                                 u"org.freedesktop.ScreenSaver"_s},
                                u"org.freedesktop.ScreenSaver"_s));
    }

    void init()
    {
        if (!m_skip.isEmpty())
            NCT_PEER_MISSING(m_skip);
        // Tests compare exact lists of logind calls, so the calls of earlier tests must not
        // remain.
        mock(kLogind, kLogindPath, u"ClearCalls"_s);
    }

    void powerCalls_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("method");
        QTest::newRow("turn off") << u"powerOff"_s << u"PowerOff"_s;
        QTest::newRow("restart") << u"reboot"_s << u"Reboot"_s;
        QTest::newRow("standby") << u"suspend"_s << u"Suspend"_s;
        QTest::newRow("hibernate") << u"hibernate"_s << u"Hibernate"_s;
    }
    // Each reaches logind once, never interactive; a refusal is a failure with its reason.
    void powerCalls()
    {
        QFETCH(QString, action);
        QFETCH(QString, method);
        // Maps each row's action to a PowerControl call; powerOff and reboot pass true, and an
        // unknown row name makes at() throw.
        const std::map<QString, std::function<bool(platform::PowerControl &)>> actions{
            {u"powerOff"_s, [](auto &p) { return p.powerOff(true); }},
            {u"reboot"_s, [](auto &p) { return p.reboot(true); }},
            {u"suspend"_s, [](auto &p) { return p.suspend(); }},
            {u"hibernate"_s, [](auto &p) { return p.hibernate(); }},
        };
        platform::LinuxPlatform real;
        QVERIFY(real.power().enableShutdownPrivilege(true));
        QVERIFY2(actions.at(action)(real.power()), qPrintable(real.lastError()));
        // Exactly one call, whose single boolean argument is false.
        QCOMPARE(logindCalls(method), QList<QVariantList>{{false}});

        // The mock now raises AccessDenied; the platform must return false and carry the error's
        // text in lastError.
        replaceLogindMethod(method, u"b"_s, QString(),
                            u"raise dbus.exceptions.DBusException('Access denied', name='org.freedesktop.DBus.Error.AccessDenied')"_s);
        QVERIFY(!actions.at(action)(real.power()));
        QVERIFY2(real.lastError().contains(u"Access denied"_s), qPrintable(real.lastError()));
        // Restores a body that succeeds, so the next rows and tests are not refused.
        replaceLogindMethod(method, u"b"_s, QString(), QString());
    }

    // Our own session when logind knows it; all of the user's sessions when it does not.
    void logOffAndLock()
    {
        platform::LinuxPlatform real;
        const uint uid = ::getuid();
        QVERIFY2(real.power().logOff(true), qPrintable(real.lastError()));   // the mock has no GetSessionByPID
        QCOMPARE(logindCalls(u"TerminateUser"_s), QList<QVariantList>{{uid}});
        QVERIFY(logindCalls(u"TerminateSession"_s).isEmpty());
        // Before any session is added, locking has no target and must fail with a reason.
        QVERIFY(!real.power().lockSession());   // no session at all: nothing to lock
        QVERIFY(!real.lastError().isEmpty());

        const QDBusMessage added = mock(kLogind, kLogindPath, u"AddSession"_s, {u"c7"_s, u"seat0"_s, uid, u"someone"_s, true});
        QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
        // From now on, GetSessionByPID names session c7, so logOff should end only that session.
        replaceLogindMethod(u"GetSessionByPID"_s, u"u"_s, u"o"_s, u"ret = '/org/freedesktop/login1/session/c7'"_s);
        // Clears the TerminateUser call from the first logOff, so the checks below see only the
        // second round.
        mock(kLogind, kLogindPath, u"ClearCalls"_s);
        QVERIFY2(real.power().logOff(true), qPrintable(real.lastError()));
        QCOMPARE(logindCalls(u"TerminateSession"_s), QList<QVariantList>{{u"c7"_s}});
        QVERIFY(logindCalls(u"TerminateUser"_s).isEmpty());
        QVERIFY2(real.power().lockSession(), qPrintable(real.lastError()));
        QCOMPARE(logindCalls(u"LockSession"_s), QList<QVariantList>{{u"c7"_s}});
        // The platform looks up the session of its own process id.
        QCOMPARE(logindCalls(u"GetSessionByPID"_s).value(0), QVariantList{static_cast<uint>(::getpid())});
    }

    void hibernateAllowed_data()
    {
        QTest::addColumn<QString>("answer");   // empty: the value given to the mock at its start
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no, from the start") << QString() << false;
        QTest::newRow("yes") << u"yes"_s << true;
        QTest::newRow("challenge") << u"challenge"_s << true;
        QTest::newRow("na") << u"na"_s << false;
    }
    void hibernateAllowed()
    {
        QFETCH(QString, answer);
        QFETCH(bool, allowed);
        if (!answer.isEmpty())
            replaceLogindMethod(u"CanHibernate"_s, QString(), u"s"_s, u"ret = '"_s + answer + u"'"_s);
        platform::LinuxPlatform real;
        QCOMPARE(real.power().hibernateAllowed(), allowed);
    }

    // The lock is held while awake, still held while the handlers run, let go for the
    // sleep and taken again after the resume.
    void sleepDelayLock()
    {
        platform::LinuxPlatform real;
        QVERIFY(!real.holdsSleepDelayLock());   // nobody listens yet: logind is not asked
        QList<bool> notices;
        QList<qsizetype> locksDuringNotice;
        connect(&real, &platform::Platform::prepareForSleep, this, [&](bool start) {
            notices << start;
            // Counted inside the handler, this shows the delay lock is still held while handlers
            // run.
            locksDuringNotice << inhibitorCount(u"sleep"_s, u"delay"_s);
        });
        QTRY_VERIFY_WITH_TIMEOUT(real.holdsSleepDelayLock(), 10000);
        QCOMPARE(inhibitorCount(u"sleep"_s, u"delay"_s), 1);
        const QList<Inhibitor> held = inhibitors();
        // The delay lock is recognised by the reason it gives logind.
        QVERIFY(std::any_of(held.cbegin(), held.cend(), [](const Inhibitor &i) {
            return i.mode == u"delay"_s && i.why == u"arming the wake-up timer"_s;
        }));

        auto prepare = [&](bool start) {
            const QDBusMessage sent = mock(kLogind, kLogindPath, u"EmitSignal"_s,
                                           {kManager, u"PrepareForSleep"_s, u"b"_s, QVariantList{start}});
            QVERIFY2(sent.type() == QDBusMessage::ReplyMessage, qPrintable(sent.errorMessage()));
        };
        prepare(true);
        QTRY_COMPARE_WITH_TIMEOUT(notices, QList<bool>{true}, 10000);
        QCOMPARE(locksDuringNotice, QList<qsizetype>{1});
        // The platform drops its lock as soon as the handlers return, but the mock's list catches
        // up only later, hence the retrying check on the next line.
        QVERIFY(!real.holdsSleepDelayLock());
        QTRY_COMPARE_WITH_TIMEOUT(inhibitorCount(u"sleep"_s, u"delay"_s), 0, 10000);

        prepare(false);
        QTRY_COMPARE_WITH_TIMEOUT(notices, (QList<bool>{true, false}), 10000);
        // After the resume notice, the platform takes the delay lock again, so a later sleep is
        // delayed as well.
        QTRY_VERIFY_WITH_TIMEOUT(real.holdsSleepDelayLock(), 10000);
        QCOMPARE(inhibitorCount(u"sleep"_s, u"delay"_s), 1);
    }

    void keepAwake()
    {
        platform::LinuxPlatform real;
        QVERIFY2(real.power().keepAwake(true), qPrintable(real.lastError()));
        // A second request while already held must succeed and still leave exactly one block
        // inhibitor.
        QVERIFY(real.power().keepAwake(true));
        QTRY_COMPARE_WITH_TIMEOUT(inhibitorCount(u"sleep:idle"_s, u"block"_s), 1, 10000);
        QVERIFY(real.power().keepAwake(false));
        QTRY_COMPARE_WITH_TIMEOUT(inhibitorCount(u"sleep:idle"_s, u"block"_s), 0, 10000);
    }

    void powerStatus_data()
    {
        QTest::addColumn<bool>("onBattery");
        QTest::addColumn<bool>("present");
        QTest::addColumn<uint>("state");   // UPower: 1 charging, 2 discharging, 4 full
        QTest::addColumn<double>("percentage");
        QTest::addColumn<qlonglong>("timeToEmpty");
        QTest::addColumn<int>("acLine");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("lifeTime");
        // From 50.4 percent, 50 is expected; the 5400 seconds of timeToEmpty come back unchanged
        // as lifeTime while on battery.
        QTest::newRow("half, on battery") << true << true << 2u << 50.4 << 5400LL << 0 << 0 << 50 << 5400;
        // When not on battery, lifeTime is expected as -1, even though a battery is present.
        QTest::newRow("charging, high") << false << true << 1u << 80.0 << 0LL << 1 << (1 | 8) << 80 << -1;
        QTest::newRow("low") << true << true << 2u << 20.0 << 600LL << 0 << 2 << 20 << 600;
        QTest::newRow("critical") << true << true << 2u << 3.0 << 60LL << 0 << (2 | 4) << 3 << 60;
        QTest::newRow("full on the line") << false << true << 4u << 100.0 << 0LL << 1 << 1 << 100 << -1;
        // With no device present, percent is expected as 255 and flag as 128.
        QTest::newRow("no battery") << false << false << 0u << 0.0 << 0LL << 1 << 128 << 255 << -1;
    }
    void powerStatus()
    {
        QFETCH(bool, onBattery);
        QFETCH(bool, present);
        QFETCH(uint, state);
        QFETCH(double, percentage);
        QFETCH(qlonglong, timeToEmpty);
        // present picks the device type argument, 2 or 0, and is also passed as the device's
        // presence; the time to empty is passed as given.
        const QDBusMessage set = mock(kUPower, kUPowerPath, u"SetupDisplayDevice"_s,
                                      {present ? 2u : 0u, state, percentage, 0.0, 0.0, 0.0, timeToEmpty, 0LL, present,
                                       QString(), 1u});
        QVERIFY2(set.type() == QDBusMessage::ReplyMessage, qPrintable(set.errorMessage()));
        // OnBattery lives on the UPower root object, apart from the display device.
        setProperty(kUPower, kUPowerPath, kUPower, u"OnBattery"_s, onBattery);

        platform::LinuxPlatform real;
        const platform::PowerStatus status = real.power().powerStatus();
        QTEST(int(status.acLineStatus), "acLine");
        QTEST(int(status.batteryFlag), "flag");
        QTEST(int(status.batteryLifePercent), "percent");
        QTEST(int(status.batteryLifeTime), "lifeTime");
    }

    // A low battery is told once each time the warning level falls to "low" or below.
    void batteryNotices()
    {
        // Starts from level 1 and the AC line, so the platform created next begins in a state that
        // is not low.
        setProperty(kUPower, kDisplayDevice, u"org.freedesktop.UPower.Device"_s, u"WarningLevel"_s, 1u);
        setProperty(kUPower, kUPowerPath, kUPower, u"OnBattery"_s, false);
        platform::LinuxPlatform real;
        int low = 0, sourceChanges = 0;
        connect(&real, &platform::Platform::batteryLow, this, [&] { ++low; });
        connect(&real, &platform::Platform::powerSourceChanged, this, [&] { ++sourceChanges; });
        auto warningLevel = [&](uint level) {
            setProperty(kUPower, kDisplayDevice, u"org.freedesktop.UPower.Device"_s, u"WarningLevel"_s, level);
        };
        // A change of the AC line after the levels marks that they have all arrived.
        auto onBattery = [&](bool on, int expectedChanges) {
            setProperty(kUPower, kUPowerPath, kUPower, u"OnBattery"_s, on);
            QTRY_COMPARE_WITH_TIMEOUT(sourceChanges, expectedChanges, 10000);
        };
        onBattery(true, 1);
        // Levels 3 and then 4 give a single notice, because staying at or below low is no new
        // crossing.
        warningLevel(3);
        warningLevel(4);
        onBattery(false, 2);
        QCOMPARE(low, 1);
        // Going back to 1 re-arms the notice, so the next fall to 3 must be told again.
        warningLevel(1);
        warningLevel(3);
        onBattery(true, 3);
        QCOMPARE(low, 2);
        // The same value again is no change; the next crossing marks that it has arrived.
        setProperty(kUPower, kUPowerPath, kUPower, u"OnBattery"_s, true);
        warningLevel(1);
        warningLevel(3);
        QTRY_COMPARE_WITH_TIMEOUT(low, 3, 10000);
        QCOMPARE(sourceChanges, 3);
    }

    // The desktop's screen saver service when it agrees; without it and without X, a failure.
    void screenSaver()
    {
        const QString path = u"/org/freedesktop/ScreenSaver"_s, service = u"org.freedesktop.ScreenSaver"_s;
        // Replaces SetActive on the screen saver mock so that it answers with the given boolean.
        auto answer = [&](bool yes) {
            const QDBusMessage added = mock(service, path, u"AddMethod"_s,
                                            {QString(), u"SetActive"_s, u"b"_s, u"b"_s,
                                             yes ? u"ret = True"_s : u"ret = False"_s});
            QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
        };
        answer(true);
        platform::LinuxPlatform real;
        QVERIFY2(real.display().startScreenSaver(), qPrintable(real.lastError()));
        QCOMPARE(methodCalls(service, path, u"SetActive"_s), QList<QVariantList>{{true}});
        answer(false);
        // Once the service refuses, there is no X display to fall back on, so the call fails and
        // the error names that.
        QVERIFY(!real.display().startScreenSaver());
        QVERIFY2(real.lastError().contains(u"no X11 display"_s), qPrintable(real.lastError()));
    }

    // Without X the idle time is logind's idle hint, read without waiting on the bus: unknown
    // until logind has answered, then kept and asked again every few seconds.
    void idleFromLogind()
    {
        platform::LinuxPlatform real;
        setProperty(kLogind, kLogindPath, kManager, u"IdleHint"_s, false);
        QCOMPARE(real.display().idleSource(), u"logind's idle hint"_s);
        // The first read happens before logind has answered, so the idle time is still unknown.
        QCOMPARE(real.display().idleSeconds(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(real.display().idleSeconds(), std::optional<quint32>(0), 5000);
        // IdleSinceHint is in microseconds since the epoch: now minus 120000 ms, times 1000, marks
        // a point 120 seconds ago.
        const qulonglong since = static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch() - 120000) * 1000;
        setProperty(kLogind, kLogindPath, kManager, u"IdleSinceHint"_s, since);
        setProperty(kLogind, kLogindPath, kManager, u"IdleHint"_s, true);
        QTRY_VERIFY_WITH_TIMEOUT(real.display().idleSeconds().value_or(0) >= 120, 10000);
        // The upper bound of 600 seconds leaves room for a slow run while still showing the idle
        // time follows the hint.
        QVERIFY(*real.display().idleSeconds() < 600);
    }
};

// Runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestLogind)
#include "tst_logind.moc"
