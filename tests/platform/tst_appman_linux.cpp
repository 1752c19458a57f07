// The application manager over the real Linux platform: windows of programs this test
// starts on an X server of its own (Xvfb, no window manager), a PID checked against its
// start time before a signal, and the /proc path of a Wayland session without X. Only
// processes this test started are ever ended.

#include "PeerProcess.h"
#include "TestSupport.h"
#include "XvfbServer.h"
#include "managers/ApplicationManager.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxWindowsAndProcesses.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

QStringList names(const QList<AppRow> &rows)
{
    QStringList out;
    for (const AppRow &row : rows)
        out << row.name;
    return out;
}

int indexOf(const QList<AppRow> &rows, const QString &name)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).name == name)
            return i;
    return -1;
}

} // namespace

class TestAppManLinux : public QObject {
    Q_OBJECT

    test::TempFolder m_folder;
    std::unique_ptr<test::XvfbServer> m_xvfb;
    QList<QProcess *> m_programs;
    Log m_log;

    // The window program copied under `name`, so that it is a program of its own.
    QString program(const QString &name)
    {
        const QString source = qEnvironmentVariable("NCT_X11_WINDOW");
        const QString target = m_folder.file(name);
        if (!QFile::exists(target)) {
            if (!QFile::copy(source, target))
                return {};
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return target;
    }

    // Starts a copy of the window program; nullptr when it did not report ready.
    QProcess *start(const QString &name, const QStringList &arguments,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        auto *p = new QProcess(this);
        m_programs << p;
        test::endWithTest(*p);
        p->setProcessEnvironment(environment);
        p->start(program(name), arguments);
        if (!p->waitForStarted(5000) || !QTest::qWaitFor([p] { return p->canReadLine(); }, 10000))
            return nullptr;
        return p->readLine().trimmed() == "ready" ? p : nullptr;
    }

    static bool running(QProcess *p) { return p->state() != QProcess::NotRunning; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(qEnvironmentVariable("NCT_X11_WINDOW")), "NCT_X11_WINDOW names the window program");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
    }

