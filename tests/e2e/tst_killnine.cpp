// The real program killed with SIGKILL at random moments while a script sets and removes
// tasks over the local socket, round after round. After each kill every file is whole,
// no temporary file is left after the restart, and every change acknowledged more than
// ackedMs() before the kill is in "Nocturo.cfg". Runs alone with `ctest -L crash`; rounds,
// seed and that age from NCT_KILL_ROUNDS, NCT_KILL_SEED and NCT_KILL_ACKED_MS.

#include "RequestFrame.h"
#include "TestSupport.h"
#include "core/TaskRecord.h"
#include "core/TaskRequest.h"
#include "settings/RegStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <thread>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Older acknowledged changes must survive a kill. A change reaches the disk within the
// gathering window (25 ms) plus the time the disk takes to sync the file before it is
// renamed into place: a few ms on a quiet disk, at times some 100 ms on a busy one (a
// build beside the tests), so the default leaves room for that; on a quiet machine
// NCT_KILL_ACKED_MS=50 holds. The test prints the largest age of a lost change.
qint64 ackedMs()
{
    static const qint64 ms = qEnvironmentVariableIntValue("NCT_KILL_ACKED_MS") > 0
                                 ? qEnvironmentVariableIntValue("NCT_KILL_ACKED_MS")
                                 : 1000;
    return ms;
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


// A message five hours ahead, named by its parameter.
QByteArray addTask(const QString &key)
{
    TTaskRequest r = TTaskRequest::fresh(QDateTime::currentDateTime());
    r.name = u"Message"_s;
    r.parameter = key;
    r.kind = 2;
    r.hours = 5;
    return test::requestFrame(0, 0, 0, r.pack());
}

struct Op {
    QString key;
    bool add = true;
    qint64 ackNs = -1;   // -1: no answer came (the kill was first)
};

// The parameters of the tasks in the file, in file order; fails on a damaged file.
QStringList storedKeys(const QString &path, QString *problem)
{
    if (!QFile::exists(path))
        return {};
    const TaskRecordsRead read = unpackTaskRecords(test::readAll(path));
    if (read.damaged)
        *problem = read.problem;
    QStringList keys;
    for (const TaskRecord &r : read.records)
        keys << r.parameter;
    return keys;
}

} // namespace

class TestKillNine : public QObject {
    Q_OBJECT

    test::TempFolder m_root;
    QString m_config = m_root.file(u"config"_s);
    QString m_runtime = m_root.file(u"run"_s);
    QProcess m_program;

