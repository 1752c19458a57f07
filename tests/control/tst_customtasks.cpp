// Custom tasks: the store "CustomTasks.ini" with its name rules, the record that other
// programs send, and the call of a library function through the real dynamic loader.

#include "EngineFixture.h"
#include "control/CustomTasks.h"
#include "core/CustomTaskRequest.h"
#include "platform/linux/LinuxPlatform.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// An engine in a temporary configuration folder with "Mine" stored as a custom task and
// "Paste Text" as a keyboard task; custom tasks call through `platform`.
struct Fixture {
    // The engine with its temporary configuration folder, log and simulated platform; the
    // constructor starts it before the custom-task store reads its task names.
    test::EngineFixture f;
    std::unique_ptr<CustomTasks> tasks;

    // With no platform given, custom tasks call through f.sim, which records calls instead of
    // loading anything. Keyboard.ini is written after the engine starts, and the add test still
    // expects "paste text" to be refused as a keyboard task, so the engine's task names see a file
    // written after start.
    explicit Fixture(platform::Platform *platform = nullptr)
    {
        f.start();
        QVERIFY(test::writeAll(f.configFile(u"Keyboard.ini"_s), "[Paste Text]\r\nKeys=^V\r\n"));
        tasks = std::make_unique<CustomTasks>(f.config, f.engine->taskNames(), f.engine->log(),
                                              platform ? *platform : f.sim);
        QCOMPARE(tasks->AddCustomTask({u"Mine"_s, u"libmine.so"_s, u"run"_s}), 1);
    }
    // The raw bytes of CustomTasks.ini, so a test can show that a refused add leaves the file
    // unchanged byte for byte.
    QByteArray file() const { return test::readAll(f.configFile(u"CustomTasks.ini"_s)); }
    // Matches the end of each line, so whatever the log puts before the message does not matter;
    // the first match ends the search.
    bool logged(const QString &line) const
    {
        for (const QString &l : f.logLines())
            if (l.endsWith(line))
                return true;
        return false;
    }
};

// The test library's path comes from the environment; an empty or wrong value fails
// performThroughTheLoader at its first check.
QString sampleLibrary() { return qEnvironmentVariable("NCT_SAMPLE_LIBRARY"); }

} // namespace

