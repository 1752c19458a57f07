// The infrared remote as a person uses it: lircd, started by the test with --listen on
// 127.0.0.1:8765, stands in for WinLIRC; the real program runs headless and simulated with
// "WinLirc" on and a "Remote.ini"; `irsend SIMULATE` presses the buttons.

#include "TestSupport.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Looks on PATH first, then in the sbin folders, which a user's PATH may lack; an empty result
// means neither search found the tool, and the test fails on it.
QString programFolderTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/usr/local/sbin"_s, u"/sbin"_s});
    return path;
}

// Two remotes whose first button has the same name and different codes.
const QByteArray kLircdConf = "begin remote\n"
                              "  name  myremote\n  bits  16\n  gap  108000\n"
                              "  begin codes\n    KEY_1  0xf40b\n    KEY_2  0xf40c\n  end codes\n"
                              "end remote\n"
                              "begin remote\n"
                              "  name  otherremote\n  bits  16\n  gap  108000\n"
                              "  begin codes\n    KEY_1  0x00aa\n  end codes\n"
                              "end remote\n";

// Counts the log lines that contain `part` anywhere, as a case-sensitive substring.
int countLines(const QString &log, const QString &part)
{
    return int(nct::test::readLines(log).filter(part).size());
}

// The log line of a task that was performed: its name and parameter at the end.
int performed(const QString &log, const QString &task)
{
    // Only a line that ends in " - <task> " counts, with the trailing space standing for an empty
    // parameter: "... - Beep " matches, while "... - Set Task: Beep |..." does not.
    int n = 0;
    for (const QString &line : nct::test::readLines(log))
        n += line.endsWith(u" - "_s + task + u' ') ? 1 : 0;
    return n;
}

} // namespace

// `m_irsend` is set at the start of the only test slot, before any `simulate` call uses it.
class TestInfraredLircd : public QObject {
    Q_OBJECT

    QString m_irsend;

