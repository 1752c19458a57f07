// The real program with its window (drawn off screen, simulated platform, a temporary
// configuration folder): a second start, a start at logon meant for another user,
// messages left for the person, and the module that holds the windows.

#include "TestSupport.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QString nocturo()
{
    return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s;
}

// A desktop session as far as the program can tell; Qt draws off screen.
QProcessEnvironment windowEnvironment(const nct::test::TempFolder &config)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, u":nocturo-test"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
    return env;
}

QStringList arguments(const nct::test::TempFolder &config, const QStringList &more = {})
{
    return QStringList{u"--simulate"_s, u"--config"_s, config.path()} + more;
}

// Whether the running process has a file of that name mapped.
bool maps(const QProcess &p, const QString &fileName)
{
    const QByteArray maps = nct::test::readAll(u"/proc/%1/maps"_s.arg(p.processId()));
    return maps.contains(QByteArray('/' + fileName.toUtf8()));
}

void endBySignal(QProcess &p)
{
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

} // namespace

class TestProgramWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(nocturo()), "build the nocturo target first"); }

    void secondStartBringsTheFirstToTheFront()
    {
        nct::test::TempFolder config;
        nct::test::writeAll(config.file(u"Messages.txt"_s), "Backup done\r\n");
        QProcess first;
        first.setProcessEnvironment(windowEnvironment(config));
        first.start(nocturo(), arguments(config));
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);
        // The pending message went into the window's pane, not into the log as headless.
        QVERIFY(!QFile::exists(config.file(u"Messages.txt"_s)));
        const QString log = config.file(u"nct.log"_s);
        QVERIFY(!nct::test::readAll(log).contains(" - Message: Backup done"));

        QProcess second;
        second.setProcessEnvironment(windowEnvironment(config));
        second.start(nocturo(), arguments(config));
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("its window was brought to the front"));
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(nct::test::readAll(log).count(" - Start\r\n"), 1);

        endBySignal(first);
        QVERIFY(nct::test::readLines(log).last().endsWith(u" - Stop"_s));
    }

    // The windows and the libraries that draw them come from their module, loaded only
    // when there is a display: a headless program never maps them.
    void windowsAreLoadedOnlyForADisplay_data()
    {
        QTest::addColumn<bool>("headless");
        QTest::newRow("window") << false;
        QTest::newRow("headless") << true;
    }

    void windowsAreLoadedOnlyForADisplay()
    {
        QFETCH(bool, headless);
        nct::test::TempFolder config;
        QProcess p;
        p.setProcessEnvironment(windowEnvironment(config));
        p.start(nocturo(), arguments(config, headless ? QStringList{u"--headless"_s} : QStringList{}));
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);
        for (const QString &library : {u"libnctdesktop.so"_s, u"libQt6Widgets.so"_s, u"libQt6Gui.so"_s})
            QVERIFY2(maps(p, library) != headless, qPrintable(library));
        endBySignal(p);
    }

    // A program whose window module is missing says so and ends, rather than run unseen;
    // it still runs headless.
    void missingWindowModuleIsNamed()
    {
        if (QFile::exists(u"" NOCTURO_INSTALLED_MODULE_DIR "/libnctdesktop.so"_s))
            QSKIP("an installed window module would be found");
        nct::test::TempFolder config;
        const QString bin = config.file(u"bin"_s);
        QVERIFY(QDir().mkpath(bin));
        const QString lone = bin + u"/nocturo"_s;
        QVERIFY(QFile::copy(nocturo(), lone));

        QProcess p;
        p.setProcessEnvironment(windowEnvironment(config));
        p.start(lone, arguments(config));
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(),
                 QByteArray("nocturo: cannot show windows: the module libnctdesktop.so is not installed"
                            " (--headless runs without them)\n"));
        QVERIFY(!QFile::exists(config.file(u"nct.log"_s)));   // nothing started

        p.start(lone, arguments(config, {u"--headless"_s}));
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);
        endBySignal(p);
    }

    void startAtLogonIsForTheNamedUserOnly_data()
    {
        QTest::addColumn<QString>("autorunUser");
        QTest::addColumn<bool>("ends");
        QTest::newRow("another user") << u"someone"_s << true;
        QTest::newRow("this user, other letter case") << u"SIMUSER"_s << false;
    }

    void startAtLogonIsForTheNamedUserOnly()
    {
        QFETCH(QString, autorunUser);
        QFETCH(bool, ends);
        nct::test::TempFolder config;
        nct::RegStore(config.file(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s)
            .writeString(nct::kSettingsKey, u"Autorun4User"_s, autorunUser);
        QProcess p;
        p.setProcessEnvironment(windowEnvironment(config));
        p.start(nocturo(), arguments(config, {u"/STARTUP"_s}));
        QVERIFY(p.waitForStarted());
        const QString log = config.file(u"nct.log"_s);
        if (ends) {
            QVERIFY(p.waitForFinished(20000));
            QCOMPARE(p.exitCode(), 0);
            const QStringList lines = nct::test::readLines(log);
            QVERIFY(!lines.filter(u" - Login simuser"_s).isEmpty());
            QVERIFY(lines.last().endsWith(u" - Stop"_s));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(nct::test::readAll(log).contains(" - Login simuser\r\n"));
        endBySignal(p);
    }
};

QTEST_GUILESS_MAIN(TestProgramWindow)
#include "tst_program_window.moc"
