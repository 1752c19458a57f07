// The real program (headless, simulated) with "UpdateURL" at Python's web server on
// 127.0.0.1: the version file is fetched about 2.5 s after the start, into the
// configuration folder, and at the 45th tick the question is logged for "5.30", not for
// "5.20". Both programs run side by side.

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Path of the program under test, from the folder in NOCTURO_BIN_DIR.
QString nocturo() { return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s; }

// One program with its own web server serving a folder that holds "nct.ver".
struct Run {
    // The exact bytes served, later compared byte for byte with the fetched file.
    QByteArray version;
    nct::test::TempFolder web;
    // Passed as --config: the log and the fetched "nct.ver" land here.
    nct::test::TempFolder config;
    QProcess server;
    QProcess program;
    // Started right after the program has started, so fetch and question times are measured from
    // there.
    QElapsedTimer sinceStart;
    quint16 port = 0;

    QStringList log() const { return nct::test::readLines(config.file(u"nct.log"_s)); }
    QString versionFile() const { return config.file(u"nct.ver"_s); }
};

// Listening on port 0 lets the system pick a free port; the probe closes on return so the web
// server can bind it; 0 means the listen failed.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// True once something listens on the port; each try waits at most 200 ms, and the QTRY loop
// repeats it.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// Matched as a substring, so it must equal the logged text exactly, down to the two spaces.
const QString kQuestion =
    u"Headless: question answered No: Check for update: Nocturo: A newer version of Nocturo is available.  "
    "Do you want to open the download page?"_s;

} // namespace

class TestUpdateProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fetchedAtTickFiveAskedAtTickFortyFive()
    {
        const QString python = QStandardPaths::findExecutable(u"python3"_s);
        if (python.isEmpty())
            NCT_PEER_MISSING(u"python3 is not installed"_s);
        std::vector<std::unique_ptr<Run>> runs;
        // The first run serves "5.30" and the second "5.20"; only the first is expected to cause
        // the question.
        for (const QByteArray &version : {"5.30\r\n"_ba, "5.20\r\n"_ba}) {
            auto run = std::make_unique<Run>();
            run->version = version;
            QVERIFY(nct::test::writeAll(run->web.file(u"nct.ver"_s), version));
            QVERIFY(nct::test::writeAll(run->web.file(u"nctupgr.htm"_s), "<html></html>"));
            run->port = freeLoopbackPort();
            QVERIFY(run->port != 0);
            run->server.start(python, {u"-m"_s, u"http.server"_s, QString::number(run->port), u"--bind"_s,
                                       u"127.0.0.1"_s, u"--directory"_s, run->web.path()});
            QVERIFY(run->server.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(accepts(run->port), 10000);
            QVERIFY(nct::test::writeAll(run->config.file(u"Settings.ini"_s),
                                        "[General]\r\nUpdateURL=http://127.0.0.1:" + QByteArray::number(run->port)
                                            + "/\r\n"));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Each instance gets its own run folder, so the two programs running side by side
            // don't share one.
            env.insert(u"NOCTURO_RUNTIME_DIR"_s, run->config.file(u"run"_s));
            run->program.setProcessEnvironment(env);
            runs.push_back(std::move(run));
        }
        // Both programs start before any waiting, so their ticks run at the same time.
        for (auto &run : runs) {
            run->program.start(nocturo(), {u"--headless"_s, u"--simulate"_s, u"--config"_s, run->config.path()});
            QVERIFY(run->program.waitForStarted());
            run->sinceStart.start();
        }

        // Fetched for real at tick 5, about 2.5 s after the start, whole.
        for (auto &run : runs) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run->versionFile()), 15000);
            const qint64 fetchedAfter = run->sinceStart.elapsed();
            // The lower bound of 2000 ms leaves a margin below the expected 2.5 s.
            QVERIFY2(fetchedAfter >= 2000, qPrintable(QString::number(fetchedAfter)));
            QCOMPARE(nct::test::readAll(run->versionFile()), run->version);
            const QString fetch = u"Simulated: fetch(http://127.0.0.1:"_s + QString::number(run->port)
                                  + u"/nct.ver, "_s + run->versionFile();
            // Exactly one fetch line: the version file is fetched once, not on every tick.
            QCOMPARE(run->log().filter(fetch).size(), 1);
        }
        // The question at tick 45 (22.5 s) for the newer version only.
        Run &newer = *runs[0];
        Run &same = *runs[1];
        QTRY_COMPARE_WITH_TIMEOUT(newer.log().filter(kQuestion).size(), 1, 40000);
        QVERIFY2(newer.sinceStart.elapsed() >= 20000, qPrintable(QString::number(newer.sinceStart.elapsed())));
        // Waiting past 26 s, beyond the 22.5 s tick, means an absent question will not come later.
        while (same.sinceStart.elapsed() < 26000)
            QTest::qWait(250);
        QCOMPARE(same.log().filter(u"Headless: question"_s), QStringList{});
        // Nothing was opened: headless answers No.
        for (auto &run : runs)
            QCOMPARE(run->log().filter(u"openDocument"_s), QStringList{});

        // Each program ends before its web server, so it never meets a server that has gone.
        for (auto &run : runs) {
            run->program.terminate();
            QVERIFY(run->program.waitForFinished(20000));
            run->server.terminate();
            run->server.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdateProgram)
#include "tst_update_program.moc"
