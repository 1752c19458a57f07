// nctcmd against the real program, as a script would use them: a headless, simulated
// nocturo in a temporary folder, and one nctcmd run per command line.

#include "TestSupport.h"
#include "core/TaskRecord.h"

#include <QProcess>
#include <QTest>

#include <QLocalSocket>

#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>

using namespace Qt::StringLiterals;

namespace {
// An unset NOCTURO_BIN_DIR yields "/<name>".
QString binary(const QString &name)
{
    return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/"_s + name;
}

// The process that listens on a local socket, or 0.
pid_t listenerOf(const QString &socketPath)
{
    // Returns 0 when no connection is made within 5 s.
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000))
        return 0;
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the pid of the process on the server side of this connection; on failure
    // the result is 0.
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return 0;
    return credentials.pid;
}
} // namespace

// QtTest runs the slots in declaration order, and `cleanupTestCase` always runs last. The rows of
// `commandLines` add tasks one after another to the program started in `initTestCase`, and
// `whatArrived` then reads what they left in Nocturo.cfg.
class TestNctcmdProgram : public QObject {
    Q_OBJECT

    nct::test::TempFolder m_config;
    // Shared by the program and every nctcmd run, so all of them find the same runtime folder and
    // socket.
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QProcess m_nocturo;

    // Runs nctcmd with the words of a command line; returns what it printed.
    QString nctcmd(const QString &commandLine)
    {
        // The line is split on single spaces with empty words dropped and no quoting: "Hello
        // world" arrives as two words, and "a  b" as "a" and "b".
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(binary(u"nctcmd"_s), commandLine.split(u' ', Qt::SkipEmptyParts));
        if (!p.waitForFinished(30000))
            return u"(timed out)"_s;
        // Returns the trimmed stdout, plus " (exit)" for a nonzero exit code. The error rows
        // expect the message alone, so those runs exit with 0.
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed() + (p.exitCode() == 0 ? u""_s : u" (exit)"_s);
    }
    // Each accepted task adds one " - Set Task: " line to nct.log.
    int setTaskLines() const
    {
        return int(nct::test::readLines(m_config.file(u"nct.log"_s)).filter(u" - Set Task: "_s).size());
    }
    QList<nct::TaskRecord> stored() const
    {
        // Records of a damaged file are taken as read, with the damage flag ignored.
        return nct::unpackTaskRecords(nct::test::readAll(m_config.file(u"Nocturo.cfg"_s))).records;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env.remove(u"DISPLAY"_s);
        m_env.remove(u"WAYLAND_DISPLAY"_s);
        m_env.insert(u"NOCTURO_RUNTIME_DIR"_s, m_config.file(u"run"_s));
        m_env.insert(u"NOCTURO_MACHINE_DIR"_s, m_config.file(u"machine"_s));
        m_nocturo.setProcessEnvironment(m_env);
        // No `--headless` is passed; removing the display variables above makes it headless.
        m_nocturo.start(binary(u"nocturo"_s), {u"--simulate"_s, u"--config"_s, m_config.path()});
        QVERIFY(m_nocturo.waitForStarted());
        // No row runs before the program listens.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_config.file(u"run/TfrmNocturo"_s)), 20000);
    }

    // With nothing running, nctcmd starts the program (the one beside it) and returns at
    // once: a script that captures its output does not wait for the program's end.
    void startsTheProgramAndReturns()
    {
        nct::test::TempFolder folder;
        QProcessEnvironment env = m_env;
        // nctcmd starts the program itself, so the simulate flag and the folders reach it only
        // through the environment.
        env.insert(u"NOCTURO_SIMULATE"_s, u"1"_s);
        env.insert(u"NOCTURO_CONFIG_DIR"_s, folder.file(u"config"_s));
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, folder.file(u"run"_s));
        env.insert(u"NOCTURO_MACHINE_DIR"_s, folder.file(u"machine"_s));
        QVERIFY(QDir().mkpath(folder.file(u"config"_s)));
        // The started program outlives nctcmd and comes to this test, which ends it.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

