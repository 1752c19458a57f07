// Requests of local programs through the socket of a running engine: framing, limits,
// the peer's user id, and the answer of every request.

#include "EngineFixture.h"
#include "RequestFrame.h"
#include "control/RequestServer.h"
#include "control/CustomTasks.h"
#include "core/CustomTaskRequest.h"
#include "core/TaskListFile.h"
#include "core/TaskRecord.h"
#include "core/IdleTaskRequest.h"
#include "core/TaskRequest.h"
#include "core/TaskTimer.h"
#include "settings/PasswordLock.h"
#include "triggers/IdleTable.h"
#include "util/FixedFormat.h"
#include "util/Win1252.h"

#include <QDir>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <cerrno>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Message kinds of the frame header. Copy data carries a payload chosen by the code, task control
// acts on the id in the argument, and restore makes the engine emit restoreRequested.
constexpr quint32 kCopyData = 0, kTaskControl = 1, kRestore = 2;
// answer() returns this when no 4-byte answer arrived; no row expects it as a real answer.
constexpr int kNoAnswer = std::numeric_limits<int>::min();

// Builds the 20-byte header by hand, so tests can send lengths that a well-formed frame never has.
// The layout is little-endian: length at 0, message at 4, code at 8, and a 64-bit argument at 12.
// The length counts the bytes after its own field, so a frame without a payload has length 16.
QByteArray header(quint32 length, quint32 message, quint32 code, qint64 argument)
{
    QByteArray bytes(20, '\0');
    qToLittleEndian<quint32>(length, bytes.data());
    qToLittleEndian<quint32>(message, bytes.data() + 4);
    qToLittleEndian<quint32>(code, bytes.data() + 8);
    qToLittleEndian<qint64>(argument, bytes.data() + 12);
    return bytes;
}

QByteArray frame(quint32 message, quint32 code, qint64 argument = 0, const QByteArray &payload = {})
{
    return test::requestFrame(message, code, argument, payload);
}

// A request for "Turn Off" in 15 minutes, changed by `change`.
QByteArray record(const std::function<void(TTaskRequest &)> &change = {})
{
    // A fixed creation time keeps the record's bytes the same in every run; kind 2 with 15 minutes
    // is the base that each change edits.
    TTaskRequest r = TTaskRequest::fresh(QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
    r.name = u"Turn Off"_s;
    r.kind = 2;
    r.minutes = 15;
    if (change)
        change(r);
    return r.pack();
}

// The unlock and remove-custom-task payloads take this form: the text as Windows-1252 bytes, ended
// by one zero byte.
QByteArray zeroTerminated(const QString &text)
{
    return toWin1252(text) + '\0';
}

QByteArray customTask(const QString &name)
{
    return TCustomTaskRequest{name, u"libmine.so"_s, u"run"_s}.pack();
}

struct Client {
    QLocalSocket socket;

    // Waits up to 5 s for the connection to be made; the event loop keeps running meanwhile, so
    // the server in this process can accept it.
    bool connectTo(const QString &path)
    {
        socket.connectToServer(path);
        return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // The next answer, or kNoAnswer when the connection ended or nothing came in time.
    int answer(int timeoutMs = 5000)
    {
        (void)QTest::qWaitFor([&] { return socket.bytesAvailable() >= 4 || socket.state() == QLocalSocket::UnconnectedState; },
                        timeoutMs);
        // Fewer than 4 bytes after the wait means the connection closed or the time ran out.
        // Reading exactly 4 bytes leaves any later answers for the next call, in order.
        if (socket.bytesAvailable() < 4)
            return kNoAnswer;
        return qFromLittleEndian<qint32>(socket.read(4).constData());
    }
    bool closedByServer() { return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000); }
};

// An engine whose socket folder is a fresh temporary one.
struct ServerFixture {
    // "run" inside the temporary folder does not exist yet, so by default the engine creates the
    // socket folder itself; some tests create it first with makePrivateFolder.
    test::TempFolder runtime;
    QString folder = runtime.file(u"run"_s);
    test::EngineFixture f;

    explicit ServerFixture(bool start = true)
    {
        // Must be set before start, because the engine chooses its socket folder when it starts.
        // Passing false lets a test prepare settings, fakes or the folder first.
        qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(folder));
        if (start)
            f.start();
    }
    QString socketPath() const { return folder + u"/TfrmNocturo"_s; }
    // One connection per request: connect, send, read one answer. The client closes when it goes
    // out of scope, and any failure to connect gives kNoAnswer.
    int ask(const QByteArray &bytes)
    {
        Client c;
        if (!c.connectTo(socketPath()))
            return kNoAnswer;
        c.send(bytes);
        return c.answer();
    }
    // Sends a complete add-task frame built from record(); the answer is the new task's id, or a
    // refusal code of 0 or less.
    int addTask(const std::function<void(TTaskRequest &)> &change = {}) { return ask(frame(kCopyData, 0, 0, record(change))); }
    bool logged(const QString &fragment) const
    {
        for (const QString &line : f.logLines())
            if (line.contains(fragment))
                return true;
        return false;
    }
};

