// The real program started at logon ("/Startup"), headless and simulated: the managed
// start-up entries start after their delays, in that order, a disabled one never; with
// "Always" off the program ends at once unless an entry is still waiting. With its window
// under a window manager (openbox) and no tray, the logon start leaves the window
// minimised.

#include "TestSupport.h"
#include "XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
QByteArray entry(const char *name, const char *enabled, const char *delay)
{
    return "[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings\\Startup\\" + QByteArray(name)
           + "]\n\"Path\"=\"/opt/none/" + name + " --from-logon\"\n\"Enabled\"=\"" + enabled + "\"\n\"Delay\"=\""
           + delay + "\"\n\n";
}

QProcessEnvironment environment(const nct::test::TempFolder &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"NOCTURO_SIMULATE"_s})
        env.remove(name);
    env.insert(u"NOCTURO_RUNTIME_DIR"_s, root.file(u"run"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, root.file(u"home"_s));
    env.insert(u"NOCTURO_SYSTEM_AUTOSTART_DIR"_s, root.file(u"xdg-autostart"_s));
    env.insert(u"NOCTURO_MACHINE_DIR"_s, root.file(u"machine"_s));
    return env;
}

QStringList launches(const QString &log)
{
    QStringList out;
    for (const QString &line : nct::test::readLines(log))
        if (line.contains(u"Simulated: startProgram("_s))
            out << line.section(u"startProgram("_s, 1).section(u',', 0, 0);
    return out;
}
} // namespace

class TestStartupLogon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesStartAfterTheirDelays()
    {
        nct::test::TempFolder root;
        const QString config = root.file(u"config"_s);
        QVERIFY(QDir().mkpath(config));
        QVERIFY(nct::test::writeAll(config + u"/HKCU.reg"_s,
                                    "Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings]\n\"Always\"=\"0\"\n\n"
                                    + entry("two", "1", "2") + entry("never", "0", "0") + entry("zero", "1", "0")
                                    + entry("one", "1", "1")));
        QProcess p;
        p.setProcessEnvironment(environment(root));
        QElapsedTimer clock;
        clock.start();
        p.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s,
                {u"--headless"_s, u"--simulate"_s, u"--config"_s, config, u"/Startup"_s});
        QVERIFY(p.waitForStarted());
        const QString log = config + u"/nct.log"_s;
        QList<qint64> seenAt;
        while (clock.elapsed() < 20000 && seenAt.size() < 3) {
            QTest::qWait(20);
            while (launches(log).size() > seenAt.size())
                seenAt << clock.elapsed();
        }
        QCOMPARE(launches(log), (QStringList{u"/opt/none/zero"_s, u"/opt/none/one"_s, u"/opt/none/two"_s}));
        QVERIFY2(seenAt[1] - seenAt[0] >= 700 && seenAt[2] - seenAt[1] >= 700,
                 qPrintable(u"launched at %1, %2, %3 ms"_s.arg(seenAt[0]).arg(seenAt[1]).arg(seenAt[2])));
        // Entries were waiting: "Always" off did not end the program at start.
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(launches(log).size(), 3);
        QVERIFY(nct::test::readAll(log).contains("Start-up/Wake-up Manager: /opt/none/one --from-logon"));
    }

    // Without a waiting entry and with "Always" off the program ends after the start;
    // an entry of delay 0 still started.
    void endsWhenNothingWaits()
    {
        nct::test::TempFolder root;
        const QString config = root.file(u"config"_s);
        QVERIFY(QDir().mkpath(config));
        QVERIFY(nct::test::writeAll(config + u"/HKCU.reg"_s,
                                    "Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings]\n\"Always\"=\"0\"\n\n"
                                    + entry("zero", "1", "0") + entry("later", "0", "3")));
        QProcess p;
        p.setProcessEnvironment(environment(root));
        p.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s,
                {u"--headless"_s, u"--simulate"_s, u"--config"_s, config, u"/Startup"_s});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    }

    // No tray: the window the logon start asks to be minimised is iconic, found by its
    // title but not viewable.
    void logonWithoutATrayIsMinimised()
    {
        const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
        const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
        const QString xprop = QStandardPaths::findExecutable(u"xprop"_s);
        if (openbox.isEmpty() || xdotool.isEmpty() || xprop.isEmpty())
            QFAIL("openbox, xdotool and xprop are needed");
        nct::test::XvfbServer xvfb;
        if (xvfb.display().isEmpty())
            QFAIL(qPrintable(xvfb.missing()));
        nct::test::TempFolder root;
        const QString config = root.file(u"config"_s);
        QVERIFY(QDir().mkpath(config));
        QVERIFY(nct::test::writeAll(config + u"/HKCU.reg"_s,
                                    "Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings]\n\"Always\"=\"1\"\n\n"));
        QProcessEnvironment env = environment(root);
        env.insert(u"DISPLAY"_s, xvfb.display());
        env.insert(u"HOME"_s, root.file(u"home"_s));
        env.remove(u"QT_QPA_PLATFORM"_s);
        QProcess wm;
        wm.setProcessEnvironment(env);
        wm.start(openbox, {});
        QVERIFY(wm.waitForStarted());
        // A window mapped before the window manager runs is shown as it is, minimised or
        // not: the program starts once openbox has announced itself on the root window.
        const auto wmReady = [&] {
            QProcess query;
            query.setProcessEnvironment(env);
            query.start(xprop, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
            query.waitForFinished(10000);
            return query.readAllStandardOutput().contains("window id");
        };
        QElapsedTimer wmClock;
        wmClock.start();
        while (!wmReady() && wmClock.elapsed() < 30000)
            QTest::qWait(100);
        QVERIFY2(wmReady(), "openbox did not start");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s,
                {u"--simulate"_s, u"--config"_s, config, u"/Startup"_s});
        QVERIFY(p.waitForStarted());
        const auto windows = [&](bool viewable) {
            QProcess search;
            search.setProcessEnvironment(env);
            QStringList arguments{u"search"_s};
            if (viewable)
                arguments << u"--onlyvisible"_s;
            search.start(xdotool, arguments << u"--name"_s << u"^Nocturo"_s);
            search.waitForFinished(10000);
            return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size();
        };
        // What the program said, for a failure's message.
        const auto story = [&] {
            return u"program %1 (exit %2); stderr: %3; log: %4"_s
                .arg(p.state() == QProcess::Running ? u"running"_s : u"ended"_s)
                .arg(p.exitCode())
                .arg(QString::fromUtf8(p.readAllStandardError().right(2000)),
                     QString::fromUtf8(nct::test::readAll(config + u"/nct.log"_s).right(2000)));
        };
        // Waits by the clock: each search starts a process, which may take long on a busy machine.
        const auto waitFor = [&](const auto &done, int ms) {
            QElapsedTimer clock;
            clock.start();
            while (!done()) {
                if (clock.elapsed() > ms || p.state() != QProcess::Running)
                    return false;
                QTest::qWait(100);
            }
            return true;
        };
        QVERIFY2(waitFor([&] { return windows(false) > 0; }, 30000), qPrintable(story()));
        QVERIFY2(waitFor([&] { return windows(true) == 0; }, 10000), qPrintable(story()));
        QTest::qWait(500);
        QCOMPARE(windows(true), 0);   // and it stays so
        QVERIFY2(p.state() == QProcess::Running, qPrintable(story()));
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        wm.terminate();
        wm.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestStartupLogon)
#include "tst_startup_logon.moc"