        QProcess shell;
        shell.setProcessEnvironment(env);
        // `$0` is the nctcmd path passed after the script. The command substitution ends only when
        // every holder of the pipe has closed it, so a program keeping nctcmd's stdout open would
        // stall the shell.
        shell.start(u"/bin/sh"_s, {u"-c"_s, uR"(x=$("$0" --task Beep --in 600); printf '%s' "$x")"_s, binary(u"nctcmd"_s)});
        QVERIFY(shell.waitForStarted());
        const bool ended = shell.waitForFinished(60000);
        // Looked up before `ended` is checked, so the program is ended even when the test then
        // fails.
        const pid_t program = listenerOf(folder.file(u"run/TfrmNocturo"_s));
        if (program > 0) {
            ::kill(program, SIGTERM);
            int status = 0;
            QCOMPARE(::waitpid(program, &status, 0), program);
            QVERIFY(WIFEXITED(status));
        }
        QVERIFY2(ended, "the started program kept nctcmd's output open");
        QCOMPARE(shell.exitCode(), 0);
        // A successful nctcmd run prints nothing.
        QCOMPARE(shell.readAllStandardOutput(), QByteArray());
        QVERIFY(program > 0);
        const QStringList log = nct::test::readLines(folder.file(u"config/nct.log"_s));
        QCOMPARE(log.filter(u" - Set Task: Beep"_s).size(), 1);
    }

    void cleanupTestCase()
    {
        ::kill(static_cast<pid_t>(m_nocturo.processId()), SIGTERM);
        QVERIFY(m_nocturo.waitForFinished(20000));
    }

    // Each row: the command line, what nctcmd prints, the tasks set so far.
    void commandLines_data()
    {
        // `tasks` is the running total of Set Task lines after the row, not the count for that
        // row.
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<int>("tasks");
        QTest::newRow("no arguments")
            << QString() << u"Usage:\n  --task <task_name> [--param <param_name>] [--at <date_time>] [--in <interval_seconds>] [--daily <time>] [--idle <interval_minutes>] [--target <target_comp>] [--password <password>]"_s
            << 0;
        // An upper-case option is accepted; the name is kept as typed, and `whatArrived` looks for
        // "turn off|".
        QTest::newRow("upper-case option") << u"--TASK turn off --in 600"_s << QString() << 1;
        QTest::newRow("a parameter of two words") << u"--task Message --param Hello world --in 60"_s << QString() << 2;
        QTest::newRow("two time options") << u"--task Turn Off --in 10 --daily 22:00"_s
                                          << u"Error - Cannot use --at/--in/--daily/--idle in the same time."_s << 2;
        QTest::newRow("a bad interval") << u"--task Turn Off --in 1x"_s << u"Error - Invalid date, time or interval."_s << 2;
        QTest::newRow("a time alone is daily") << u"--task Beep --at 10:00"_s << QString() << 3;
        QTest::newRow("a date and a time") << u"--task Beep --at 12/24/2030 18:30"_s << QString() << 4;
        QTest::newRow("in 0 seconds is in 1") << u"--task Message --param now --in 0"_s << QString() << 5;
        QTest::newRow("a task without its parameter") << u"--task Download"_s << u"Error - Parameter is missing."_s << 5;
        QTest::newRow("an unknown task") << u"--task Fly Away"_s << u"Error - Invalid task."_s << 5;
        QTest::newRow("task as the last word") << u"--param x --task"_s << u"Error - Task not found."_s << 5;
        QTest::newRow("a password, none set") << u"--task Beep --password a  b"_s << u"Error - Wrong password."_s << 5;
        QTest::newRow("idle task for another computer") << u"--task Beep --idle 10 --target PC1"_s
                                                        << u"Error - Idle task can be scheduled only for the local computer."_s << 5;
        QTest::newRow("an unknown idle task") << u"--task Foo --idle 10"_s << u"Error - Invalid idle task."_s << 5;
        // An idle task writes Power.ini instead of a Set Task line, so the count stays at 5.
        QTest::newRow("an idle task") << u"--task Beep --idle 10"_s << QString() << 5;
        // A trailing `--target` with no value still sets the task.
        QTest::newRow("target as the last word") << u"--task Beep --in 5 --target"_s << QString() << 6;
    }
    void commandLines()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, printed);
        QFETCH(int, tasks);
        QCOMPARE(nctcmd(commandLine), printed);
        // QTRY polls, because the log line may be written after nctcmd has returned.
        QTRY_COMPARE(setTaskLines(), tasks);
    }

    // What arrived: names as typed, parameters, schedules.
    void whatArrived()
    {
        const QList<nct::TaskRecord> records = stored();
        QStringList names;
        for (const nct::TaskRecord &r : records)
            names << r.name + u"|"_s + r.parameter;
        // The name is stored in lower case, exactly as typed on the command line.
        QVERIFY2(names.contains(u"turn off|"_s), qPrintable(names.join(u", "_s)));
        QVERIFY(names.contains(u"Message|Hello world"_s));
        // "--at 10:00" is a daily task on every day of the week.
        const auto daily = std::find_if(records.cbegin(), records.cend(),
                                        [](const nct::TaskRecord &r) { return r.name == u"Beep"_s && r.dayCode == 0; });
        QVERIFY(daily != records.cend());
        // 127 has seven bits set, one for each day.
        QCOMPARE(daily->mask, 127);
        // Checks the idle row's entry, with CRLF line endings and an empty parameter.
        QVERIFY(nct::test::readAll(m_config.file(u"Power.ini"_s)).contains("[Beep]\r\nParam=\r\nPeriod=10\r\nActive=1"));
    }
};

QTEST_GUILESS_MAIN(TestNctcmdProgram)
#include "tst_nctcmd_program.moc"
