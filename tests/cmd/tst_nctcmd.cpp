// The nctcmd program itself: the frames it sends to a listening program, the messages it
// prints for the answers, and how it behaves when nothing listens.

#include "core/IdleTaskRequest.h"
#include "core/TaskRequest.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

struct Frame {
    quint32 message = 0;
    quint32 code = 0;
    QByteArray payload;
};

// A stand-in for the running program: records every frame and answers from a script
// (the unlock answer for code 1, the request answer for the other codes).
class FakeProgram : public QObject {
public:
    qint32 unlockAnswer = 1;
    qint32 requestAnswer = 1;
    QList<Frame> frames;

    bool listen(const QString &folder)
    {
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QDir(folder).filePath(u"TfrmNocturo"_s));
    }

private:
    void serve(QLocalSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        while (buffer.size() >= 4) {
            const quint32 length = qFromLittleEndian<quint32>(buffer.constData());
            if (buffer.size() < 4 + qsizetype(length))
                return;
            Frame frame;
            frame.message = qFromLittleEndian<quint32>(buffer.constData() + 4);
            frame.code = qFromLittleEndian<quint32>(buffer.constData() + 8);
            frame.payload = buffer.mid(20, length - 16);
            buffer.remove(0, 4 + length);
            frames << frame;
            QByteArray answer(4, '\0');
            qToLittleEndian<qint32>(frame.code == 1 ? unlockAnswer : requestAnswer, answer.data());
            socket->write(answer);
        }
    }

    QLocalServer m_server;
    QHash<QLocalSocket *, QByteArray> m_buffers;
};

struct Run {
    QStringList lines;
    int exitCode = -1;
};

// Runs `program` with the arguments in `folder`, the machine store in `machineFolder`
// and the socket in `runtimeFolder`, serving events meanwhile.
Run runProgram(const QString &program, const QStringList &arguments, const QString &folder,
               const QString &runtimeFolder, const QString &machineFolder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"NOCTURO_RUNTIME_DIR"_s, runtimeFolder);
    environment.insert(u"NOCTURO_MACHINE_DIR"_s, machineFolder);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run run;
    if (!process.waitForStarted())
        return run;
    QDeadlineTimer deadline(30000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.lines = out.split(u'\n', Qt::SkipEmptyParts);
    run.exitCode = process.exitCode();
    return run;
}

QString nctcmdPath()
{
    return QDir(qEnvironmentVariable("NOCTURO_BIN_DIR")).filePath(u"nctcmd"_s);
}

} // namespace

