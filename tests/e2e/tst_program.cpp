// The real program as a person starts it: headless and simulated, in a temporary
// configuration folder, ended by a signal as the end of a session ends it.

#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
QString nocturo()
{
    return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s;
}

QProcessEnvironment environmentWithout(const QStringList &names)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &n : names)
        env.remove(n);
    return env;
}
} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion()
    {
        QProcess p;
        p.start(nocturo(), {u"--version"_s});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("nocturo 5.20\n"));
        p.start(nocturo(), {u"--help"_s});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().startsWith("Usage: nocturo"));
    }

    void startsHeadlessAndEndsInOrderOnASignal()
    {
        nct::test::TempFolder config;
        nct::test::writeAll(config.file(u"Messages.txt"_s), "Backup done\r\n");
        QProcess p;
        // Without a display the program starts headless by itself.
        QProcessEnvironment env = environmentWithout({u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s});
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
        p.setProcessEnvironment(env);
        p.start(nocturo(), {u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(p.waitForStarted());
        const QString log = config.file(u"nct.log"_s);
        QTRY_VERIFY_WITH_TIMEOUT(nct::test::readAll(log).contains(" - Start\r\n"), 20000);
        QVERIFY(!QFile::exists(config.file(u"Messages.txt"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(nct::test::readAll(config.file(u"HKCU.reg"_s)).contains("\"Path\"="), 20000);

        // A second start asks the first to come to the front and ends, touching nothing.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(nocturo(), {u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("already running"));
        QCOMPARE(nct::test::readAll(log).count(" - Start\r\n"), 1);

        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = nct::test::readLines(log);
        QVERIFY(lines.first().startsWith(u"OS: "_s));
        QVERIFY(!lines.filter(u" - Message: Backup done"_s).isEmpty());
        QVERIFY2(lines.last().endsWith(u" NCT 5.20 - Stop"_s), qPrintable(lines.last()));
        QVERIFY(lines[lines.size() - 2].endsWith(u" - Simulated: postChangeNotice(3)"_s));
        QVERIFY(!lines.filter(u" - Log Off - Unknown reason"_s).isEmpty());
    }

    void withoutLanguageFilesTheProgramEnds()
    {
        nct::test::TempFolder config, languages;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NOCTURO_LANGUAGE_DIR"_s, languages.path());
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
        p.setProcessEnvironment(env);
        p.start(nocturo(), {u"--headless"_s, u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains("The language file not found."));
        QVERIFY(nct::test::readAll(config.file(u"nct.log"_s)).contains(" - The language file not found.\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