class TestCustomTasks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordLayout()
    {
        // Each of the three fields packs into its own 256-byte slot: one length byte, then the
        // characters. "Mine" gives 0x04 and four letters at offset 0, "/lib/x.so" gives 0x09 at
        // 256, "go" gives 0x02 at 512, and the record is 768 bytes in all.
        const TCustomTaskRequest task{u"Mine"_s, u"/lib/x.so"_s, u"go"_s};
        const QByteArray bytes = task.pack();
        QCOMPARE(bytes.size(), 768);
        QCOMPARE(bytes.mid(0, 5), QByteArray("\x04Mine"));
        QCOMPARE(bytes.mid(256, 10), QByteArray("\x09/lib/x.so"));
        QCOMPARE(bytes.mid(512, 3), QByteArray("\x02go"));
        // Unpacking gives back an equal record, and a buffer one byte short (767 bytes) yields a
        // result that tests false.
        QCOMPARE(TCustomTaskRequest::unpack(bytes), task);
        QVERIFY(!TCustomTaskRequest::unpack(bytes.chopped(1)));
    }

    void add_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        // Names are compared without letter case. A built-in kind is refused with -2, a keyboard
        // task with -3 and an existing custom task with -4; only a new name gets 1.
        QTest::newRow("built-in kind, other letter case") << u"turn off"_s << -2;
        QTest::newRow("keyboard task, other letter case") << u"paste text"_s << -3;
        QTest::newRow("custom task, other letter case") << u"MINE"_s << -4;
        QTest::newRow("new name") << u"Yours"_s << 1;
    }
    void add()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        Fixture x;
        const QByteArray before = x.file();
        QCOMPARE(x.tasks->AddCustomTask({name, u"liby.so"_s, u"start"_s}), expected);
        // On success the new record can be read back, the fixture's "Mine" keeps its library and
        // the engine's task names learn the new name. On any refusal the file must not be
        // rewritten at all.
        if (expected == 1) {
            QCOMPARE(x.tasks->ReadCustomTask(name), (TCustomTaskRequest{name, u"liby.so"_s, u"start"_s}));
            QCOMPARE(x.tasks->ReadCustomTask(u"Mine"_s).dll, u"libmine.so"_s);
            QVERIFY(x.f.engine->taskNames().isCustomTask(name));
        } else {
            QCOMPARE(x.file(), before);
        }
    }

    void addFailsWhenTheFileCannotBeWritten()
    {
        test::EngineFixture f;
        f.start();
        // With a folder where the file should be, the store cannot be written. The add answers 0
        // and logs a line naming AddCustomTask, the remove finds nothing (-2), and no names are
        // listed.
        QVERIFY(QDir().mkpath(f.configFile(u"CustomTasks.ini"_s)));   // a folder in its place
        CustomTasks tasks(f.config, f.engine->taskNames(), f.engine->log(), f.sim);
        QCOMPARE(tasks.AddCustomTask({u"Mine"_s, u"a.so"_s, u"b"_s}), 0);
        QVERIFY2(f.logLines().join(u'\n').contains(u"AddCustomTask"_s), qPrintable(f.logLines().join(u'\n')));
        QCOMPARE(tasks.RemoveCustomTask(u"Mine"_s), -2);
        QVERIFY(tasks.CustomTaskNames().isEmpty());
    }

    void remove_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        // Removal matches names without letter case; an unknown name and an empty name both give
        // -2 and leave both tasks stored.
        QTest::newRow("stored, other letter case") << u"mine"_s << 1;
        QTest::newRow("not stored") << u"Other"_s << -2;
        QTest::newRow("empty name") << QString() << -2;
    }
    void remove()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        Fixture x;
        QCOMPARE(x.tasks->AddCustomTask({u"Yours"_s, u"liby.so"_s, u"start"_s}), 1);
        QCOMPARE(x.tasks->RemoveCustomTask(name), expected);
        // After a removal only "Yours" is left; otherwise both names remain, in sorted order.
        const QStringList remaining = expected == 1 ? QStringList{u"Yours"_s} : QStringList{u"Mine"_s, u"Yours"_s};
        QCOMPARE(x.tasks->CustomTaskNames(), remaining);
        QCOMPARE(x.tasks->ReadCustomTask(u"Yours"_s).method, u"start"_s);
    }

    void namesAreSortedAndMissingTasksReadEmpty()
    {
        Fixture x;
        for (const QString &name : {u"beta"_s, u"Alpha"_s, u"Gamma"_s})
            QCOMPARE(x.tasks->AddCustomTask({name, u"l.so"_s, u"f"_s}), 1);
        // Names are sorted without regard to letter case ("Alpha", "beta", "Gamma", "Mine") and
        // keep their stored spelling. Reading "mine" returns the record spelled "Mine".
        QCOMPARE(x.tasks->CustomTaskNames(), (QStringList{u"Alpha"_s, u"beta"_s, u"Gamma"_s, u"Mine"_s}));
        QVERIFY(x.tasks->ReadCustomTask(u"Delta"_s).name.isEmpty());
        QCOMPARE(x.tasks->ReadCustomTask(u"mine"_s), (TCustomTaskRequest{u"Mine"_s, u"libmine.so"_s, u"run"_s}));
        // With the file deleted under the object, both calls show the file as it is now: no names
        // and an empty record.
        QVERIFY(QFile::remove(x.f.configFile(u"CustomTasks.ini"_s)));
        QVERIFY(x.tasks->CustomTaskNames().isEmpty());
        QVERIFY(x.tasks->ReadCustomTask(u"Mine"_s).name.isEmpty());
    }

    // The real loader: the sample library's function appends a line to $NCT_SAMPLE_FILE.
    void performThroughTheLoader_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("library");   // "sample" for the test library
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("expected");
        QTest::newRow("sample function") << u"Touch"_s << u"sample"_s << u"nct_sample_touch"_s << true;
        QTest::newRow("function not exported") << u"Touch"_s << u"sample"_s << u"nct_sample_missing"_s << false;
        QTest::newRow("library missing") << u"Touch"_s << u"/nonexistent/libnone.so"_s << u"nct_sample_touch"_s << false;
        QTest::newRow("no such custom task") << u"Untold"_s << u"sample"_s << u"nct_sample_touch"_s << false;
    }
    void performThroughTheLoader()
    {
        QFETCH(QString, task);
        QFETCH(QString, library);
        QFETCH(QString, function);
        QFETCH(bool, expected);
        // Without the sample library the whole test fails here instead of being skipped.
        QVERIFY2(QFile::exists(sampleLibrary()), "NCT_SAMPLE_LIBRARY names no file");
        // Declared before x so that it outlives the fixture, whose CustomTasks holds a reference
        // to it.
        platform::LinuxPlatform real;
        Fixture x(&real);
        const QString touched = x.f.root.file(u"touched.txt"_s);
        // Set before any call, so the sample function writes to a file inside this test's
        // temporary folder.
        qputenv("NCT_SAMPLE_FILE", QFile::encodeName(touched));
        // "sample" stands for the library path from the environment. Adding only stores the names,
        // so it succeeds even for a missing library or function. The "Untold" row performs a task
        // that was never stored.
        QCOMPARE(x.tasks->AddCustomTask({u"Touch"_s, library == u"sample"_s ? sampleLibrary() : library, function}), 1);

        QCOMPARE(x.tasks->PerformCustomTask(task), expected);
        // Every failure, including an unknown task name, leaves a log line ending "<task> failed";
        // a success leaves none.
        QCOMPARE(x.logged(task + u" failed"_s), !expected);
        if (expected) {
            // The library stays loaded; a second call runs the function again.
            QVERIFY(x.tasks->PerformCustomTask(task));
            QCOMPARE(test::readAll(touched), QByteArray("touched\ntouched\n"));
        } else {
            // On failure the function never ran. Only the rows that stored "Touch" also check the
            // loader's error text kept by the platform.
            QVERIFY(!QFile::exists(touched));
            if (task == u"Touch"_s)
                QVERIFY(!real.lastError().isEmpty());
        }
    }

    void performOnTheSimulatedPlatformOnlyRecords()
    {
        Fixture x;
        QVERIFY(x.tasks->PerformCustomTask(u"mine"_s));
        // The simulated platform records the call with the stored library and function, and the
        // name was matched without letter case. setResult then makes the next call fail, and that
        // failure is logged.
        QVERIFY(x.f.sim.callTexts().contains(u"callLibraryFunction(libmine.so, run)"_s));
        x.f.sim.setResult(u"callLibraryFunction"_s, false);
        QVERIFY(!x.tasks->PerformCustomTask(u"Mine"_s));
        QVERIFY(x.logged(u"Mine failed"_s));
    }
};

QTEST_GUILESS_MAIN(TestCustomTasks)
#include "tst_customtasks.moc"