// mkdir fails when the path already exists, so success means a new folder made with mode 0700.
bool makePrivateFolder(const QString &path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

// A connection as a script makes it: a bare descriptor, -1 when the socket cannot be made.
// A full listen queue is waited out while the server's events run.
int rawConnection(const QString &path)
{
    // Non-blocking, because the server runs on this same thread: a blocking connect on a full
    // listen queue would wait for an accept that can never happen.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The zeroed struct supplies the terminating zero, as long as the path is shorter than
    // sun_path.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // Up to 5000 tries 1 ms apart. qWait runs the server's events so that it can accept
    // connections and empty the queue; any error other than EAGAIN gives up at once.
    for (int tries = 0; tries < 5000; ++tries) {
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return fd;
        if (errno != EAGAIN)
            break;
        QTest::qWait(1);
    }
    ::close(fd);
    return -1;
}

// True while the other end keeps the connection open.
bool stillOpen(int fd)
{
    char byte;
    // MSG_PEEK with MSG_DONTWAIT consumes nothing. Only "nothing to read yet" (EAGAIN) counts as
    // open; an end of stream returns 0 and counts as closed.
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN;
}

// Saves the descriptor limit when constructed and restores it when destroyed, so neither the
// test's lowering nor the server's raising outlives the test.
struct DescriptorLimit {
    rlimit saved{};
    DescriptorLimit() { ::getrlimit(RLIMIT_NOFILE, &saved); }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    static rlimit now()
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        return limit;
    }
    // Changes the soft limit only and keeps the hard one; the call fails if soft is above the hard
    // limit.
    static bool setSoft(rlim_t soft)
    {
        rlimit limit = now();
        limit.rlim_cur = soft;
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
};

uint modeOf(const QString &path)
{
    struct stat info {};
    // Only the permission bits are kept (07777 masks off the file type). lstat reports a symbolic
    // link itself, not its target. 0xFFFF for a missing path matches no mode.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0xFFFF;
}

} // namespace

class TestRequestServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("logged");   // a fragment of a log line the request leaves

        // With password true, an AddTask lock is set before the request is sent.
        const auto row = [](const char *name, const QByteArray &request, int expected, const QString &logged = {},
                            bool password = false) {
            QTest::newRow(name) << request << password << expected << logged;
        };
        // A record one byte short gets 0, and the answers check then proves that no task was
        // added.
        row("add task: record one byte short", frame(kCopyData, 0, 0, record().chopped(1)), 0);
        row("add task: time setting 11", frame(kCopyData, 0, 0, record([](TTaskRequest &r) { r.kind = 11; })), -2);
        row("add task: unknown name", frame(kCopyData, 0, 0, record([](TTaskRequest &r) { r.name = u"Fly Away"_s; })), -3);
        // A weekly task whose week-day field is 0 or negative answers 0 and leaves this log line.
        row("add task: weekly, week-day field 0",
            frame(kCopyData, 0, 0, record([](TTaskRequest &r) { r.kind = 8; r.weekDay = 0; })), 0,
            u"LocalRequest Invalid floating point operation"_s);
        row("add task: weekly, week-day field negative",
            frame(kCopyData, 0, 0, record([](TTaskRequest &r) { r.kind = 8; r.weekDay = -4; })), 0,
            u"LocalRequest Invalid floating point operation"_s);
        // The weekly week-day field holds day bits 0 to 6; 128 sets bit 7 only and is refused with
        // its own code, -13.
        row("add task: weekly, bit 7 is no week day",
            frame(kCopyData, 0, 0, record([](TTaskRequest &r) { r.kind = 8; r.weekDay = 128; })), -13);
        row("add task: locked against adding", frame(kCopyData, 0, 0, record()), -8, {}, true);
        row("unlock: no password set", frame(kCopyData, 1, 0, zeroTerminated(u"secret"_s)), -3);
        row("unlock: no password set, empty string", frame(kCopyData, 1, 0, QByteArray(1, '\0')), -3);
        // A payload of 65536 - 16 bytes makes the length field 65536, the largest that is served;
        // 65537 is closed unanswered in badFramesAreClosedUnanswered.
        row("unlock: no password set, largest frame", frame(kCopyData, 1, 0, QByteArray(65536 - 16, 'a')), -3);
        row("idle-time task: record one byte short", frame(kCopyData, 2, 0, QByteArray(519, '\0')), 0);
        row("add custom task: record one byte short", frame(kCopyData, 3, 0, customTask(u"Mine"_s).chopped(1)), 0);
        row("add custom task: built-in kind name", frame(kCopyData, 3, 0, customTask(u"turn off"_s)), -2);
        row("remove custom task: none stored", frame(kCopyData, 4, 0, zeroTerminated(u"Mine"_s)), -2);
        row("copy data: unknown code", frame(kCopyData, 5, 0, record()), 0);
        row("remove: unknown id", frame(kTaskControl, 0, 42), 0);
        // An id that does not fit an int gets 0, like an unknown one.
        row("remove: id beyond int", frame(kTaskControl, 0, (qint64(1) << 32) + 1), 0);
        row("deactivate: unknown id", frame(kTaskControl, 1, 42), 0);
        row("activate: id 0", frame(kTaskControl, 2, 0), 0);
        row("activate: negative id", frame(kTaskControl, 2, -1), 0);
        row("lock: no password set", frame(kTaskControl, 3), -3);
        // Lock answers 1 when a password exists and -3 when none is set.
        row("lock: password set", frame(kTaskControl, 3), 1, {}, true);
        row("task control: unknown code", frame(kTaskControl, 4, 1), 0);
        row("unknown message", frame(3, 0), 0);
        row("restore", frame(kRestore, 0), 1);
    }

    // An idle-time request changes one entry of the idle table and writes "Power.ini".
    void idleTasks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("active");
        // The setup column picks what is prepared before start (codes 1 and 3) or right after it
        // (code 2).
        QTest::addColumn<int>("setup");   // 0 plain, 1 not administrator, 2 locked, 3 no download folder
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("storedActive");
        QTest::newRow("English name, other letter case") << u"turn off"_s << 10 << true << 0 << 1 << true;
        // Active with period 0 still answers 1, but the entry is stored as inactive.
        QTest::newRow("active with period 0 is stored off") << u"Beep"_s << 0 << true << 0 << 1 << false;
        QTest::newRow("no such entry") << u"Fly Away"_s << 10 << true << 0 << 0 << false;
        QTest::newRow("not an administrator") << u"Beep"_s << 10 << true << 1 << -12 << false;
        QTest::newRow("locked against the idle manager") << u"Beep"_s << 10 << true << 2 << -8 << false;
        QTest::newRow("download without its folder") << u"Download"_s << 10 << true << 3 << -7 << false;
    }
    void idleTasks()
    {
        QFETCH(QString, name);
        QFETCH(int, period);
        QFETCH(bool, active);
        QFETCH(int, setup);
        QFETCH(int, expected);
        QFETCH(bool, storedActive);
        // Started later, so the administrator fake and the DownloadDir setting are in place when
        // the engine reads them.
        ServerFixture s(false);
        if (setup == 1)
            s.f.sim.fakes().administrator = false;
        if (setup == 3)
            s.f.setSetting(u"DownloadDir"_s, s.f.root.file(u"missing/"_s));
        s.f.start();
        if (setup == 2)
            QVERIFY(s.f.engine->passwordLock().setPassword(u"pw"_s, PasswordLock::StartUpManager,
                                                            PasswordLock::Strength::FastForTests));
        TIdleTaskRequest idle;
        idle.name = name;
        idle.parameter = u"p"_s;
        idle.period = period;
        idle.active = active;
        // The record is followed by one extra zero byte, and the request is still accepted.
        QCOMPARE(s.ask(frame(kCopyData, 2, 0, idle.pack() + '\0')), expected);
        const auto &entries = s.f.app->idleTable()->entries();
        if (expected == 1) {
            // The table is searched by the stored spelling, so the lower-case row looks up "Turn
            // Off".
            const TIdleTaskEntry &e = entries[size_t(s.f.app->idleTable()->indexOfName(
                name == u"turn off"_s ? u"Turn Off"_s : name))];
            // Using e.name compares only parameter, period and the active flag; the name keeps the
            // table's spelling.
            QCOMPARE(e, (TIdleTaskEntry{e.name, u"p"_s, period, storedActive}));
            QVERIFY(test::readAll(s.f.configFile(u"Power.ini"_s)).contains("Param=p"));
        } else {
            // After a refusal no entry has a period and Power.ini was never written.
            for (const TIdleTaskEntry &e : entries)
                QCOMPARE(e.period, 0);
            QVERIFY(!QFile::exists(s.f.configFile(u"Power.ini"_s)));
        }
    }

    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, password);
        QFETCH(int, expected);
        QFETCH(QString, logged);

        ServerFixture s;
        QVERIFY(s.f.app->requestServer());
        if (password)
            QVERIFY(s.f.engine->passwordLock().setPassword(u"pw"_s, PasswordLock::AddTask,
                                                            PasswordLock::Strength::FastForTests));
        QCOMPARE(s.ask(request), expected);
        if (!logged.isEmpty())
            QVERIFY2(s.logged(logged), qPrintable(s.f.logLines().join(u'\n')));
        // Every row that expects at most 1 either is refused or adds nothing, so the task list
        // must stay empty.
        if (expected <= 1)
            QCOMPARE(s.f.engine->tasks().count(), 0);
    }

    // Custom tasks through the socket: added once, refused a second time, removed once.
    void customTasks()
    {
        ServerFixture s;
        // The trailing zero after the record is accepted; the second add, in other letter case, is
        // refused with -4.
        QCOMPARE(s.ask(frame(kCopyData, 3, 0, customTask(u"Mine"_s) + '\0')), 1);
        QCOMPARE(s.ask(frame(kCopyData, 3, 0, customTask(u"MINE"_s))), -4);
        Engine &e = *s.f.engine;
        // A separate CustomTasks on the engine's own configuration folder reads what the server
        // stored, so the request ends up in the file.
        CustomTasks tasks(e.folders().config, e.taskNames(), e.log(), e.platform());
        QCOMPARE(tasks.ReadCustomTask(u"Mine"_s), (TCustomTaskRequest{u"Mine"_s, u"libmine.so"_s, u"run"_s}));
        // Removal through the socket also ignores letter case; a second removal finds nothing and
        // answers -2.
        QCOMPARE(s.ask(frame(kCopyData, 4, 0, zeroTerminated(u"mine"_s))), 1);
        QVERIFY(tasks.CustomTaskNames().isEmpty());
        QCOMPARE(s.ask(frame(kCopyData, 4, 0, zeroTerminated(u"Mine"_s))), -2);
    }

    void removeByIdRemovesExactlyThatTask()
    {
        ServerFixture s;
        const int first = s.addTask([](TTaskRequest &r) { r.name = u"Message"_s; r.parameter = u"hello"_s; });
        const int second = s.addTask([](TTaskRequest &r) { r.minutes = 20; });
        QVERIFY(first > 0 && second > 0 && first != second);
        TaskList &list = s.f.engine->tasks();
        // A copy taken before removal, because the log line quotes the task's date and time texts.
        const Task task = list.at(list.indexOfId(first));

        QCOMPARE(s.ask(frame(kTaskControl, 0, first)), 1);
        QCOMPARE(list.indexOfId(first), -1);
        QVERIFY(list.indexOfId(second) >= 0);
        QVERIFY(!list.timerOf(first));
        QVERIFY(s.logged(u"Remove Task: Message | hello | "_s + task.dateText + u" | "_s + task.timeText));
        // Nocturo.cfg then holds only the second task, so the removal reached the disk.
        const QList<TaskRecord> stored =
            unpackTaskRecords(test::readAll(s.f.configFile(u"Nocturo.cfg"_s))).records;
        QCOMPARE(stored.size(), 1);

        // Removing the same id again answers 0 and leaves the other task in place.
        QCOMPARE(s.ask(frame(kTaskControl, 0, first)), 0);
        QCOMPARE(list.count(), 1);
    }

    void weekDayField_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("weekDay");   // kind 8: the day the task is shown for
        QTest::addColumn<int>("tag");       // kinds 5-7: the week-day mask kept

        // For kind 8 the field is a bit mask with bit 0 for Monday. Bit 2 (4) gives day 3,
        // Wednesday, and bit 6 (64) gives day 7, Sunday. For kinds 5 to 7 the field is kept as the
        // tag, even when mask says every day.
        QTest::newRow("weekly, bit 2: Wednesday") << 8 << 4 << 3 << 0;
        QTest::newRow("weekly, bit 0: Monday") << 8 << 1 << 1 << 0;
        QTest::newRow("weekly, bit 6: Sunday") << 8 << 64 << 7 << 0;
        QTest::newRow("every day, Mondays only") << 5 << 1 << 0 << 1;
        QTest::newRow("working days, field wins over mask") << 6 << 3 << 0 << 3;
        QTest::newRow("weekend, Sunday") << 7 << 64 << 0 << 64;
    }

    void weekDayField()
    {
        QFETCH(int, kind);
        QFETCH(int, field);
        QFETCH(int, weekDay);
        QFETCH(int, tag);

        ServerFixture s;
        // The mask field says every day: only the week-day field may decide.
        const int id = s.addTask([&](TTaskRequest &r) { r.kind = kind; r.weekDay = field; r.mask = 127; });
        QVERIFY2(id > 0, qPrintable(QString::number(id)));
        const TaskList &list = s.f.engine->tasks();
        const Task &task = list.at(list.indexOfId(id));
        if (kind == 8)
            QCOMPARE(task.dateText, list.labels().weekDayName(weekDay));
        else
            QCOMPARE(task.tag, quint32(tag));
    }

    void activeFlagAndTimerFollowAtOnce()
    {
        ServerFixture s;
        const int id = s.addTask();
        QVERIFY(id > 0);
        TaskList &list = s.f.engine->tasks();
        const QByteArray file = test::readAll(s.f.configFile(u"Nocturo.cfg"_s));

        // Code 1 deactivates and code 2 activates. The timer switches to or from its inactive name
        // in the same step, and after the pair Nocturo.cfg holds the same bytes as before.
        QCOMPARE(s.ask(frame(kTaskControl, 1, id)), 1);
        QVERIFY(!list.at(list.indexOfId(id)).active);
        QVERIFY(list.timerOf(id)->isInactiveName());
        QCOMPARE(s.ask(frame(kTaskControl, 2, id)), 1);
        QVERIFY(list.at(list.indexOfId(id)).active);
        QVERIFY(!list.timerOf(id)->isInactiveName());
        QCOMPARE(test::readAll(s.f.configFile(u"Nocturo.cfg"_s)), file);
    }

    void unlockAndLock()
    {
        ServerFixture s;
        PasswordLock &lock = s.f.engine->passwordLock();
        // A non-ASCII password tests both letter case and the byte encoding the server decodes
        // with.
        const QString password = u"Grüße"_s;
        QVERIFY(lock.setPassword(password, PasswordLock::AddTask, PasswordLock::Strength::FastForTests));
        QVERIFY(lock.isLocked());

        QCOMPARE(s.ask(frame(kCopyData, 1, 0, zeroTerminated(u"grüße"_s))), -2);   // letter case counts
        QCOMPARE(s.ask(frame(kCopyData, 1, 0, password.toUtf8() + '\0')), -2);    // the bytes are Windows-1252
        QCOMPARE(s.ask(frame(kCopyData, 1, 0, QByteArray(1, '\0'))), -2);
        QVERIFY(lock.isLocked());
        // Bytes after the terminating zero are ignored: "junk" does not spoil the right password.
        QCOMPARE(s.ask(frame(kCopyData, 1, 0, zeroTerminated(password) + "junk")), 1);
        QVERIFY(!lock.isLocked());
        QVERIFY(s.addTask() > 0);

        // Lock (task control code 3) locks again, and the next add is refused with -8.
        QCOMPARE(s.ask(frame(kTaskControl, 3)), 1);
        QVERIFY(lock.isLocked());
        QCOMPARE(s.addTask(), -8);
    }

    void severalRequestsOnOneConnectionAndPartialWrites()
    {
        ServerFixture s;
        // Counts restore signals, to show that the restore frame in the batch was acted on once.
        QSignalSpy restores(s.f.engine, &Engine::restoreRequested);
        Client c;
        QVERIFY(c.connectTo(s.socketPath()));

        const QByteArray add = frame(kCopyData, 0, 0, record());
        // The frame arrives in three writes: 2 bytes, then 300, then the rest. No answer may come
        // before the last part arrives.
        c.send(add.left(2));          // not even the length yet
        QTest::qWait(50);
        c.send(add.mid(2, 300));
        QTest::qWait(50);
        QCOMPARE(c.socket.bytesAvailable(), 0);
        c.send(add.mid(302));
        const int id = c.answer();
        QVERIFY(id > 0);

        // Three frames in one write: three answers in order.
        c.send(frame(kRestore, 0) + frame(kTaskControl, 1, id) + frame(kTaskControl, 3));
        QCOMPARE(c.answer(), 1);
        QCOMPARE(c.answer(), 1);
        QCOMPARE(c.answer(), -3);
        QCOMPARE(restores.count(), 1);
        QVERIFY(!s.f.engine->tasks().at(0).active);
    }

    void badFramesAreClosedUnanswered_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("serverCloses");

        // A length below 16 cannot hold a header, so the server closes once it has read the length
        // field. 15 with 19 bytes and 0 with only the 4 length bytes are both closed.
        QTest::newRow("length 15") << header(15, kCopyData, 0, 0).left(19) << true;
        QTest::newRow("length 0") << header(0, kRestore, 0, 0).left(4) << true;
        QTest::newRow("length 65537") << header(65537, kCopyData, 1, 0) << true;
        QTest::newRow("length 4 GiB") << header(0xFFFFFFFFu, kCopyData, 1, 0) << true;
        // A length in range with data cut short is not closed by the server: it waits, no answer
        // comes within 200 ms, and the client hangs up.
        QTest::newRow("sender ends inside the frame") << frame(kCopyData, 0, 0, record()).chopped(3) << false;
        QTest::newRow("sender ends inside the length") << QByteArray("\x14\0", 2) << false;
    }

    void badFramesAreClosedUnanswered()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, serverCloses);

        ServerFixture s;
        {
            Client c;
            QVERIFY(c.connectTo(s.socketPath()));
            c.send(bytes);
            if (serverCloses) {
                QVERIFY(c.closedByServer());
            } else {
                QCOMPARE(c.answer(200), kNoAnswer);
                c.socket.disconnectFromServer();
            }
            QCOMPARE(c.socket.bytesAvailable(), 0);
        }
        // Gives the server time to handle the hang-up before checking that no task was added and
        // that a new connection is still served.
        QTest::qWait(20);
        QCOMPARE(s.f.engine->tasks().count(), 0);
        QVERIFY(s.addTask() > 0);   // the next connection is served
    }

    // Idle connections and half frames from one script: the server keeps a bounded
    // number open, closing the oldest idle ones, so a fresh client is served at once and
    // no descriptor runs out; one log line for the whole burst.
    void floodOfIdleConnectionsAndHalfFrames()
    {
        DescriptorLimit restore;
        if (restore.saved.rlim_max < 4096)
            QFAIL("the hard descriptor limit is below 4096: this test opens 2300 connections");
        // A session's usual soft limit: the server raises it, else this test's own sockets run out.
        QVERIFY(DescriptorLimit::setSoft(1024));
        ServerFixture s;
        // Starting the server raised the soft limit to the hard limit.
        QCOMPARE(DescriptorLimit::now().rlim_cur, restore.saved.rlim_max);

        std::vector<int> fds;
        // Closes every raw descriptor even when a check fails midway.
        const auto closeAll = qScopeGuard([&] {
            for (int fd : fds)
                ::close(fd);
        });
        const QByteArray half = frame(kCopyData, 0, 0, record()).left(300);
        // 2300 connections: the first 2000 stay idle, the last 300 each send the first 300 bytes
        // of an add frame and stop there.
        for (int i = 0; i < 2300; ++i) {
            const int fd = rawConnection(s.socketPath());
            QVERIFY2(fd >= 0, qPrintable(u"connection %1: %2"_s.arg(i).arg(QString::fromLocal8Bit(std::strerror(errno)))));
            fds.push_back(fd);
            if (i >= 2000)
                QCOMPARE(::send(fd, half.constData(), size_t(half.size()), MSG_NOSIGNAL), ssize_t(half.size()));
        }

        // Waited for in an event loop of its own, as the program runs: the test's usual
        // wait sleeps between rounds of events, and the server accepts one per round.
        QElapsedTimer answered;
        answered.start();
        QLocalSocket fresh;
        // Quits on the first readyRead, or after 10 s if no answer comes.
        QEventLoop loop;
        QObject::connect(&fresh, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        fresh.connectToServer(s.socketPath());
        fresh.write(frame(kRestore, 0));
        loop.exec();
        // Exactly one 4-byte answer: restore's 1.
        QCOMPARE(fresh.bytesAvailable(), 4);
        QCOMPARE(qFromLittleEndian<qint32>(fresh.read(4).constData()), 1);
        const qint64 ms = answered.elapsed();
        qInfo("a fresh request after 2000 idle connections and 300 half frames: answered in %lld ms", ms);
        // Far below the 5 s time-out: room was made, not waited for.
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        QVERIFY(QFile::exists(s.socketPath()));
        const auto openCount = [&] { return std::count_if(fds.begin(), fds.end(), stillOpen); };
        // Within 2 s the raw connections still open must be no more than the server's limit. The
        // overflow leaves one log line for the whole burst, not one per connection.
        QTRY_VERIFY2_WITH_TIMEOUT(openCount() <= RequestServer::kMaxConnections, qPrintable(QString::number(openCount())), 2000);
        QCOMPARE(s.f.logLines().filter(u"RequestServer More than 64 connections"_s).size(), 1);
        // Id 1: the flood added no task, and the first real add gets the first id.
        QCOMPARE(s.addTask(), 1);
    }

    // A connection must complete a frame within 5 s of being opened or answered; one that
    // never sends a byte too.
    void connectionsWithoutAFrameAreClosedAfterTheirTimeOut()
    {
        ServerFixture s;
        // half sends 500 bytes of a frame, quiet sends one full request and then nothing, steady
        // sends one each second, and silent never sends.
        Client half, quiet, steady, silent;
        QVERIFY(half.connectTo(s.socketPath()) && quiet.connectTo(s.socketPath()) && steady.connectTo(s.socketPath())
                && silent.connectTo(s.socketPath()));
        QElapsedTimer clock;
        clock.start();
        qint64 halfClosed = -1, quietClosed = -1, silentClosed = -1;
        QObject::connect(&half.socket, &QLocalSocket::disconnected, [&] { halfClosed = clock.elapsed(); });
        QObject::connect(&quiet.socket, &QLocalSocket::disconnected, [&] { quietClosed = clock.elapsed(); });
        QObject::connect(&silent.socket, &QLocalSocket::disconnected, [&] { silentClosed = clock.elapsed(); });
        half.send(frame(kCopyData, 0, 0, record()).left(500));
        quiet.send(frame(kRestore, 0));
        QCOMPARE(quiet.answer(), 1);
        // One request a second keeps a connection open as long as it likes.
        while (clock.elapsed() < 7500) {
            steady.send(frame(kRestore, 0));
            QCOMPARE(steady.answer(), 1);
            QTest::qWait(1000);
        }
        // All three should close near 5 s. quiet's count starts from its answer, which comes right
        // after the connections were made, so the same 4.5 to 6.5 s window fits all three.
        QVERIFY2(halfClosed >= 4500 && halfClosed <= 6500, qPrintable(QString::number(halfClosed)));
        QVERIFY2(quietClosed >= 4500 && quietClosed <= 6500, qPrintable(QString::number(quietClosed)));
        QVERIFY2(silentClosed >= 4500 && silentClosed <= 6500, qPrintable(QString::number(silentClosed)));
        QCOMPARE(steady.socket.state(), QLocalSocket::ConnectedState);
        QCOMPARE(half.socket.bytesAvailable(), 0);
    }

    // Whatever ends the listening (a failed accept closes Qt's server and removes the
    // socket file; someone removes the file), it is logged and the server listens again.
    void lostServerListensAgain_data()
    {
        QTest::addColumn<bool>("acceptFails");
        QTest::addColumn<QString>("logged");
        QTest::newRow("socket file removed") << false << u"TfrmNocturo was removed; listening again"_s;
        QTest::newRow("accept fails for want of descriptors") << true << u"RequestServer Stopped listening: "_s;
    }
    void lostServerListensAgain()
    {
        QFETCH(bool, acceptFails);
        QFETCH(QString, logged);
        DescriptorLimit restore;
        ServerFixture s;
        int client = -1;
        const auto closeClient = qScopeGuard([&] {
            if (client >= 0)
                ::close(client);
        });
        if (acceptFails) {
            client = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(client >= 0);
            // The lowest free descriptor number becomes the limit: accept() has none left.
            const int lowestFree = ::dup(0);
            QVERIFY(lowestFree >= 0);
            ::close(lowestFree);
            QVERIFY(DescriptorLimit::setSoft(rlim_t(lowestFree)));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(s.socketPath());
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // The connect succeeds through the listen queue even though the server cannot accept
            // it.
            QCOMPARE(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        } else {
            QVERIFY(QFile::remove(s.socketPath()));
        }
        // Within 3 s the log line must appear and the socket file must come back. It answers again
        // with mode 0600.
        QTRY_VERIFY2_WITH_TIMEOUT(s.logged(logged), qPrintable(s.f.logLines().join(u'\n')), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.socketPath()), 3000);
        QCOMPARE(s.ask(frame(kRestore, 0)), 1);
        QCOMPARE(modeOf(s.socketPath()), 0600u);
    }

    // Wrong passwords are answered later and later, one try at a time, while the check
    // itself runs off the main thread: tasks due meanwhile run on time.
    void wrongPasswordsCostTheGuesserNotTheTasks()
    {
        test::ShiftedClock clock(QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
        ServerFixture s(false);
        s.f.clock = &clock;
        // The default gather window puts disk writes on the writer's thread instead of the main
        // thread.
        s.f.gatherWindowMs = TaskListFile::kDefaultGatherWindowMs;   // the disk on the writer's thread, as in the program
        QCOMPARE(s.f.start(), Engine::StartResult::Running);
        // Records each performed task's parameter and the time it ran on the since clock.
        struct TimedDispatcher final : ActionDispatcher {
            QElapsedTimer since;
            QList<std::pair<QString, qint64>> performed;
            bool perform(const QString &, const QString &parameter) override
            {
                performed.append({parameter, since.elapsed()});
                return true;
            }
        } timed;
        // A hash of the strength a person's password gets: checking it takes real time.
        PasswordLock &lock = s.f.engine->passwordLock();
        // Without the FastForTests strength, each password check takes real time.
        QVERIFY(lock.setPassword(u"right"_s, PasswordLock::Exit));
        s.f.engine->setActionDispatcher(&timed);
        // Due every 200 ms while the first tries are checked, and once near the end.
        QList<int> dueMs{14500};
        for (int due = 100; due < 8000; due += 200)
            dueMs << due;
        timed.since.start();
        QHash<QString, qint64> dueAt;   // each task's due time on timed.since
        for (int due : dueMs) {
            const QString name = QString::number(dueAt.size());
            // The due time is measured on timed.since when the task is set, with the same number
            // of ms that SetTask is given.
            dueAt[name] = timed.since.elapsed() + due;
            QVERIFY(s.f.engine->setter().SetTask(u"Message"_s, name, quint32(due)));
        }

        Client guesser;
        QVERIFY(guesser.connectTo(s.socketPath()));
        QElapsedTimer tries;
        tries.start();
        // Five wrong guesses on one connection, each answered -2. Together they must take at least
        // 15 s, and each answer may take up to 40 s.
        for (int i = 0; i < 5; ++i) {
            guesser.send(frame(kCopyData, 1, 0, zeroTerminated(u"guess"_s + QString::number(i))));
            QCOMPARE(guesser.answer(40000), -2);
        }
        const qint64 wrongMs = tries.elapsed();
        qInfo("five wrong passwords took %lld ms", wrongMs);
        QVERIFY2(wrongMs >= 15000, qPrintable(QString::number(wrongMs)));

        // All 41 tasks must have run. The worst lateness against their due times must stay under
        // 150 ms, even while the checks were running.
        QTRY_COMPARE_WITH_TIMEOUT(timed.performed.size(), dueMs.size(), 5000);
        qint64 latest = 0;
        for (const auto &[parameter, at] : std::as_const(timed.performed))
            latest = std::max(latest, at - dueAt.value(parameter));
        qInfo("the latest due task ran %lld ms late", latest);
        QVERIFY2(latest < 150, qPrintable(QString::number(latest)));

        // The right one unlocks at once and starts the count again.
        guesser.send(frame(kCopyData, 1, 0, zeroTerminated(u"right"_s)));
        QCOMPARE(guesser.answer(5000), 1);
        QVERIFY(!lock.isLocked());
        // After the right password the lock is set again. The next wrong guess is answered within
        // 2 s, so the count of wrong tries started over.
        QVERIFY(lock.lock());
        tries.restart();
        guesser.send(frame(kCopyData, 1, 0, zeroTerminated(u"wrong"_s)));
        QCOMPARE(guesser.answer(5000), -2);
        QVERIFY2(tries.elapsed() < 2000, qPrintable(QString::number(tries.elapsed())));
    }

    void socketFolderAndSocketFile()
    {
        ServerFixture s;
        // The engine made the socket folder 0700 and the socket file 0600.
        QCOMPARE(modeOf(s.folder), 0700u);
        QCOMPARE(modeOf(s.socketPath()), 0600u);

        // A second instance leaves the live socket alone and runs without one.
        test::EngineFixture second;
        // The second instance uses the same folder. It starts without a server and without a
        // RequestServer log line, and the first server still answers.
        qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(s.folder));   // the same socket folder
        QCOMPARE(second.start(), Engine::StartResult::Running);
        QVERIFY(!second.app->requestServer());
        QVERIFY(second.logLines().filter(u"RequestServer"_s).isEmpty());
        QCOMPARE(s.ask(frame(kRestore, 0)), 1);

        // The end of the program frees the socket for the next one.
        s.f.engine->stop();
        QVERIFY(!QFile::exists(s.socketPath()));
    }

    void staleSocketIsReplaced()
    {
        ServerFixture s(false);
        // The folder is made first, private, so that it passes the engine's folder checks.
        QVERIFY(makePrivateFolder(s.folder));
        // A socket file nobody listens on, as an instance that ended abruptly leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(s.socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFile::exists(s.socketPath()));

        // The engine replaces the file and serves requests on it.
        QCOMPARE(s.f.start(), Engine::StartResult::Running);
        QVERIFY(s.f.app->requestServer());
        QCOMPARE(s.ask(frame(kRestore, 0)), 1);
    }

    void fileThatIsNoSocketIsKept()
    {
        ServerFixture s(false);
        QVERIFY(makePrivateFolder(s.folder));
        // A regular file at the socket path is left untouched; the engine runs without a server
        // and logs the reason.
        QVERIFY(test::writeAll(s.socketPath(), "keep me"));
        QCOMPARE(s.f.start(), Engine::StartResult::Running);
        QVERIFY(!s.f.app->requestServer());
        QCOMPARE(test::readAll(s.socketPath()), QByteArray("keep me"));
        QVERIFY(s.logged(u"RequestServer "_s + s.socketPath() + u" is no socket"_s));
    }

    // A folder that is not this user's alone is never used: no socket in it, a log line.
    void unsafeFolderIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open to others") << u"0755"_s << u" has mode 0755: others may reach it (0700 expected)"_s;
        QTest::newRow("open to the group") << u"0730"_s << u" has mode 0730: others may reach it (0700 expected)"_s;
        QTest::newRow("a symbolic link to a private folder") << u"link"_s << u" is a symbolic link"_s;
        QTest::newRow("a file") << u"file"_s << u" is no folder"_s;
        QTest::newRow("another user's folder") << u"other"_s << u" belongs to user id 65534, not to 0"_s;
    }

    void unsafeFolderIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        ServerFixture s(false);
        const QByteArray path = QFile::encodeName(s.folder);
        const QString privateFolder = s.runtime.file(u"private"_s);
        if (kind == u"link"_s) {
            QVERIFY(makePrivateFolder(privateFolder));
            QCOMPARE(::symlink(QFile::encodeName(privateFolder).constData(), path.constData()), 0);
        } else if (kind == u"file"_s) {
            QVERIFY(test::writeAll(s.folder, "x"));
        } else if (kind == u"other"_s) {
            if (::getuid() != 0)
                QSKIP("needs root to give a folder to another user");
            QVERIFY(makePrivateFolder(s.folder));
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        } else {
            QVERIFY(makePrivateFolder(s.folder));
            // The row name is parsed in base 8, so "0755" becomes mode 0755.
            QCOMPARE(::chmod(path.constData(), kind.toUInt(nullptr, 8)), 0);
        }
        // The mode is taken before start, to show afterwards that the engine left the folder
        // unchanged.
        const uint mode = modeOf(s.folder);

        QCOMPARE(s.f.start(), Engine::StartResult::Running);
        QVERIFY(!s.f.app->requestServer());
        QVERIFY2(s.logged(u"RequestServer "_s + s.folder + reason), qPrintable(s.f.logLines().join(u'\n')));
        QCOMPARE(modeOf(s.folder), mode);
        // No socket appears in the refused folder or in the target of the link.
        QVERIFY(!QFileInfo::exists(s.socketPath()));
        QVERIFY(!QFileInfo::exists(privateFolder + u"/TfrmNocturo"_s));
    }

    void otherUserIsRefused()
    {
        if (::getuid() != 0)
            QSKIP("needs root to run a client under another user id");
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        // A system interpreter: one under root's home cannot be run by the other user.
        const QString python = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s, u"/bin"_s});
        QVERIFY2(!setpriv.isEmpty() && !python.isEmpty(), "setpriv (util-linux) and /usr/bin/python3 are needed");
        // Runs python3 as user and group 65534 with no extra groups; the script and the socket
        // path follow as arguments.
        const QStringList asOther{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, python, u"-c"_s};

        // The program's folder stays private (it refuses any other); the other user reaches
        // the socket through a hard link in an open folder, so that only the peer check
        // stops it.
        QTemporaryDir base(QDir::tempPath() + u"/nct-peer-XXXXXX"_s);
        QVERIFY(base.isValid());
        // With 0711 the other user can pass through the base folder to a known name but cannot
        // list it.
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0711) == 0);
        ServerFixture s(false);
        QCOMPARE(s.f.start(), Engine::StartResult::Running);
        QVERIFY(s.f.app->requestServer());
        const QString socket = base.path() + u"/door"_s;
        // chmod acts on the inode the hard link shares with the socket, so the socket itself
        // becomes open to everyone, and only the peer check can refuse.
        QCOMPARE(::link(QFile::encodeName(s.socketPath()).constData(), QFile::encodeName(socket).constData()), 0);
        QVERIFY(::chmod(QFile::encodeName(socket).constData(), 0666) == 0);

        // Sends a restore frame (length 16, message 2) and prints "closed", "answer" or "timeout"
        // depending on what the server does.
        const QString script = uR"(
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(5)
s.connect(sys.argv[1])
try:
    s.sendall(struct.pack('<IIIq', 16, 2, 0, 0))
    data = s.recv(4)
    print('closed' if not data else 'answer')
except (ConnectionResetError, BrokenPipeError):
    print('closed')   # the server may close before the frame is even written
except socket.timeout:
    print('timeout')
)"_s;
        QProcess client;
        client.start(setpriv, asOther + QStringList{script, socket});
        QVERIFY(client.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 10000));
        // The output must be exactly "closed". Standard error is appended so that a script error
        // shows in the failure.
        QCOMPARE(QString::fromUtf8(client.readAllStandardOutput()).trimmed() + QString::fromUtf8(client.readAllStandardError()),
                 u"closed"_s);
        // The refusal is logged with the peer's user id, and this user's own requests are still
        // answered.
        QVERIFY(s.logged(u"RequestServer Connection refused from user id 65534"_s));
        QCOMPARE(s.ask(frame(kRestore, 0)), 1);
    }
};

QTEST_GUILESS_MAIN(TestRequestServer)
#include "tst_requestserver.moc"
