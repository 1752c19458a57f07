// The real program (headless, simulated) on an X server of the test's own that nobody
// touches: an idle setting of one minute fires its task once, after a minute of idle
// time as the X server counts it.

#include "TestSupport.h"
#include "XvfbServer.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestIdleProgram : public QObject {
    Q_OBJECT

    static QString nocturo() { return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s; }

private Q_SLOTS:
    void oneMinuteIdleFiresOnce()
    {
        nct::test::XvfbServer x;
        if (x.display().isEmpty())
            NCT_PEER_MISSING(x.missing());
        if (!x.xdotool({u"version"_s}))
            NCT_PEER_MISSING(u"xdotool is not installed"_s);
        nct::test::TempFolder config;
        QVERIFY(nct::test::writeAll(config.file(u"Power.ini"_s),
                                    "[Beep]\r\nParam=\r\nPeriod=1\r\nActive=1\r\n[Restart]\r\nPeriod=2\r\nActive=1\r\n"));
        // No beep before each task: the Beep task's own is the one counted.
        nct::RegStore(config.file(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s).writeString(nct::kSettingsKey, u"Beep"_s, u"0"_s);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, x.display());
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
        QVERIFY(x.xdotool({u"mousemove"_s, u"10"_s, u"10"_s}));   // the idle time starts now
        QElapsedTimer idle;
        idle.start();
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(nocturo(), {u"--headless"_s, u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(p.waitForStarted());

        const QString log = config.file(u"nct.log"_s);
        auto lines = [&](const QString &text) { return nct::test::readLines(log).filter(text).size(); };
        QTRY_COMPARE_WITH_TIMEOUT(lines(u"Idle Time Manager: idle time from the X server's screen saver extension"_s), 1,
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(lines(u"Simulated: beep()"_s), 1, 120000);
        QVERIFY2(idle.elapsed() >= 59000, qPrintable(QString::number(idle.elapsed())));
        QCOMPARE(lines(u" - ---Idle Time Manager---"_s), 1);
        QTest::qWait(2000);
        QCOMPARE(lines(u"Simulated: beep()"_s), 1);   // once per idle stretch
        QCOMPARE(lines(u"Simulated: reboot"_s), 0);   // two minutes are not reached

        p.terminate();
        QVERIFY(p.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestIdleProgram)
#include "tst_idle_program.moc"
