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

// A headless, simulated program in `config`, with its socket in the folder too.
QProcessEnvironment headlessEnvironment(const nct::test::TempFolder &config)
{
    QProcessEnvironment env = environmentWithout({u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"NOCTURO_SIMULATE"_s});
    env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
    return env;
}

int countLines(const QString &log, const QString &ending)
{
    int n = 0;
    for (const QString &line : nct::test::readLines(log))
        n += line.endsWith(ending) ? 1 : 0;
    return n;
}

bool endBySignal(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return true;
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    return p.waitForFinished(20000);
}

// Sets a task in the running program through nctcmd; true when it answered.
bool setTask(const QProcessEnvironment &env, const QStringList &words)
{
    QProcess cmd;
    cmd.setProcessEnvironment(env);
    cmd.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nctcmd"_s, words);
    return cmd.waitForFinished(20000) && cmd.exitCode() == 0;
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
        // The messages are taken a few start steps after "Start" is logged.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(config.file(u"Messages.txt"_s)), 20000);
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

    // A mistyped option never turns a dry run into real actions: nothing starts.
    void refusesWhatItDoesNotKnow_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("--simulat") << QStringList{u"--headless"_s, u"--simulat"_s} << QByteArray("unknown option: --simulat");
        QTest::newRow("--headles") << QStringList{u"--headles"_s, u"--simulate"_s} << QByteArray("unknown option: --headles");
        QTest::newRow("--config without a folder") << QStringList{u"--simulate"_s, u"--config"_s}
                                                   << QByteArray("option --config needs a folder");
    }
    void refusesWhatItDoesNotKnow()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, error);
        nct::test::TempFolder root;
        const QString config = root.file(u"config"_s);
        QProcess p;
        QProcessEnvironment env = environmentWithout({u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s});
        env.insert(u"NOCTURO_CONFIG_DIR"_s, config);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, root.file(u"run"_s));
        p.setProcessEnvironment(env);
        p.start(nocturo(), args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains(error) && err.contains("Usage: nocturo"), err.constData());
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QVERIFY(!QFile::exists(config));
    }

    // A configuration folder that cannot be made ends the program at once, saying why.
    void aFolderThatCannotBeMade()
    {
        nct::test::TempFolder root;
        nct::test::writeAll(root.file(u"file"_s), "a file, not a folder");
        QProcess p;
        p.setProcessEnvironment(environmentWithout({u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s}));
        p.start(nocturo(), {u"--simulate"_s, u"--config"_s, root.file(u"file/config"_s)});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains("cannot create the configuration folder"));
    }

    // Two programs started at the same moment on one task list: one runs, the other ends
    // without touching anything, and a due task is performed once.
    void oneProgramPerTaskList()
    {
        constexpr int kTries = 20;
        constexpr int kTriesWithADueTask = 3;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            nct::test::TempFolder config;
            const QProcessEnvironment env = headlessEnvironment(config);
            const QStringList args{u"--simulate"_s, u"--config"_s, config.path()};
            const QString log = config.file(u"nct.log"_s);
            const bool withTask = attempt < kTriesWithADueTask;
            if (withTask) {
                // A Beep due in 3 s waits in the task list of a program that ended.
                QProcess first;
                first.setProcessEnvironment(env);
                first.start(nocturo(), args);
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);
                QVERIFY(setTask(env, {u"--task"_s, u"Beep"_s, u"--in"_s, u"3"_s}));
                QVERIFY(endBySignal(first));
            }
            const int startsBefore = countLines(log, u" - Start"_s);
            QProcess a, b;
            for (QProcess *p : {&a, &b}) {
                p->setProcessEnvironment(env);
                p->start(nocturo(), args);
            }
            QVERIFY(a.waitForStarted() && b.waitForStarted());
            // Exactly one of them ends by itself.
            QTRY_VERIFY_WITH_TIMEOUT((a.state() == QProcess::NotRunning) != (b.state() == QProcess::NotRunning), 20000);
            QProcess &ended = a.state() == QProcess::NotRunning ? a : b;
            QProcess &running = a.state() == QProcess::NotRunning ? b : a;
            QTest::qWait(300);
            QCOMPARE(running.state(), QProcess::Running);
            // It brought the first to the front, or (before the first listened) said who holds the list.
            const QByteArray said = ended.readAllStandardError();
            QVERIFY2((ended.exitCode() == 0 && said.contains("already running"))
                         || (ended.exitCode() == 1 && said.contains("is in use by")),
                     said.constData());
            if (withTask)
                QTRY_COMPARE_WITH_TIMEOUT(countLines(log, u" - Beep "_s), 1, 10000);
            QTest::qWait(withTask ? 1000 : 0);   // a second performer would show by now
            QVERIFY(endBySignal(running));
            QCOMPARE(countLines(log, u" - Start"_s), startsBefore + 1);
            QCOMPARE(countLines(log, u" - Beep "_s), withTask ? 1 : 0);
        }
    }

    // A second start that cannot reach the program holding the list says who holds it.
    void aListHeldByAnotherProcess()
    {
        nct::test::TempFolder config;
        QFile lockFile(config.file(u"Nocturo.lock"_s));
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QProcess holder;   // flock(1) holds the lock like a program that does not answer
        holder.start(u"flock"_s, {u"-x"_s, config.file(u"Nocturo.lock"_s), u"sleep"_s, u"30"_s});
        QVERIFY(holder.waitForStarted());
        nct::test::writeAll(config.file(u"Nocturo.lock"_s), QByteArray::number(holder.processId()) + "\n");
        QTest::qWait(200);
        QProcess p;
        p.setProcessEnvironment(headlessEnvironment(config));
        p.start(nocturo(), {u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        const QByteArray err = p.readAllStandardError();
        const QByteArray holderText = QByteArray("in use by process ") + QByteArray::number(holder.processId());
        QVERIFY2(err.contains(holderText), err.constData());
        QVERIFY(!QFile::exists(config.file(u"nct.log"_s)));
        holder.kill();
        holder.waitForFinished();
    }

    // After 49 days, or for "**", the program starts anew in its own process, with the
    // same folder and still simulating.
    void restartKeepsTheOptions()
    {
        nct::test::TempFolder config;
        const QProcessEnvironment env = headlessEnvironment(config);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(nocturo(), {u"--simulate"_s, u"--config"_s, config.path()});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);
        const QString log = config.file(u"nct.log"_s);
        QVERIFY(setTask(env, {u"--task"_s, u"Close"_s, u"Application"_s, u"--param"_s, u"**"_s, u"--in"_s, u"1"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(countLines(log, u" - Start"_s), 2, 20000);
        QCOMPARE(p.state(), QProcess::Running);   // the same process, started anew
        QCOMPARE(countLines(log, u" - Stop"_s), 1);
        // Still simulating: a task performed after the restart is only logged.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);
        QVERIFY(setTask(env, {u"--task"_s, u"Turn"_s, u"Off"_s, u"--in"_s, u"1"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(nct::test::readAll(log).contains(" - Simulated: powerOff("), 20000);
        QVERIFY(endBySignal(p));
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
