// The start-up worker: how it reads a command line (the Exec= form of an autostart entry
// first, then the older rules), the launch on the main thread after the delay with its
// log line, and a worker deleted while it waits launching nothing.

#include "TestSupport.h"
#include "managers/StartupThread.h"
#include "platform/Clock.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/sim/SimPlatform.h"
#include "util/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Every worker test builds one of these, so each starts with an empty log, a simulated launcher
// and a clock fixed at one moment.
struct Fixture {
    test::TempFolder root;
    platform::SimPlatform sim;
    platform::ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(8, 0))};
    // The log takes its time from the manual clock, so every line gets the same timestamp;
    // messages() cuts that prefix off anyway.
    Log log{root.file(u"nct.log"_s), {u"Simulated Linux"_s, u"sim"_s, true}, [this] { return clock.now(); }};
    // Each worker is created with this object as parent, so an empty children() list shows that a
    // worker has deleted itself.
    QObject owner;

    QStringList messages() const
    {
        QStringList out;
        // Only lines containing " NCT " count, and each is cut after its first " - ". A later " -
        // Failed" inside the message is kept.
        for (const QString &line : test::readLines(root.file(u"nct.log"_s)))
            if (line.contains(u" NCT "_s))
                out << line.mid(line.indexOf(u" - "_s) + 3);
        return out;
    }
};
} // namespace

