// The real program with its window on the test's own X server, simulating: a hot key of
// "HotKey.ini" pressed with XTEST performs its task once per press, and once when held.

#include "TestSupport.h"
#include "XvfbServer.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestProgramHotKeys : public QObject {
    Q_OBJECT

    static QString nocturo() { return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s; }

private Q_SLOTS:
    void pressesPerformTheBoundTask()
    {
        nct::test::XvfbServer x;
        if (x.display().isEmpty())
            NCT_PEER_MISSING(x.missing());
        if (!x.xdotool({u"version"_s}))
            NCT_PEER_MISSING(u"xdotool is not installed"_s);
        nct::test::TempFolder config;
        QVERIFY(nct::test::writeAll(config.file(u"HotKey.ini"_s), "[Ctrl+Alt+H]\r\nTask=Beep\r\n"));
        // No beep before each task: the Beep task's own is the one counted.
        nct::RegStore(config.file(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s).writeString(nct::kSettingsKey, u"Beep"_s, u"0"_s);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, x.display());
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.remove(u"XDG_SESSION_TYPE"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(nocturo(), {u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(p.waitForStarted());
        // The socket comes after the hot keys in the start: once it is there, they are grabbed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);

        const QString log = config.file(u"nct.log"_s);
        auto beeps = [&] { return nct::test::readLines(log).filter(u"Simulated: beep()"_s).size(); };
        // The first press waits behind the rest of the start (the window), which takes
        // long on a busy machine.
        QVERIFY(x.xdotool({u"key"_s, u"ctrl+alt+h"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(beeps(), 1, 40000);
        QVERIFY(x.xdotool({u"key"_s, u"ctrl+alt+h"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(beeps(), 2, 10000);
        // Held for a second: the keyboard's repeat is one press.
        QVERIFY(x.xdotool({u"keydown"_s, u"ctrl+alt+h"_s, u"sleep"_s, u"1"_s, u"keyup"_s, u"ctrl+alt+h"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(beeps(), 3, 10000);
        QTest::qWait(500);
        QCOMPARE(beeps(), 3);
        // Another combination is not ours.
        QVERIFY(x.xdotool({u"key"_s, u"ctrl+alt+j"_s}));
        QTest::qWait(300);
        QCOMPARE(beeps(), 3);

        p.terminate();
        QVERIFY(p.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestProgramHotKeys)
#include "tst_program_hotkeys.moc"