    bool startProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, m_runtime);
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s,
                        {u"--headless"_s, u"--simulate"_s, u"--config"_s, m_config});
        return m_program.waitForStarted(10000);
    }
    // A connection once the program answers on its socket.
    bool connectTo(QLocalSocket &socket)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000 && m_program.state() == QProcess::Running) {
            socket.connectToServer(m_runtime + u"/TfrmNocturo"_s);
            if (socket.waitForConnected(1000))
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    static qint32 ask(QLocalSocket &socket, const QByteArray &request, bool *answered)
    {
        socket.write(request);
        socket.flush();
        while (socket.bytesAvailable() < 4 && socket.state() == QLocalSocket::ConnectedState)
            socket.waitForReadyRead(2000);
        *answered = socket.bytesAvailable() >= 4;
        return *answered ? qFromLittleEndian<qint32>(socket.read(4).constData()) : 0;
    }
    // Names in the configuration folder that are neither known files nor set aside.
    QStringList strayFiles(const QStringList &known) const
    {
        QStringList stray;
        for (const QString &name : QDir(m_config).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!known.contains(name))
                stray << name;
        return stray;
    }

private Q_SLOTS:
    void acknowledgedChangesSurviveSigkill()
    {
        const int rounds = qEnvironmentVariableIsSet("NCT_KILL_ROUNDS") ? qEnvironmentVariableIntValue("NCT_KILL_ROUNDS") : 100;
        const quint32 seed = qEnvironmentVariableIsSet("NCT_KILL_SEED") ? quint32(qEnvironmentVariableIntValue("NCT_KILL_SEED"))
                                                                        : quint32(nowNs());
        qInfo("seed %u (NCT_KILL_SEED), %d rounds", seed, rounds);
        std::mt19937 random(seed);

        // The files a clean run leaves: anything else after a kill is a stray temporary file.
        QVERIFY(startProgram());
        {
            QLocalSocket socket;
            QVERIFY(connectTo(socket));
            bool answered = false;
            QVERIFY(ask(socket, addTask(u"warm-up"_s), &answered) > 0);
        }
        m_program.terminate();
        QVERIFY(m_program.waitForFinished(20000));
        const QStringList known = QDir(m_config).entryList(QDir::Files);
        QVERIFY2(known.contains(u"Nocturo.cfg"_s), qPrintable(known.join(u' ')));

        QString problem;
        QStringList present = storedKeys(m_config + u"/Nocturo.cfg"_s, &problem);   // in id order
        qint64 largestLostAgeMs = -1;
        int lost = 0, changes = 0;
        int next = 0;

        for (int round = 0; round < rounds; ++round) {
            QVERIFY(startProgram());
            QLocalSocket socket;
            QVERIFY2(connectTo(socket), qPrintable(u"round %1: the program does not answer"_s.arg(round)));
            QVERIFY2(strayFiles(known).isEmpty(), qPrintable(u"round %1: %2"_s.arg(round).arg(strayFiles(known).join(u' '))));

            // Ids count from 1 in file order after a start.
            std::map<QString, int> ids;
            for (int i = 0; i < present.size(); ++i)
                ids[present[i]] = i + 1;
            const std::map<QString, int> loaded = ids;

            std::atomic<qint64> killNs{0};
            const int killAfterMs = std::uniform_int_distribution<int>(0, 400)(random);
            const qint64 pid = m_program.processId();
            std::thread killer([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
                killNs = nowNs();
                ::kill(pid_t(pid), SIGKILL);
            });

            QList<Op> ops;
            for (;;) {
                Op op;
                // Removals grow likelier with the list, which so stays near 50 tasks.
                const bool remove = std::uniform_int_distribution<int>(0, 99)(random) < std::min<int>(80, int(ids.size()));
                QByteArray request;
                if (remove) {
                    auto it = ids.begin();
                    std::advance(it, std::uniform_int_distribution<size_t>(0, ids.size() - 1)(random));
                    op.key = it->first;
                    op.add = false;
                    request = test::requestFrame(1, 0, it->second);
                } else {
                    op.key = u"r%1-%2"_s.arg(round).arg(next++);
                    request = addTask(op.key);
                }
                bool answered = false;
                const qint32 result = ask(socket, request, &answered);
                if (!answered) {
                    ops.append(op);
                    break;
                }
                op.ackNs = nowNs();
                if (op.add) {
                    QVERIFY2(result > 0, qPrintable(u"round %1: add answered %2"_s.arg(round).arg(result)));
                    ids[op.key] = result;
                } else {
                    QVERIFY2(result == 1, qPrintable(u"round %1: removal of %2 answered %3"_s.arg(round).arg(op.key).arg(result)));
                    ids.erase(op.key);
                }
                ops.append(op);
            }
            killer.join();
            QVERIFY(m_program.waitForFinished(10000));
            QCOMPARE(m_program.exitStatus(), QProcess::CrashExit);

            // Every file whole, as the killed program left it.
            const QStringList stored = storedKeys(m_config + u"/Nocturo.cfg"_s, &problem);
            QVERIFY2(problem.isEmpty(), qPrintable(u"round %1: Nocturo.cfg %2"_s.arg(round).arg(problem)));
            const RegStore settings(m_config + u"/HKCU.reg"_s, u"HKEY_CURRENT_USER"_s);
            (void)settings.keyExists(u"Software"_s);
            QVERIFY2(settings.loadError().isEmpty(), qPrintable(settings.loadError()));

            // Each task's stored state must follow its last change acknowledged in time;
            // changes after that (or unanswered) may or may not have reached the disk.
            std::map<QString, QList<Op>> byKey;
            for (const Op &op : std::as_const(ops))
                byKey[op.key].append(op);
            for (const auto &[key, list] : byKey) {
                const bool inFile = stored.contains(key);
                QList<bool> allowed{loaded.count(key) > 0};
                qint64 lastAckNs = -1;
                bool ackedState = false, unansweredAfter = false, unansweredState = false;
                for (const Op &op : list) {
                    ++changes;
                    if (op.ackNs >= 0 && killNs - op.ackNs > ackedMs() * 1'000'000)
                        allowed = {op.add};
                    else
                        allowed << op.add;
                    if (op.ackNs >= 0) {
                        lastAckNs = op.ackNs;
                        ackedState = op.add;
                        unansweredAfter = false;
                    } else {
                        unansweredAfter = true;
                        unansweredState = op.add;
                    }
                }
                const qint64 ageMs = (killNs - lastAckNs) / 1'000'000;
                if (lastAckNs >= 0 && inFile != ackedState && !(unansweredAfter && inFile == unansweredState)) {
                    largestLostAgeMs = std::max(largestLostAgeMs, ageMs);
                    ++lost;
                }
                if (!allowed.contains(inFile)) {
                    for (const Op &op : list)
                        qInfo("  %s %s id %d acknowledged %lld ms before the kill", op.add ? "add" : "remove",
                              qPrintable(key), loaded.count(key) ? loaded.at(key) : -1,
                              op.ackNs < 0 ? -1 : (killNs - op.ackNs) / 1'000'000);
                    for (const auto &[other, id] : loaded)
                        if (!stored.contains(other) && !byKey.count(other))
                            qInfo("  untouched %s (id %d) is gone", qPrintable(other), id);
                }
                QVERIFY2(allowed.contains(inFile),
                         qPrintable(u"round %1: the %2 of %3, acknowledged %4 ms before the kill, is not on disk"_s
                                        .arg(round)
                                        .arg(ackedState ? u"addition"_s : u"removal"_s)
                                        .arg(key)
                                        .arg(ageMs)));
            }
            // Tasks nobody touched this round stay as they were.
            for (const auto &[key, id] : loaded)
                if (!byKey.count(key))
                    QVERIFY2(stored.contains(key), qPrintable(u"round %1: untouched %2 is gone"_s.arg(round).arg(key)));
            present = stored;
        }
        qInfo("%d changes in %d rounds; %d acknowledged changes lost, the oldest %lld ms before its kill", changes,
              rounds, lost, largestLostAgeMs);

        // The last restart reads the file whole, and leaves no stray file.
        QVERIFY(startProgram());
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(strayFiles(known).isEmpty());
        m_program.terminate();
        QVERIFY(m_program.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestKillNine)
#include "tst_killnine.moc"
