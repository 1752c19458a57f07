// The nctcmd program itself: the frames it sends to a listening program, the messages it
// prints for the answers, and how it behaves when nothing listens.

#include "TestSupport.h"
#include "core/IdleTaskRequest.h"
#include "core/TaskRequest.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    QString errors;
    int exitCode = -1;
};

// Runs `program` with the arguments in `folder`, the machine store in `machineFolder`
// and the socket in `runtimeFolder`, serving events meanwhile. Whatever it starts is
// simulated, and PATH is `path` when given.
Run runProgram(const QString &program, const QStringList &arguments, const QString &folder,
               const QString &runtimeFolder, const QString &machineFolder, const QString &path = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"NOCTURO_RUNTIME_DIR"_s, runtimeFolder);
    environment.insert(u"NOCTURO_MACHINE_DIR"_s, machineFolder);
    environment.insert(u"NOCTURO_SIMULATE"_s, u"1"_s);
    if (!path.isNull())
        environment.insert(u"PATH"_s, path);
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
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    run.exitCode = process.exitCode();
    return run;
}

bool writeProgram(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
           && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString python()
{
    return QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s, u"/bin"_s});
}

// Ends a process that nctcmd started (ours to reap, as this test is a subreaper).
void endStarted(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A listener that stands where the program's socket should be, optionally giving up
// root for user 65534 before it listens (so that its peer credentials name that user).
// It counts the connections and bytes it gets until the test's own "END" connection.
const char kListener[] = R"(
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
if sys.argv[2] == 'other':
    os.setgroups([])
    os.setresgid(65534, 65534, 65534)
    os.setresuid(65534, 65534, 65534)
s.listen(4)
print('ready', flush=True)
s.settimeout(30)
connections = received = 0
while True:
    c, _ = s.accept()
    c.settimeout(10)
    data = b''
    while True:
        chunk = c.recv(4096)
        if not chunk:
            break
        data += chunk
    if data == b'END':
        break
    connections += 1
    received += len(data)
print('connections=%d bytes=%d' % (connections, received), flush=True)
)";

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
        // What nctcmd starts outlives it and comes to this test, which ends it.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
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

    void help()
    {
        QTemporaryDir runtime;
        const Run run = runProgram(nctcmdPath(), {u"--help"_s}, runtime.path(), runtime.path(), runtime.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.mid(0, 2), QStringList({u"Usage:"_s, u"  --task <task_name> [--param <param_name>] [--at <date_time>] [--in <interval_seconds>] [--daily <time>] [--idle <interval_minutes>] [--target <target_comp>] [--password <password>]"_s}));
        QVERIFY2(run.lines.join(u' ').contains(u"without --simulate"_s), qPrintable(run.lines.join(u'\n')));
    }

    // Nothing listens. Stand-in programs sit in some of the folders: the one named by the
    // machine store ("installed"), the folder of the copy of nctcmd ("own") and the current
    // folder; which one runs, if any?
    void nothingListens_data()
    {
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QString>("storePath");   // "installed" for that folder, else the text itself
        QTest::addColumn<QString>("pathVariable"); // "installed" stands for that folder
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QString>("startedFrom");

        const QStringList beep{u"--task"_s, u"Beep"_s};
        const QStringList notFound{u"Error - Nocturo not found."_s};
        const QStringList notRunning{u"Error - Nocturo is not running."_s};
        QTest::newRow("password") << QStringList{u"own"_s} << QString() << QString()
                                  << QStringList{u"--task"_s, u"Beep"_s, u"--password"_s, u"x"_s}
                                  << QStringList{u"Error - Wrong password."_s} << QString();
        QTest::newRow("no program") << QStringList() << QString() << QString() << beep << notFound << QString();
        QTest::newRow("machine store") << QStringList{u"installed"_s} << u"installed"_s << QString() << beep
                                       << notRunning << u"installed"_s;
        QTest::newRow("beside nctcmd") << QStringList{u"own"_s} << QString() << QString() << beep << notRunning
                                       << u"own"_s;
        QTest::newRow("on PATH") << QStringList{u"installed"_s} << QString() << u"/nowhere:installed"_s << beep
                                 << notRunning << u"installed"_s;
        QTest::newRow("machine store before nctcmd's folder")
            << QStringList{u"installed"_s, u"own"_s} << u"installed"_s << QString() << beep << notRunning
            << u"installed"_s;
        QTest::newRow("nctcmd's folder before PATH") << QStringList{u"installed"_s, u"own"_s} << QString()
                                                     << u"installed"_s << beep << notRunning << u"own"_s;
        QTest::newRow("planted in the current folder")
            << QStringList{u"current"_s} << QString() << QString() << beep << notFound << QString();
        QTest::newRow("current folder through a relative Path")
            << QStringList{u"current"_s} << u"."_s << QString() << beep << notFound << QString();
        QTest::newRow("current folder through PATH entries") << QStringList{u"current"_s} << QString()
                                                             << u".::bin"_s << beep << notFound << QString();
    }

    void nothingListens()
    {
        QFETCH(QStringList, places);
        QFETCH(QString, storePath);
        QFETCH(QString, pathVariable);
        QFETCH(QStringList, arguments);
        QTemporaryDir own, current, runtime, machine, installed, empty;
        const QHash<QString, QString> folders{
            {u"own"_s, own.path()}, {u"current"_s, current.path()}, {u"installed"_s, installed.path()}};
        const QString copy = QDir(own.path()).filePath(u"nctcmd"_s);
        QVERIFY(QFile::copy(nctcmdPath(), copy));
        const QString marker = QDir(runtime.path()).filePath(u"started"_s);
        if (!storePath.isEmpty()) {
            RegStore store(QDir(machine.path()).filePath(u"HKLM.reg"_s), u"HKEY_LOCAL_MACHINE"_s);
            store.writeString(kMachineSettingsKey, u"Path"_s,
                              storePath == u"installed"_s ? installed.path() + u'/' : storePath);
        }
        // Stand-ins that only note where they were started from (shell built-ins only, so
        // that any PATH will do).
        for (const QString &place : std::as_const(places))
            QVERIFY(writeProgram(QDir(folders[place]).filePath(u"nocturo"_s),
                                 "#!/bin/sh\necho " + place.toLatin1() + " >> '" + QFile::encodeName(marker) + "'\n"));
        // Without a PATH of the row's own, one where no program can be found.
        const QString path = pathVariable.isEmpty() ? empty.path()
                                                    : QString(pathVariable).replace(u"installed"_s, installed.path());

        const Run run = runProgram(copy, arguments, current.path(), runtime.path(), machine.path(), path);
        QCOMPARE(run.exitCode, 0);
        QTEST(run.lines, "printed");
        // nctcmd waited for the started program to listen: the stand-in has run by now.
        QTEST(QString::fromLatin1(test::readAll(marker)).trimmed(), "startedFrom");
    }

    // A started program holds nothing of nctcmd: `x=$(nctcmd …)` ends with nctcmd, and a
    // terminal that closes does not end the program.
    void startedProgramIsDetached()
    {
        const QString interpreter = python();
        QVERIFY2(!interpreter.isEmpty(), "/usr/bin/python3 is needed");
        QTemporaryDir own, runtime;
        const QString copy = QDir(own.path()).filePath(u"nctcmd"_s);
        QVERIFY(QFile::copy(nctcmdPath(), copy));
        const QString marker = QDir(runtime.path()).filePath(u"started"_s);
        QVERIFY(writeProgram(QDir(own.path()).filePath(u"nocturo"_s), "#!" + QFile::encodeName(interpreter) + R"(
import os, time
fds = ' '.join(os.readlink('/proc/self/fd/%d' % n) for n in range(3))
with open(')" + QFile::encodeName(marker) + R"(.new', 'w') as f:
    f.write('%s %s %d' % (fds, os.getsid(0) == os.getpid(), os.getpid()))
os.rename(')" + QFile::encodeName(marker) + R"(.new', ')" + QFile::encodeName(marker) + R"(')
time.sleep(60)
)"));

        // The shell waits for the end of the output pipe, not for nctcmd alone.
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"NOCTURO_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"NOCTURO_MACHINE_DIR"_s, runtime.path());
        environment.insert(u"NOCTURO_SIMULATE"_s, u"1"_s);
        shell.setProcessEnvironment(environment);
        shell.start(u"/bin/sh"_s, {u"-c"_s, uR"(x=$("$0" --task Beep --in 600); printf '%s' "$x")"_s, copy});
        QVERIFY(shell.waitForStarted());
        const bool ended = shell.waitForFinished(30000);
        const QStringList started = QString::fromLatin1(test::readAll(marker)).split(u' ');
        if (started.size() == 5)
            endStarted(pid_t(started[4].toInt()));
        QVERIFY2(ended, "the started program kept nctcmd's output open");
        QCOMPARE(shell.readAllStandardOutput(), QByteArray("Error - Nocturo is not running."));
        QCOMPARE(started.mid(0, 4), QStringList({u"/dev/null"_s, u"/dev/null"_s, u"/dev/null"_s, u"True"_s}));
    }

    // Before anything is sent, the password above all: the socket's folder must be this
    // user's alone and the program at the other end must run as this user.
    void untrustedSocketGetsNothing_data()
    {
        QTest::addColumn<bool>("otherFolder");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("otherPeer");
        QTest::addColumn<int>("connections");
        QTest::addColumn<QString>("reason");

        QTest::newRow("folder open to others") << false << 0755u << false << 0 << u" has mode 0755"_s;
        QTest::newRow("folder open to the group") << false << 0770u << false << 0 << u" has mode 0770"_s;
        QTest::newRow("folder of another user") << true << 0700u << true << 0 << u" belongs to user id 65534"_s;
        QTest::newRow("program of another user") << false << 0700u << true << 1
                                                 << u"the program at the other end runs as user id 65534"_s;
    }

    void untrustedSocketGetsNothing()
    {
        QFETCH(bool, otherFolder);
        QFETCH(uint, mode);
        QFETCH(bool, otherPeer);
        QFETCH(int, connections);
        QFETCH(QString, reason);
        if ((otherFolder || otherPeer) && ::getuid() != 0)
            QSKIP("needs root to act as another user");
        const QString interpreter = python();
        QVERIFY2(!interpreter.isEmpty(), "/usr/bin/python3 is needed");

        QTemporaryDir base;
        const QString folder = base.filePath(u"run"_s);
        const QByteArray folderPath = QFile::encodeName(folder);
        QCOMPARE(::mkdir(folderPath.constData(), 0700), 0);
        const QString socket = folder + u"/TfrmNocturo"_s;
        QProcess listener;
        listener.start(interpreter, {u"-c"_s, QString::fromLatin1(kListener), socket,
                                     otherPeer ? u"other"_s : u"us"_s});
        QVERIFY(listener.waitForReadyRead(10000));
        QCOMPARE(listener.readLine().trimmed(), QByteArray("ready"));
        if (otherFolder)
            QCOMPARE(::chown(folderPath.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(folderPath.constData(), mode), 0);

        const Run run = runProgram(nctcmdPath(), {u"--task"_s, u"Beep"_s, u"--password"_s, u"secret"_s},
                                   base.path(), folder, base.path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines, QStringList());
        QVERIFY2(run.errors.startsWith(u"Error - Refused to talk to Nocturo: "_s) && run.errors.contains(reason)
                     && run.errors.endsWith(u"; nothing was sent.\n"_s),
                 qPrintable(run.errors));

        QLocalSocket end;
        end.connectToServer(socket);
        QVERIFY(end.waitForConnected(5000));
        end.write("END");
        QVERIFY(end.waitForBytesWritten(5000));
        end.disconnectFromServer();
        QVERIFY(listener.waitForFinished(10000));
        QCOMPARE(listener.readAll().trimmed(),
                 QByteArray("connections=") + QByteArray::number(connections) + " bytes=0");
    }
};

QTEST_GUILESS_MAIN(TestNctcmd)
#include "tst_nctcmd.moc"
