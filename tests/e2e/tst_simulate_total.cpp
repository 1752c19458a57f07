// --simulate touches nothing: every task kind run through the real, simulated program
// with a home folder of its own leaves every file outside the configuration folder as it
// was, and asks nothing of a web server that a Download task names.

#include "TestSupport.h"
#include "core/TaskRequest.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QtEndian>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Builds the path of a program from the folder in NOCTURO_BIN_DIR; with the variable unset the
// result is "/" plus the name, which initTestCase-style checks would then fail to find.
QString binary(const QString &name)
{
    return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/"_s + name;
}

// Every file and folder below `root` with its size and change time, leaving out `except`.
QStringList snapshot(const QString &root, const QString &except)
{
    QStringList entries;
    // Hidden and System entries are listed so dot-files count too, and NoDotAndDotDot keeps "."
    // and ".." out, which would otherwise repeat every folder.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The configuration folder and everything below it are left out, since the program writes
        // its log there; the added slash keeps a sibling such as "nocturo2" from being skipped
        // with it.
        if (path == except || path.startsWith(except + u'/'))
            continue;
        const QFileInfo info = it.fileInfo();
        // Size plus modification time in milliseconds, so a file rewritten with the same bytes
        // still shows up as changed.
        entries << path + u' ' + QString::number(info.size()) + u' '
                       + QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorted so that two snapshots compare equal whatever order the iterator walked in.
    entries.sort();
    return entries;
}

} // namespace

