// The real program with its window on an X server (Xvfb): SIGTERM, SIGINT and SIGHUP
// end it in order, with the end-of-session log lines and a change written that was still
// gathered when the signal came.

#include "TestSupport.h"
#include "core/TaskRequest.h"

#include <QDateTime>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QString nocturo()
{
    // The binary sits in the folder that NOCTURO_BIN_DIR names, and initTestCase fails when it is
    // not there.
    return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s;
}

// One request frame of the local socket: a task request "after an interval".
QByteArray taskFrame(const QString &name, const QString &parameter, int seconds)
{
    nct::TTaskRequest r = nct::TTaskRequest::fresh(QDateTime::currentDateTime());
    r.name = name;
    r.parameter = parameter;
    r.kind = 2;
    // Kind 2 with no date and 600 seconds asks for a task ten minutes away, so it does not run
    // before the signal ends the program.
    r.date = -1.0;
    r.seconds = seconds;
    const QByteArray payload = r.pack();
    QByteArray frame(20, '\0');
    // The first four bytes hold the length that follows them, little-endian: the 16 remaining
    // header bytes plus the payload. A 100-byte payload gives 116 and a 120-byte frame, and the
    // rest of the header stays zero.
    qToLittleEndian<quint32>(quint32(16 + payload.size()), frame.data());
    return frame + payload;   // message 0 (a copied record), code 0, argument 0
}

qint32 ask(QLocalSocket &socket, const QByteArray &frame)
{
    socket.write(frame);
    socket.waitForBytesWritten(5000);
    // Each wait for the four-byte reply lasts at most ten seconds. A program that stays silent
    // gives 0, which fails the callers' check for a positive reply.
    while (socket.bytesAvailable() < 4)
        if (!socket.waitForReadyRead(10000))
            return 0;
    return qFromLittleEndian<qint32>(socket.read(4).constData());
}

} // namespace

class TestProgramSignals : public QObject {
    Q_OBJECT

    QProcess m_xvfb;
    // Holds ':' plus the display number that Xvfb prints. It stays empty when Xvfb is not found,
    // and endsInOrder then skips.
    QByteArray m_display;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(nocturo()), "build the nocturo target first");
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty())
            return;
        // With -displayfd 1, Xvfb picks a free display and writes its number as a line on standard
        // output, which is read below.
        m_xvfb.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s});
        QVERIFY(m_xvfb.waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&] { return m_xvfb.canReadLine(); }, 15000));
        m_display = ':' + m_xvfb.readLine().trimmed();
    }

    void cleanupTestCase()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            // Xvfb gets five seconds to end on SIGTERM before it is killed.
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
        }
    }

    void endsInOrder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void endsInOrder()
    {
        QFETCH(int, signalNumber);
        if (m_display.isEmpty())
            NCT_PEER_MISSING(u"Xvfb is not installed"_s);
        nct::test::TempFolder config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, QString::fromLatin1(m_display));
        // With no Wayland display and xcb forced, the program draws on the Xvfb server.
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(nocturo(), {u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(p.waitForStarted());
        // The socket file appearing shows that the program is ready to take requests.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);

        // The second change comes right after the first one's write, so it is only gathered.
        QLocalSocket socket;
        socket.connectToServer(config.file(u"run/TfrmNocturo"_s));
        QVERIFY(socket.waitForConnected(5000));
        QVERIFY(ask(socket, taskFrame(u"Message"_s, u"first"_s, 600)) > 0);
        QVERIFY(ask(socket, taskFrame(u"Message"_s, u"gathered"_s, 600)) > 0);
        ::kill(static_cast<pid_t>(p.processId()), signalNumber);
        // A normal exit with code 0 shows that the signal was handled; a signal left to its
        // default action would give a crash exit.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        const QStringList log = nct::test::readLines(config.file(u"nct.log"_s));
        QVERIFY2(!log.filter(u" - Log Off - Unknown reason"_s).isEmpty(), qPrintable(log.join(u'\n')));
        QVERIFY2(log.last().endsWith(u" - Stop"_s), qPrintable(log.last()));
        // The second task only reaches Nocturo.cfg if pending changes are written while the
        // program ends.
        QVERIFY(nct::test::readAll(config.file(u"Nocturo.cfg"_s)).contains("gathered"));
    }
};

QTEST_GUILESS_MAIN(TestProgramSignals)
#include "tst_program_signals.moc"