class TestNctcmd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(nctcmdPath()), "NOCTURO_BIN_DIR must point at the built programs");
    }

    void answers_data()
    {
        QTest::addColumn<qint32>("unlockAnswer");
        QTest::addColumn<qint32>("requestAnswer");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<int>("frameCount");

        QTest::newRow("task id") << 1 << 1234 << QStringList() << 2;
        QTest::newRow("invalid task") << 1 << -3 << QStringList{u"Error - Invalid task."_s} << 2;
        QTest::newRow("locked") << 1 << -8 << QStringList{u"Error - Wrong password."_s} << 2;
        QTest::newRow("in the past") << 1 << -9 << QStringList{u"Error - Set in the past."_s} << 2;
        QTest::newRow("unlock refused") << -2 << 1 << QStringList{u"Error - Wrong password."_s} << 1;
    }

    void answers()
    {
        QFETCH(qint32, unlockAnswer);
        QFETCH(qint32, requestAnswer);
        QTemporaryDir runtime;
        FakeProgram program;
        program.unlockAnswer = unlockAnswer;
        program.requestAnswer = requestAnswer;
        QVERIFY(program.listen(runtime.path()));

        const Run run = runProgram(nctcmdPath(),
                                   {u"--task"_s, u"Turn"_s, u"Off"_s, u"--at"_s, u"12/24/2030"_s,
                                    u"18:30"_s, u"--password"_s, u"pass"_s, u"word"_s},
                                   runtime.path(), runtime.path(), runtime.path());
        QCOMPARE(run.exitCode, 0);
        QTEST(run.lines, "printed");
        QTEST(int(program.frames.size()), "frameCount");

        const Frame &unlock = program.frames[0];
        QCOMPARE(unlock.message, 0u);
        QCOMPARE(unlock.code, 1u);
        QCOMPARE(unlock.payload, QByteArray("pass word", 10));
        if (program.frames.size() < 2)
            return;
        const Frame &task = program.frames[1];
        QCOMPARE(task.message, 0u);
        QCOMPARE(task.code, 0u);
        QCOMPARE(task.payload.size(), 825);
        QCOMPARE(task.payload.back(), '\0');
        const auto request = TTaskRequest::unpack(task.payload.chopped(1));
        QVERIFY(request);
        QCOMPARE(request->name, u"Turn Off"_s);
        QCOMPARE(request->kind, 0);
        QCOMPARE(request->date, 47841.0);   // 24 December 2030
        QVERIFY(qAbs(request->time - 18.5 / 24) < 1e-9);
        QCOMPARE(request->seconds, 1);
        QVERIFY(request->active);
    }

    void idleFrame()
    {
        QTemporaryDir runtime;
        FakeProgram program;
        QVERIFY(program.listen(runtime.path()));
        const Run run = runProgram(nctcmdPath(), {u"--task"_s, u"Beep"_s, u"--idle"_s, u"7"_s},
                                   runtime.path(), runtime.path(), runtime.path());
        QCOMPARE(run.lines, QStringList());
        QCOMPARE(program.frames.size(), 1);
        QCOMPARE(program.frames[0].code, 2u);
        QCOMPARE(program.frames[0].payload.size(), 521);
        const auto request = TIdleTaskRequest::unpack(program.frames[0].payload.chopped(1));
        QVERIFY(request);
        QCOMPARE(request->name, u"Beep"_s);
        QCOMPARE(request->period, 7);
        QVERIFY(request->active);
    }

    // Nothing listens. The copy of nctcmd lies alone in its folder, so only the program
    // named by the machine store or the current folder can be started.
    void nothingListens_data()
    {
        QTest::addColumn<QString>("programPlace");   // "", "store" or "current"
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("printed");

        QTest::newRow("password") << QString() << QStringList{u"--task"_s, u"Beep"_s, u"--password"_s, u"x"_s}
                                  << QStringList{u"Error - Wrong password."_s};
        QTest::newRow("no program") << QString() << QStringList{u"--task"_s, u"Beep"_s}
                                    << QStringList{u"Error - Nocturo not found."_s};
        QTest::newRow("program from the machine store never listens")
            << u"store"_s << QStringList{u"--task"_s, u"Beep"_s}
            << QStringList{u"Error - Nocturo is not running."_s};
        QTest::newRow("program in the current folder never listens")
            << u"current"_s << QStringList{u"--task"_s, u"Beep"_s}
            << QStringList{u"Error - Nocturo is not running."_s};
    }

    void nothingListens()
    {
        QFETCH(QString, programPlace);
        QFETCH(QStringList, arguments);
        QTemporaryDir own, current, runtime, machine, installed;
        const QString copy = QDir(own.path()).filePath(u"nctcmd"_s);
        QVERIFY(QFile::copy(nctcmdPath(), copy));
        const QString marker = QDir(runtime.path()).filePath(u"started"_s);
        QString programFolder;
        if (programPlace == u"store"_s) {
            programFolder = installed.path();
            RegStore store(QDir(machine.path()).filePath(u"HKLM.reg"_s), u"HKEY_LOCAL_MACHINE"_s);
            store.writeString(kMachineSettingsKey, u"Path"_s, programFolder + u'/');
        } else if (programPlace == u"current"_s) {
            programFolder = current.path();
        }
        if (!programFolder.isEmpty()) {
            // A stand-in program that only shows it was started.
            QFile script(QDir(programFolder).filePath(u"nocturo"_s));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }

        const Run run = runProgram(copy, arguments, current.path(), runtime.path(), machine.path());
        QCOMPARE(run.exitCode, 0);
        QTEST(run.lines, "printed");
        QCOMPARE(QFile::exists(marker), !programFolder.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNctcmd)
#include "tst_nctcmd.moc"