    void cleanup()
    {
        // Only the programs this test started, each by its own QProcess.
        for (QProcess *p : std::as_const(m_programs)) {
            if (running(p)) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        m_programs.clear();
    }

    // One row per program; a window of another computer is "???" and its process is never
    // signalled; End closes what closes, kills what refuses, and leaves none of them.
    void windowsOfTheTestsOwnServer()
    {
        m_xvfb = std::make_unique<test::XvfbServer>();
        if (m_xvfb->display().isEmpty())
            NCT_PEER_MISSING(m_xvfb->missing());
        qputenv("DISPLAY", m_xvfb->display().toLatin1());
        const auto restore = qScopeGuard([] { qunsetenv("DISPLAY"); });

        QProcess *closes = start(u"alpha"_s, {u"closes"_s, u"-"_s, u"2"_s});
        QProcess *stubborn = start(u"beta"_s, {u"stubborn"_s, u"-"_s, u"1"_s});
        QProcess *remote = start(u"gamma"_s, {u"stubborn"_s, u"elsewhere.invalid"_s, u"1"_s});
        QVERIFY(closes && stubborn && remote);

        platform::LinuxPlatform real;
        bool ownEnded = false;
        ApplicationManager manager(real, m_log, [&ownEnded] { ownEnded = true; });
        QVERIFY(real.windows().canListWindows());
        manager.refresh();
        QVERIFY(!manager.fromProcesses());
        QCOMPARE(names(manager.rows()), (QStringList{u"???"_s, u"alpha"_s, u"beta"_s}));
        const AppRow alpha = manager.rows().at(1);
        QCOMPARE(alpha.path, m_folder.file(u"alpha"_s));
        QCOMPARE(alpha.pid, closes->processId());
        QVERIFY(alpha.startTime > 0);
        QCOMPARE(manager.rows().at(0).pid, 0);   // the other computer's window

        manager.end({0, 1, 2});
        QVERIFY(QTest::qWaitFor([&] { return !running(closes) && !running(stubborn); }, 5000));
        QCOMPARE(closes->exitStatus(), QProcess::NormalExit);   // it closed when asked
        QCOMPARE(closes->exitCode(), 0);
        QCOMPARE(stubborn->exitStatus(), QProcess::CrashExit);  // SIGTERM ignored, SIGKILL ended it
        QCOMPARE(stubborn->exitCode(), SIGKILL);
        QTest::qWait(200);
        QVERIFY(running(remote));                                // never signalled
        QCOMPARE(names(manager.rows()), QStringList{u"???"_s});  // only its window is left
        QVERIFY(!ownEnded);
        m_xvfb.reset();
    }

    // A PID is signalled only while its process has the start time read with the list.
    void startTimeGuardsTheSignal()
    {
        QProcess *waiting = start(u"delta"_s, {u"wait"_s, u"-"_s, u"0"_s});
        QVERIFY(waiting);
        platform::LinuxPlatform real;
        auto &wp = real.windows();
        const auto info = wp.process(waiting->processId());
        QVERIFY(info);
        QCOMPARE(info->name, u"delta"_s);
        QCOMPARE(info->exePath, m_folder.file(u"delta"_s));
        QVERIFY(info->startTime > 0);

        QVERIFY(!wp.terminateProcessStartedAt(info->pid, info->startTime + 1, true));   // as if given again
        QVERIFY(real.lastError().contains(u"no longer"_s));
        QTest::qWait(100);
        QVERIFY(running(waiting));
        QVERIFY(!wp.terminateProcessStartedAt(::getpid(), wp.process(::getpid())->startTime, true));
        QVERIFY(!wp.terminateProcessStartedAt(1, 1, true));

        QVERIFY2(wp.terminateProcessStartedAt(info->pid, info->startTime, false), qPrintable(real.lastError()));
        QVERIFY(waiting->waitForFinished(5000));
        QCOMPARE(waiting->exitCode(), SIGTERM);
        QVERIFY(!wp.process(info->pid) || wp.process(info->pid)->startTime != info->startTime);
    }

    // Without X (WAYLAND_DISPLAY set, DISPLAY unset) the rows are this user's processes
    // whose environment names a display, each with its PID as handle.
    void waylandSessionListsProcesses()
    {
        QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
        session.remove(u"DISPLAY"_s);
        session.insert(u"WAYLAND_DISPLAY"_s, u"wayland-nocturo-test"_s);
        QProcessEnvironment plain = session;
        plain.remove(u"WAYLAND_DISPLAY"_s);
        QProcess *inSession = start(u"epsilon"_s, {u"wait"_s, u"-"_s, u"0"_s}, session);
        QProcess *outside = start(u"zeta"_s, {u"wait"_s, u"-"_s, u"0"_s}, plain);
        QVERIFY(inSession && outside);

        qunsetenv("DISPLAY");
        qputenv("WAYLAND_DISPLAY", "wayland-nocturo-test");
        const auto restore = qScopeGuard([] { qunsetenv("WAYLAND_DISPLAY"); });
        platform::LinuxPlatform real;
        ApplicationManager manager(real, m_log, {});
        QVERIFY(!real.windows().canListWindows());
        manager.refresh();
        QVERIFY(manager.fromProcesses());
        const int row = indexOf(manager.rows(), u"epsilon"_s);
        QVERIFY(row >= 0);
        QCOMPARE(manager.rows().at(row).handle, quint64(inSession->processId()));
        QCOMPARE(manager.rows().at(row).path, m_folder.file(u"epsilon"_s));
        QCOMPARE(indexOf(manager.rows(), u"zeta"_s), -1);

        manager.end({row});   // only the row of the program this test started
        QVERIFY(QTest::qWaitFor([&] { return !running(inSession); }, 5000));
        QCOMPARE(inSession->exitCode(), SIGTERM);
        QVERIFY(running(outside));
    }

    // The /proc reader over a tree of the test's own: what names a display, and damaged
    // or odd entries that are left out without harm.
    void procReader_data()
    {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<QByteArray>("environ");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<quint64>("startTime");
        const QByteArray stat = "4 (prog) S 1 4 4 0 -1 4194560 10 0 0 0 1 2 0 0 20 0 1 0 987654 1000 100";
        QTest::newRow("DISPLAY") << stat << QByteArray("HOME=/root\0DISPLAY=:0\0", 22) << true << quint64(987654);
        QTest::newRow("WAYLAND_DISPLAY first") << stat << QByteArray("WAYLAND_DISPLAY=wayland-0\0", 26) << true << quint64(987654);
        QTest::newRow("empty value") << stat << QByteArray("DISPLAY=\0WAYLAND_DISPLAY=\0", 26) << false << quint64(0);
        QTest::newRow("longer name") << stat << QByteArray("XDISPLAY=:0\0DISPLAYS=:1\0", 24) << false << quint64(0);
        QTest::newRow("no environment") << stat << QByteArray() << false << quint64(0);
        QTest::newRow("after 1 MiB") << stat << QByteArray(1 << 20, 'x') + QByteArray("\0DISPLAY=:1", 11) << true << quint64(987654);
        QTest::newRow("name with ) and blanks")
            << QByteArray("4 (a) b (c) S 1 4 4 0 -1 4194560 10 0 0 0 1 2 0 0 20 0 1 0 55 1000 100")
            << QByteArray("DISPLAY=:0", 10) << true << quint64(55);
        QTest::newRow("damaged stat") << QByteArray("4 (prog") << QByteArray("DISPLAY=:0", 10) << true << quint64(0);
    }

    void procReader()
    {
        QFETCH(QByteArray, stat);
        QFETCH(QByteArray, environ);
        QFETCH(bool, listed);
        QFETCH(quint64, startTime);
        test::TempFolder proc;
        QVERIFY(QDir(proc.path()).mkpath(u"4"_s) && QDir(proc.path()).mkpath(u"self"_s) && QDir(proc.path()).mkpath(u"7"_s));
        QVERIFY(test::writeAll(proc.file(u"4/stat"_s), stat));
        QVERIFY(test::writeAll(proc.file(u"4/comm"_s), "prog\n"));
        if (!environ.isEmpty())
            QVERIFY(test::writeAll(proc.file(u"4/environ"_s), environ));
        QVERIFY(QFile::link(u"/usr/bin/prog (deleted)"_s, proc.file(u"4/exe"_s)));
        QVERIFY(test::writeAll(proc.file(u"self/environ"_s), "DISPLAY=:0"));   // not a PID
        QVERIFY(test::writeAll(proc.file(u"7/environ"_s), "DISPLAY=:0"));      // a process gone meanwhile

        using Reader = platform::LinuxWindowsAndProcesses;
        const QList<platform::ProcessInfo> found = Reader::readDisplayProcesses(proc.path(), ::getuid());
        QCOMPARE(found.size(), listed ? 1 : 0);
        if (listed) {
            QCOMPARE(found.first().pid, 4);
            QCOMPARE(found.first().exePath, u"/usr/bin/prog"_s);   // replaced since it started
            QCOMPARE(found.first().name, u"prog"_s);
            QCOMPARE(found.first().startTime, startTime);
        }
        QVERIFY(Reader::readDisplayProcesses(proc.path(), ::getuid() + 1).isEmpty());   // another user's
    }
};

QTEST_GUILESS_MAIN(TestAppManLinux)
#include "tst_appman_linux.moc"