class TestSimulateTotal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Starts one simulated nocturo with a private HOME, takes a snapshot, sets each task kind
    // through nctcmd and "Turn On" through the local socket, waits until the log reports each,
    // ends the program, then checks the snapshot, the web server and the marker files.
    void everyKindTouchesNothing()
    {
        nct::test::TempFolder root;
        const QString home = root.file(u"home"_s);
        // The log is read from here, so the program is expected to place its configuration under
        // HOME once XDG_CONFIG_HOME and NOCTURO_CONFIG_DIR are removed below.
        const QString config = home + u"/.config/nocturo"_s;
        QDir().mkpath(home + u"/Documents"_s);
        // Files that must survive untouched; sound.wav is the Sound task's parameter.
        nct::test::writeAll(home + u"/Documents/keep.txt"_s, "kept");
        nct::test::writeAll(home + u"/sound.wav"_s, "RIFF");

        QTcpServer web;
        QVERIFY(web.listen(QHostAddress::LocalHost, 0));
        int requests = 0;
        // Counts connections, not HTTP requests: any connection at all, even one that sends
        // nothing, makes the final check fail.
        connect(&web, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = web.nextPendingConnection()) {
                ++requests;
                s->deleteLater();
            }
        });
        const QString url = u"http://127.0.0.1:%1/files/report.txt"_s.arg(web.serverPort());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed so the runner's own display, folders and session bus cannot steer the program
        // away from the private HOME and run folder.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_RUNTIME_DIR", "NOCTURO_CONFIG_DIR", "NOCTURO_SIMULATE", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        env.insert(u"HOME"_s, home);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, root.file(u"run"_s));

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(binary(u"nocturo"_s), {u"--simulate"_s});
        // The socket appearing is the sign the program listens; the snapshot comes after it, so
        // anything written outside the configuration folder during start-up is part of the
        // baseline.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.file(u"run/TfrmNocturo"_s)), 20000);
        const QStringList before = snapshot(home, config);

        // name, parameter: the 27 kinds nctcmd knows, then "Turn On" by a request of its own.
        const QList<QPair<QString, QString>> kinds{
            {u"Turn Off"_s, {}}, {u"Restart"_s, {}}, {u"Log Off"_s, {}}, {u"Lock Computer"_s, {}},
            {u"Block Input"_s, {}}, {u"Unblock Input"_s, {}}, {u"Turn Off Monitor"_s, {}}, {u"Screen Saver"_s, {}},
            {u"Standby"_s, {}}, {u"Hibernate"_s, {}}, {u"Wake Up"_s, {}}, {u"Wake On LAN"_s, u"00-11-22-33-44-55"_s},
            {u"Start_Application"_s, u"/usr/bin/touch "_s + home + u"/started"_s},
            {u"Close Application"_s, u"someprogram"_s}, {u"Defragmenter"_s, u"/"_s}, {u"Empty Recycle Bin"_s, {}},
            {u"Empty Clipboard"_s, {}}, {u"Eject CD-ROM"_s, {}}, {u"Close CD-ROM"_s, {}}, {u"Capture Screen"_s, {}},
            {u"Message"_s, u"hello"_s}, {u"Beep"_s, {}}, {u"Sound"_s, home + u"/sound.wav"_s}, {u"Sound Off"_s, {}},
            {u"Sound On"_s, {}}, {u"Send Message"_s, u"hello"_s}, {u"Download"_s, url},
        };
        // Names and parameters are split on spaces into separate words, e.g. "Turn Off Monitor"
        // becomes "--task Turn Off Monitor --in 1".
        for (const auto &[name, parameter] : kinds) {
            QStringList words{u"--task"_s};
            words += name.split(u' ');
            if (!parameter.isEmpty())
                words << u"--param"_s << parameter.split(u' ');
            words << u"--in"_s << u"1"_s;
            QProcess cmd;
            cmd.setProcessEnvironment(env);
            // nctcmd gets the same environment so it reaches the same run folder and socket.
            cmd.start(binary(u"nctcmd"_s), words);
            QVERIFY(cmd.waitForFinished(20000));
            QVERIFY2(cmd.exitCode() == 0, qPrintable(name + u": "_s + QString::fromLocal8Bit(cmd.readAll())));
        }
        {
            nct::TTaskRequest r = nct::TTaskRequest::fresh(QDateTime::currentDateTime());
            r.name = u"Turn On"_s;
            r.kind = 2;
            r.date = -1.0;
            r.seconds = 3600;
            const QByteArray payload = r.pack();
            // The frame is 20 bytes, a little-endian 32-bit length of 16 plus the payload size
            // followed by 16 zero bytes, then the payload; a 100-byte payload gives a first word
            // of 116 and 120 bytes written.
            QByteArray frame(20, '\0');
            qToLittleEndian<quint32>(quint32(16 + payload.size()), frame.data());
            QLocalSocket socket;
            socket.connectToServer(root.file(u"run/TfrmNocturo"_s));
            QVERIFY(socket.waitForConnected(5000));
            socket.write(frame + payload);
            QVERIFY(socket.waitForBytesWritten(5000));
            // Polls in 100 ms steps for up to 10 s until a four-byte reply is there, read as a
            // little-endian signed integer that must be positive.
            const QDeadlineTimer deadline(10000);
            while (socket.bytesAvailable() < 4 && !deadline.hasExpired())
                socket.waitForReadyRead(100);
            QVERIFY(qFromLittleEndian<qint32>(socket.read(4).constData()) > 0);
        }

        // Every kind was performed, failed or refused, and said so in the log (a line of
        // its own besides "Set Task").
        const QString log = config + u"/nct.log"_s;
        // A line counts only if it names the task and is not its "Set Task" line; the log is read
        // anew on every call so the QTRY loop below sees new lines.
        const auto reported = [&log](const QString &name) {
            for (const QString &line : nct::test::readLines(log))
                if (line.contains(u" - "_s + name) && !line.contains(u" - Set Task: "_s))
                    return true;
            return false;
        };
        // Read once, after every task was set, for the "Set Task" checks.
        const QString text = QString::fromUtf8(nct::test::readAll(log));
        for (const auto &kind : kinds) {
            // A wake-on-LAN request names its computer by the clients list, which is empty
            // here: refused when set, so never performed.
            if (kind.first == u"Wake On LAN"_s) {
                QVERIFY(!text.contains(u" - Set Task: Wake On LAN"_s));
                continue;
            }
            // The trailing " | " makes the match exact: " - Set Task: Sound | " does not match the
            // line for "Sound Off".
            QVERIFY2(text.contains(u" - Set Task: "_s + kind.first + u" | "_s), qPrintable(u"not set: "_s + kind.first));
            QTRY_VERIFY2_WITH_TIMEOUT(reported(kind.first), qPrintable(u"not performed: "_s + kind.first), 30000);
        }
        QVERIFY(nct::test::readAll(log).contains(" - Simulated: "));
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));

        QTest::qWait(200);   // a transfer that had begun would have connected by now
        // Zero connections means the Download task never reached the server.
        QCOMPARE(requests, 0);
        QCOMPARE(snapshot(home, config), before);
        QVERIFY(!QFile::exists(home + u"/started"_s));
        QVERIFY(!QFile::exists(home + u"/Downloads"_s));
    }
};

QTEST_GUILESS_MAIN(TestSimulateTotal)
#include "tst_simulate_total.moc"