class TestStartupThread : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void launchCommand_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("folder");
        // "{root}" stands for the test's temporary folder, filled in by r() in launchCommand. The
        // folder column is set only where the file part names a file that exists, and ends in a
        // slash.
        QTest::newRow("an existing file, blanks and all") << u"  {root}/My Tools/run me "_s << u"{root}/My Tools/run me"_s
                                                         << QString() << u"{root}/My Tools/"_s;
        QTest::newRow("a quoted program that exists") << u"\"{root}/bin/app\" -x  -y"_s << u"{root}/bin/app"_s
                                                      << u"-x  -y"_s << u"{root}/bin/"_s;
        QTest::newRow("a quoted program that does not exist") << u"\"/opt/none/app\" a"_s << u"/opt/none/app"_s
                                                              << u"a"_s << QString();
        // With nothing but a blank allowed between the closing quote and the arguments, the "x" is
        // lost and the arguments stay empty.
        QTest::newRow("one character after the quote is no argument") << u"\"/opt/none/app\"x"_s << u"/opt/none/app"_s
                                                                     << QString() << QString();
        QTest::newRow("a single quote is dropped") << u"/opt/none/app\" -q"_s << u"/opt/none/app"_s << u"-q"_s << QString();
        // bin/app exists, but "bin/app --flag" does not, so under the older rules the last word
        // becomes the argument and the folder stays empty.
        QTest::newRow("the argument is the last word") << u"{root}/bin/app --flag value"_s << u"{root}/bin/app --flag"_s
                                                       << u"value"_s << QString();
        QTest::newRow("a program and one word") << u"{root}/bin/app value"_s << u"{root}/bin/app"_s << u"value"_s
                                                << u"{root}/bin/"_s;
        QTest::newRow("a bare name") << u"mail"_s << u"mail"_s << QString() << QString();
        // The Exec= form, when its first word names an existing program.
        QTest::newRow("a program on PATH with options") << u"prog --tray --min"_s << u"{root}/bin/prog"_s
                                                        << u"--tray --min"_s << u"{root}/bin/"_s;
        QTest::newRow("field codes dropped, %% kept as %") << u"{root}/bin/prog %U --size=100%% %f"_s
                                                           << u"{root}/bin/prog"_s << u"--size=100%"_s << u"{root}/bin/"_s;
        QTest::newRow("quotes and escapes") << u"\"{root}/bin/prog\" \"two words\" \"say \\\"hi\\\"\""_s
                                            << u"{root}/bin/prog"_s << u"\"two words\" \"say \"\"\"hi\"\"\"\""_s
                                            << u"{root}/bin/"_s;
        QTest::newRow("shell syntax stays literal") << u"prog ; $(rm -rf x) `id` | a&b"_s << u"{root}/bin/prog"_s
                                                    << u"; $(rm -rf x) `id` | a&b"_s << u"{root}/bin/"_s;
        QTest::newRow("an unquoted program path with blanks") << u"{root}/My Tools/prog -v"_s
                                                              << u"{root}/My Tools/prog"_s << u"-v"_s << u"{root}/My Tools/"_s;
        // "nosuchprog" is found neither on disk nor on PATH, so the Exec= form is not used and the
        // last word is split off as before.
        QTest::newRow("a missing program keeps the old rules") << u"nosuchprog --a --b"_s << u"nosuchprog --a"_s
                                                               << u"--b"_s << QString();
        QTest::newRow("a quote left open") << u"\"a\" \"b"_s << u"a"_s << u"\"b"_s << QString();
    }
    void launchCommand()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, file);
        QFETCH(QString, arguments);
        QFETCH(QString, folder);
        test::TempFolder root;
        // bin/app and "run me" are plain files that only need to exist. The two prog copies are
        // made executable so that the Exec= form can recognise them as programs.
        QVERIFY(QDir().mkpath(root.file(u"bin"_s)) && QDir().mkpath(root.file(u"My Tools"_s)));
        QVERIFY(test::writeAll(root.file(u"bin/app"_s), "x") && test::writeAll(root.file(u"My Tools/run me"_s), "x"));
        for (const QString &program : {u"bin/prog"_s, u"My Tools/prog"_s}) {
            QVERIFY(test::writeAll(root.file(program), "#!/bin/sh\n"));
            QVERIFY(QFile::setPermissions(root.file(program), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // The scope guard restores PATH even when a QCOMPARE or QVERIFY returns from the test
        // early.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", root.file(u"bin"_s).toUtf8());
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        const auto r = [&](QString text) { return text.replace(u"{root}"_s, root.path()); };
        // All three parts of ShellCommand (file, arguments, folder) are compared at once.
        QCOMPARE(TStartupThread::launchCommand(r(commandLine)), (ShellCommand{r(file), r(arguments), r(folder)}));
    }

    // The launch runs on the main thread after the delay, without a shell, and is logged.
    void launchesAfterItsDelay_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("works");
        QTest::addColumn<QString>("logged");
        QTest::newRow("at once") << 0 << true << u"Start-up/Wake-up Manager: \"/opt/none/backup\" --all; rm -rf $(pwd)"_s;
        QTest::newRow("after a second") << 1 << true << u"Start-up/Wake-up Manager: \"/opt/none/backup\" --all; rm -rf $(pwd)"_s;
        // When the launcher reports failure, the same log line gets " - Failed" appended.
        QTest::newRow("nothing started")
            << 0 << false << u"Start-up/Wake-up Manager: \"/opt/none/backup\" --all; rm -rf $(pwd) - Failed"_s;
    }
    void launchesAfterItsDelay()
    {
        QFETCH(int, delay);
        QFETCH(bool, works);
        QFETCH(QString, logged);
        Fixture f;
        // The simulated startProgram returns `works`, so a failed launch can be produced without a
        // real program.
        f.sim.setResult(u"startProgram"_s, works);
        QThread *launchedOn = nullptr;
        // The reporter runs inside the simulated launch call, so it records the thread the launch
        // actually ran on.
        f.sim.setReporter([&](const QString &) { launchedOn = QThread::currentThread(); });
        auto *worker = new TStartupThread(u" \"/opt/none/backup\" --all; rm -rf $(pwd) "_s, f.log, delay, f.sim.launcher(), &f.owner);
        QSignalSpy launched(worker, &TStartupThread::launched);
        QElapsedTimer waited;
        waited.start();
        worker->start();

        // Ten seconds leaves room for the one-second delay.
        QVERIFY(launched.wait(10000));
        QVERIFY(waited.elapsed() >= delay * 1000);
        QCOMPARE(launched.first().at(0).toBool(), works);
        QCOMPARE(launchedOn, QThread::currentThread());
        QCOMPARE(f.sim.callTexts(), QStringList{u"startProgram(/opt/none/backup, --all;, rm, -rf, $(pwd), )"_s});
        QCOMPARE(f.messages(), QStringList{logged});
        // Retried for up to 5 s, because the worker may delete itself only after `launched` has
        // been delivered.
        QTRY_VERIFY_WITH_TIMEOUT(f.owner.children().isEmpty(), 5000);   // it freed itself
    }

    // A command line that names no program ends in " - Failed" on the real launcher.
    void unsplittableLineFails()
    {
        Fixture f;
        test::TempFolder emptyPath;
        const QByteArray path = qgetenv("PATH");
        // With an empty folder as PATH nothing can be found, so the unclosed-quote line splits
        // into file "a" and argument "\"b" and the real launcher fails.
        qputenv("PATH", emptyPath.path().toUtf8());
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        platform::LinuxPlatform real;
        auto *worker = new TStartupThread(u"\"a\" \"b"_s, f.log, 0, real.launcher(), &f.owner);
        QSignalSpy launched(worker, &TStartupThread::launched);
        worker->start();
        QVERIFY(launched.wait(10000));
        QCOMPARE(f.messages(), QStringList{u"Start-up/Wake-up Manager: \"a\" \"b - Failed"_s});
    }

    void deletedWhileWaitingLaunchesNothing()
    {
        Fixture f;
        // A one-hour delay means no launch can happen while the test runs.
        auto *worker = new TStartupThread(u"late"_s, f.log, 3600, f.sim.launcher(), &f.owner);
        worker->start();
        // The first wait lets the worker begin waiting; after the delete, the second wait gives
        // any queued launch a chance to run, so an empty call list shows that none was pending.
        QTest::qWait(50);
        delete worker;
        QTest::qWait(50);
        QCOMPARE(f.sim.callTexts(), QStringList{});
        QCOMPARE(f.messages(), QStringList{});
    }
};

// A core application without a GUI is enough; it provides the event loop that the signal spy waits
// and qWait need.
QTEST_GUILESS_MAIN(TestStartupThread)
#include "tst_startupthread.moc"