    // irsend SIMULATE over lircd's TCP port, as a second client.
    bool simulate(const QString &line)
    {
        // Each call is a separate client of lircd; the last test step counts those connections as
        // they close.
        QProcess irsend;
        irsend.start(m_irsend, {u"-a"_s, u"127.0.0.1:8765"_s, u"SIMULATE"_s, line});
        // True only when irsend ends within 10 s, normally and with exit code 0; the line is code,
        // repeat count, button, remote.
        return irsend.waitForFinished(10000) && irsend.exitStatus() == QProcess::NormalExit && irsend.exitCode() == 0;
    }

private Q_SLOTS:
    void buttonsSetTheirTasks()
    {
        const QString lircd = programFolderTool(u"lircd"_s);
        m_irsend = programFolderTool(u"irsend"_s);
        // A missing tool fails the test rather than skipping it.
        if (lircd.isEmpty() || m_irsend.isEmpty())
            QFAIL("lircd or irsend is missing (Debian package lirc, scripts/install-deps.sh)");

        nct::test::TempFolder root;
        const QString config = root.file(u"config"_s);
        QVERIFY(QDir().mkpath(config));
        // `nodaemon` keeps lircd in the foreground, so QProcess can follow its state and read its
        // output.
        QVERIFY(nct::test::writeAll(root.file(u"lirc_options.conf"_s), "[lircd]\nnodaemon = True\n"));
        QVERIFY(nct::test::writeAll(root.file(u"lircd.conf"_s), kLircdConf));
        // Switches the program's WinLirc setting on in the store it reads from the `--config`
        // folder.
        nct::RegStore(config + u"/HKCU.reg"_s, u"HKEY_CURRENT_USER"_s).writeString(nct::kSettingsKey, u"WinLirc"_s, u"1"_s);
        // Section names are the same code strings the SIMULATE lines send. Both sections bind
        // KEY_1, but to different remotes and codes.
        QVERIFY(nct::test::writeAll(config + u"/Remote.ini"_s,
                                    "[0000000000f40bf0]\r\nTask=Beep\r\nRemote=myremote\r\nButton=KEY_1\r\n\r\n"
                                    "[00000000000000aa]\r\nTask=Sound Off\r\nRemote=otherremote\r\nButton=KEY_1\r\n"));

        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        // The file driver on /dev/null gives no real input, `--allow-simulate` lets irsend inject
        // presses, and the output socket and pid file stay in the temporary folder.
        server.start(lircd, {u"--nodaemon"_s, u"-O"_s, root.file(u"lirc_options.conf"_s), u"--driver=file"_s,
                             u"--device=/dev/null"_s, u"--output="_s + root.file(u"lircd"_s),
                             u"--pidfile="_s + root.file(u"lircd.pid"_s), u"--allow-simulate"_s,
                             u"--listen=127.0.0.1:8765"_s, root.file(u"lircd.conf"_s)});
        QVERIFY2(server.waitForStarted(10000), qPrintable(server.errorString()));
        // The destructor runs on every way out of the slot, a failed QVERIFY included: terminate,
        // then kill if lircd is still up after 5 s.
        struct Stop {
            QProcess &p;
            ~Stop()
            {
                p.terminate();
                if (!p.waitForFinished(5000))
                    p.kill();
                p.waitForFinished(5000);
            }
        } stopServer{server};
        QByteArray serverOutput;
        // `readAll` consumes the output, so it is gathered in `serverOutput` and every call counts
        // over all text read so far.
        const auto serverSaid = [&](const QByteArray &text) {
            serverOutput += server.readAll();
            return serverOutput.count(text);
        };
        // Stops waiting early if lircd dies; the next check then fails and shows what it printed.
        QTRY_VERIFY2_WITH_TIMEOUT(serverSaid(" ready") > 0 || server.state() == QProcess::NotRunning,
                                  serverOutput.constData(), 10000);
        QVERIFY2(server.state() == QProcess::Running, serverOutput.constData());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no display the program runs headless, and the simulate flag comes only from
        // `--simulate`.
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"NOCTURO_SIMULATE"_s})
            env.remove(name);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, root.file(u"run"_s));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s,
                      {u"--headless"_s, u"--simulate"_s, u"--config"_s, config});
        QVERIFY(program.waitForStarted(10000));
        // SIGTERM is sent only if the program still runs, so a program already waited for is left
        // alone.
        struct End {
            QProcess &p;
            ~End()
            {
                if (p.state() != QProcess::NotRunning)
                    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
                p.waitForFinished(20000);
            }
        } endProgram{program};
        // Exactly one client, the program itself, before any irsend has run.
        QTRY_VERIFY_WITH_TIMEOUT(serverSaid("accepted new client from 127.0.0.1") == 1, 20000);
        // The socket file in the runtime folder shows the program has finished starting.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.file(u"run/TfrmNocturo"_s)), 20000);
        const QString log = config + u"/nct.log"_s;

        // The first signal of a press performs the bound Beep; a repeat signal does nothing.
        QVERIFY(simulate(u"0000000000f40bf0 00 KEY_1 myremote"_s));
        QTRY_COMPARE_WITH_TIMEOUT(performed(log, u"Beep"_s), 1, 10000);
        QCOMPARE(countLines(log, u" - Set Task: Beep |"_s), 1);
        QVERIFY(countLines(log, u" - Simulated: beep()"_s) >= 1);
        // Repeat counts 01 and 02 must set nothing; the total checked later proves it.
        QVERIFY(simulate(u"0000000000f40bf0 01 KEY_1 myremote"_s));
        QVERIFY(simulate(u"0000000000f40bf0 02 KEY_1 myremote"_s));
        // The same button name on the other remote has its own code and task.
        QVERIFY(simulate(u"00000000000000aa 00 KEY_1 otherremote"_s));
        QTRY_COMPARE_WITH_TIMEOUT(countLines(log, u" - Set Task: Sound Off |"_s), 1, 10000);
        // An unbound button sets nothing.
        QVERIFY(simulate(u"0000000000f40bf1 00 KEY_2 myremote"_s));
        // A new press with repeat 00 sets Beep a second time.
        QVERIFY(simulate(u"0000000000f40bf0 00 KEY_1 myremote"_s));
        QTRY_COMPARE_WITH_TIMEOUT(countLines(log, u" - Set Task: Beep |"_s), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(performed(log, u"Beep"_s), 2, 10000);
        // 3 = Beep twice + Sound Off, so neither the repeats nor KEY_2 set a task.
        QCOMPARE(countLines(log, u" - Set Task: "_s), 3);

        // The end of the program closes the connection.
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        // Six irsend runs plus the program make 7 clients, so every connection was closed.
        QTRY_VERIFY_WITH_TIMEOUT(serverSaid("removed client") >= 7, 10000);
        // No line mentioning "Infrared" may appear anywhere in the log of the run.
        QCOMPARE(countLines(log, u"Infrared"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestInfraredLircd)
#include "tst_infrared_lircd.moc"
