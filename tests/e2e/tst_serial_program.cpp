// The serial link as a device uses it: socat makes a pty pair, the real program runs
// headless and simulated in German with "Bluetooth" on and "ComPort" naming one end, the
// test is the device on the other end.

#include "SocatPair.h"
#include "TestSupport.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Win1252.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int countLines(const QString &log, const QString &part)
{
    return int(nct::test::readLines(log).filter(part).size());
}

// User and system time of a process, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    const QByteArray stat = nct::test::readAll(u"/proc/%1/stat"_s.arg(pid));
    const QList<QByteArray> f = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return f.size() > 12 ? f[11].toLongLong() + f[12].toLongLong() : -1;
}

} // namespace

class TestSerialProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deviceSetsATaskAndGoesAway()
    {
        if (!nct::test::SocatPair::available())
            QFAIL("socat is missing (scripts/install-deps.sh)");
        nct::test::TempFolder root;
        nct::test::SocatPair pair(root.path());
        QVERIFY(pair.start());
        const QString config = root.file(u"config"_s);
        QVERIFY(QDir().mkpath(config));
        nct::RegStore store(config + u"/HKCU.reg"_s, u"HKEY_CURRENT_USER"_s);
        store.writeString(nct::kSettingsKey, u"Bluetooth"_s, u"1"_s);
        store.writeString(nct::kSettingsKey, u"ComPort"_s, pair.a());
        store.writeString(nct::kSettingsKey, u"Language"_s, u"German.lng"_s);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"NOCTURO_SIMULATE"_s})
            env.remove(name);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, root.file(u"run"_s));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s,
                      {u"--headless"_s, u"--simulate"_s, u"--config"_s, config});
        QVERIFY(program.waitForStarted(10000));
        struct End {
            QProcess &p;
            ~End()
            {
                if (p.state() != QProcess::NotRunning)
                    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
                p.waitForFinished(20000);
            }
        } endProgram{program};
        // The request socket comes after the serial link in the start.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.file(u"run/TfrmNocturo"_s)), 20000);
        const QString log = config + u"/nct.log"_s;

        // Standby, named in English, 5 s ahead: set under its German name, answered once.
        QVERIFY(pair.write("sdncmdStandby%%%%%%5000%%%English.lng%%%\r\n"));
        const QByteArray answer = pair.read(1000);
        QCOMPARE(answer, nct::toWin1252(u"sdninfStandby  - Aufgabe \u00fcber die serielle Verbindung gesetzt"_s));
        QCOMPARE(countLines(log, u" - Set Task: Standby | "_s), 1);

        // Bytes that are no message: nothing set, nothing answered.
        QVERIFY(pair.write("sdncmdStandby%%%%%%fünf%%%\r\nsdnc\r\n"));
        QCOMPARE(pair.read(800), QByteArray());
        QCOMPARE(countLines(log, u" - Set Task: "_s), 1);

        // socat ends: the port closes with one line, and the program stays idle.
        const qint64 pid = program.processId();
        pair.stop();
        QTRY_COMPARE_WITH_TIMEOUT(countLines(log, u"is gone"_s), 1, 1000);
        const qint64 before = cpuTicks(pid);
        QTest::qWait(1000);
        const qint64 spent = cpuTicks(pid) - before;
        QVERIFY2(spent < ::sysconf(_SC_CLK_TCK) / 5, qPrintable(u"%1 ticks in 1 s"_s.arg(spent)));
        QCOMPARE(countLines(log, u"is gone"_s), 1);

        ::kill(static_cast<pid_t>(pid), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSerialProgram)
#include "tst_serial_program.moc"
