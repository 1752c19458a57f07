// The start of the program on the simulated platform: folders, log, settings, language,
// old files, pending messages, the autostart entry and the "Path" value.

#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "core/Engine.h"
#include "platform/Clock.h"
#include "platform/sim/SimPlatform.h"
#include "settings/RegStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

// Each slot builds its own Fixture, so no engine, clock or folder carries over from one test to
// the next; the one shared thing, the NOCTURO_LANGUAGE_DIR variable, is put back inside
// missingLanguageEndsTheProgram.
class TestEngine : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared first on purpose: members are initialised in declaration order, and program and
        // config below call root.file(), so moving root after them would use it before it exists.
        test::TempFolder root;
        platform::SimPlatform sim;
        // Fixed at 12 December 2026 08:00, which is why the start line in the log reads
        // "12/12/2026, 08:00:00".
        platform::ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(8, 0))};
        test::ScriptedPrompt prompt;
        QString program = root.file(u"program"_s);
        // Not created by the Fixture; tests that place files there before start call mkpath
        // themselves, and unusableConfigFolderStartsWithDefaults reassigns it before start().
        QString config = root.file(u"config"_s);
        // Each start() makes a new Engine and the assignment destroys the previous one, so
        // firstStart's second start works on the same folders with a fresh engine.
        std::unique_ptr<Engine> engine;

        // Only the program folder is made up front; the config folder is left to the engine, so
        // firstStart also shows that the engine creates it and writes nct.log there.
        Fixture() { QDir().mkpath(program); }

        // Builds the argument list, wires the scripted prompt before start() so any question asked
        // during start is recorded, and passes the caller's steps (empty by default) to the
        // engine.
        Engine::StartResult start(QStringList extra = {}, Engine::StartSteps steps = {})
        {
            // The first element stands in the executable's place, as in a real argument list;
            // "--config" sends the engine's files into this test's config folder, where log() and
            // configFile() read them back.
            QStringList args{program + u"/nocturo"_s, u"--config"_s, config};
            args << extra;
            engine = std::make_unique<Engine>(sim, clock, Engine::Options{program, args, true, {}});
            engine->setPrompt(&prompt);
            engine->setStartSteps(std::move(steps));
            return engine->start();
        }
        // Reads the engine's log from the config folder line by line; an unusable config folder
        // gives nothing to read.
        QStringList log() const { return test::readLines(config + u"/nct.log"_s); }
        QString configFile(const QString &name) const { return config + u"/"_s + name; }
    };

private Q_SLOTS:
    void firstStart()
    {
        Fixture f;
        QCOMPARE(f.start(), Engine::StartResult::Running);
        const QStringList log = f.log();
        // The first two lines describe the simulated system; the third is the clock's time
        // followed by the start message.
        QCOMPARE(log.value(0), u"OS: Simulated Linux sim"_s);
        QCOMPARE(log.value(1), u"OS Bits: 64"_s);
        QCOMPARE(log.value(2), u"12/12/2026, 08:00:00 NCT 5.20 - Start"_s);
        QCOMPARE(f.engine->settings().language, u"English.lng"_s);
        // Text slot 51 of the loaded English.lng reads "Turn Off", which proves the language file
        // was loaded, not only named.
        QCOMPARE(f.engine->texts().text(51), u"Turn Off"_s);
        QCOMPARE(f.engine->advancedSettings(), AdvancedSettings{});
        // A clean first start asks the person nothing and beeps at nothing.
        QVERIFY(f.prompt.shown.isEmpty());

        // An administrator's start registers the autostart entry for every user and
        // leaves the program folder as "Path"; "Language" needs an existing key.
        const auto run = f.sim.runEntry(true, u"nocturo"_s);
        QVERIFY(run.has_value());
        QVERIFY2(run->endsWith(u" /Startup"_s), qPrintable(*run));
        // On a first start no settings key exists yet, so no task manager policy is applied; the
        // second start below reads the key and calls setTaskManagerPolicy(false).
        QCOMPARE(f.sim.callTexts().filter(u"setTaskManagerPolicy"_s), QStringList{});  // no key read
        // The simulated registry root lives in HKCU.reg inside the config folder and is read
        // through the same RegStore the engine writes with.
        RegStore store(f.configFile(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s);
        // The stored Path is the absolute program folder with one trailing slash.
        QCOMPARE(store.readString(kSettingsKey, u"Path"_s), QDir(f.program).absolutePath() + u"/"_s);
        QVERIFY(!store.valueExists(kSettingsKey, u"Language"_s));

        // The second start finds the key: the language is stored, the entry is not rewritten.
        f.sim.clearCalls();
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QVERIFY(!f.sim.wasCalled(u"setRunEntry"_s));
        QCOMPARE(f.sim.callTexts().filter(u"setTaskManagerPolicy"_s), QStringList{u"setTaskManagerPolicy(false)"_s});
        QCOMPARE(store.readString(kSettingsKey, u"Language"_s), u"English.lng"_s);
    }

    void withoutAdministratorRightsNothingSystemWideIsWritten()
    {
        Fixture f;
        f.sim.fakes().administrator = false;
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QVERIFY(!f.sim.wasCalled(u"setRunEntry"_s));
        // Without administrator rights not even the HKCU.reg file is created, so neither Path nor
        // Language is written.
        QVERIFY(!QFile::exists(f.configFile(u"HKCU.reg"_s)));
    }

    void missingLanguageEndsTheProgram()
    {
        Fixture f;
        const QByteArray saved = qgetenv("NOCTURO_LANGUAGE_DIR");
        // The folder is never created, so no language file can be found in it.
        qputenv("NOCTURO_LANGUAGE_DIR", f.root.file(u"nolanguages"_s).toUtf8());
        const auto result = f.start();
        // Restored before QCOMPARE, because a failing QCOMPARE returns at once and would otherwise
        // leave the variable changed for the later tests in this process.
        qputenv("NOCTURO_LANGUAGE_DIR", saved);
        QCOMPARE(result, Engine::StartResult::EndProgram);
        // The prompt records a beep first, then the error text, and start() returns EndProgram
        // instead of Running.
        QCOMPARE(f.prompt.shown, (QStringList{u"beep"_s, u"error: The language file not found."_s}));
    }

    // The switch matches "/Startup" in any case and the bare word "startup", but not as part of a
    // longer path nor as the value that follows "--config".
    void startupSwitch_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("atLogon");
        QTest::newRow("/Startup") << QStringList{u"/Startup"_s} << true;
        QTest::newRow("any case") << QStringList{u"/STARTUP"_s} << true;
        QTest::newRow("bare word") << QStringList{u"startup"_s} << true;
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("part of a folder name") << QStringList{u"--config"_s, u"/home/x/StartupFiles"_s} << false;
        QTest::newRow("a folder named like it") << QStringList{u"--config"_s, u"/Startup"_s} << false;
    }
    void startupSwitch()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, atLogon);
        // The program name is prepended because hasStartupSwitch is given the whole argument list,
        // program path included.
        QStringList all{u"nocturo"_s};
        all << args;
        QCOMPARE(Engine::hasStartupSwitch(all), atLogon);
        // Only rows that carry the switch start an engine; such a start is marked as at logon and
        // logs a "Login" line with the simulated user's name.
        if (atLogon) {
            Fixture f;
            f.start(args);
            QVERIFY(f.engine->startedAtLogon());
            QVERIFY2(f.log().last().endsWith(u" - Login simuser"_s), qPrintable(f.log().last()));
        }
    }

    void oldFilesAndPendingMessages()
    {
        Fixture f;
        QDir().mkpath(f.config);
        // Both copies exist; after start the config folder still holds "current list", so the
        // program folder's older list does not overwrite it.
        test::writeAll(f.program + u"/Nocturo.cfg"_s, "old list");
        test::writeAll(f.configFile(u"Nocturo.cfg"_s), "current list");
        // HotKey.ini exists only in the program folder; after start a byte-for-byte copy, CR LF
        // endings included, is in the config folder.
        test::writeAll(f.program + u"/HotKey.ini"_s, "[K]\r\n");
        // CustomEvents.ini is renamed to CustomTasks.ini with its content unchanged and the old
        // name gone.
        test::writeAll(f.configFile(u"CustomEvents.ini"_s), "[Custom]\r\n");
        // Each line of Messages.txt becomes one pending message, the file is deleted afterwards,
        // and each message is logged once.
        test::writeAll(f.configFile(u"Messages.txt"_s), "Backup finished\r\nDisk almost full\r\n");
        f.start();
        QCOMPARE(test::readAll(f.configFile(u"Nocturo.cfg"_s)), QByteArray("current list"));
        QCOMPARE(test::readAll(f.configFile(u"HotKey.ini"_s)), QByteArray("[K]\r\n"));
        QCOMPARE(test::readAll(f.configFile(u"CustomTasks.ini"_s)), QByteArray("[Custom]\r\n"));
        QVERIFY(!QFile::exists(f.configFile(u"CustomEvents.ini"_s)));
        QCOMPARE(f.engine->pendingMessages(), (QStringList{u"Backup finished"_s, u"Disk almost full"_s}));
        QVERIFY(!QFile::exists(f.configFile(u"Messages.txt"_s)));
        QVERIFY(f.log().filter(u" - Message: Disk almost full"_s).size() == 1);
    }

    // When CustomTasks.ini already exists, the rename is skipped and neither file is touched.
    void bothCustomTaskFilesStayAsTheyAre()
    {
        Fixture f;
        QDir().mkpath(f.config);
        test::writeAll(f.configFile(u"CustomEvents.ini"_s), "old");
        test::writeAll(f.configFile(u"CustomTasks.ini"_s), "new");
        f.start();
        QCOMPARE(test::readAll(f.configFile(u"CustomEvents.ini"_s)), QByteArray("old"));
        QCOMPARE(test::readAll(f.configFile(u"CustomTasks.ini"_s)), QByteArray("new"));
    }

    void unusableConfigFolderStartsWithDefaults()
    {
        Fixture f;
        // afile is a plain file, so no folder can be created below it and the engine has to run
        // without a usable config folder.
        test::writeAll(f.root.file(u"afile"_s), "x");
        f.config = f.root.file(u"afile/config"_s);   // below a file: can never be created
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QCOMPARE(f.engine->settings().color, Settings{}.color);
        // With nothing read, the weekend falls back to 96 (bits 32 and 64) and the color to a
        // default-built Settings.
        QCOMPARE(f.engine->settings().weekend, 96u);
    }

    void damagedStoreKeepsWhatItCanRead()
    {
        Fixture f;
        QDir().mkpath(f.config);
        // Good lines surround a line with an open quote and a line of raw bytes; the reader keeps
        // Warn and Weekend and skips the rest.
        test::writeAll(f.configFile(u"HKCU.reg"_s),
                       "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings]\r\n"
                       "\"Warn\"=\"1\"\r\n"
                       "\"Broken=\r\n"
                       "\x01\x02\xff garbage\r\n"
                       "\"Weekend\"=dword:00000041\r\n");
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QCOMPARE(f.engine->settings().warn, true);
        // dword:00000041 is hexadecimal, 0x41 = 65.
        QCOMPARE(f.engine->settings().weekend, 65u);
        // The damage is logged as a handled error, not raised, so start still returns Running.
        QVERIFY(f.log().filter(u" - handled"_s).size() >= 1);
    }

    // The subsystems' steps run in the order of the start, each guarding itself; a logon
    // start with start-up programs still waiting keeps running without tasks.
    void startStepsInOrder_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("running");
        // The full list of ten steps in the order the engine runs them.
        const QStringList all{u"serial"_s, u"awake"_s, u"delayed"_s, u"service"_s, u"power"_s, u"hotkeys"_s,
                              u"idle"_s, u"listener"_s, u"infrared"_s, u"requests"_s};
        // The negative lookahead drops the one name that starts with "delayed", leaving nine
        // steps: delayed programs run only on a logon start.
        QTest::newRow("normal start") << QStringList{} << 0 << QStringList(all).filter(QRegularExpression(u"^(?!delayed)"_s))
                                      << true;
        QTest::newRow("logon, programs waiting") << QStringList{u"/Startup"_s} << 2 << all << true;
        // A logon start with nothing waiting runs the first four steps, then returns something
        // other than Running.
        QTest::newRow("logon, nothing to do") << QStringList{u"/Startup"_s} << 0
                                              << QStringList{u"serial"_s, u"awake"_s, u"delayed"_s, u"service"_s} << false;
    }
    void startStepsInOrder()
    {
        QFETCH(QStringList, args);
        QFETCH(int, waiting);
        QFETCH(QStringList, steps);
        QFETCH(bool, running);
        Fixture f;
        QStringList ran;
        // Returns a lambda that appends the given name; name points to a string literal, so it
        // stays valid for as long as the lambda lives.
        const auto step = [&ran](const char *name) { return [&ran, name] { ran << QString::fromLatin1(name); }; };
        Engine::StartSteps s;
        // Throws on purpose: every row expects the start to log "Start port busy - handled" and go
        // on with the next step.
        s.openSerialLink = [&ran] {
            ran << u"serial"_s;
            throw std::runtime_error("port busy");   // logged; the start goes on
        };
        // The row's waiting count is what the engine gets back as the number of start-up programs
        // still pending.
        s.startDelayedPrograms = [&ran, waiting] {
            ran << u"delayed"_s;
            return waiting;
        };
        s.announceAwake = step("awake");
        s.startBackgroundService = step("service");
        s.connectPowerEvents = step("power");
        s.registerHotKeys = step("hotkeys");
        s.loadIdleTable = step("idle");
        s.startNetworkListener = step("listener");
        s.connectInfrared = step("infrared");
        s.startRequestServer = step("requests");
        QDir().mkpath(f.config);
        // Every row starts with Always stored as "0" under the settings key, so the rows differ
        // only in the switch and the waiting count.
        RegStore(f.configFile(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s).writeString(kSettingsKey, u"Always"_s, u"0"_s);
        // Compared as a bool, so the rows do not pin which non-running result is returned.
        QCOMPARE(f.start(args, s) == Engine::StartResult::Running, running);
        QCOMPARE(ran, steps);
        QVERIFY2(!f.log().filter(u" - Start port busy - handled"_s).isEmpty(), qPrintable(f.log().join(u'\n')));
    }

    void stopAndSessionEnd()
    {
        Fixture f;
        f.start();
        f.sim.clearCalls();
        f.engine->sessionEnding();
        f.engine->stop();   // the normal end after the session's end adds nothing
        // After clearCalls the only platform calls are two postChangeNotice(3), one from the
        // session end and one from stop().
        QCOMPARE(f.sim.callTexts(), (QStringList{u"postChangeNotice(3)"_s, u"postChangeNotice(3)"_s}));
        const QStringList log = f.log();
        // The second-to-last log line is the log-off with an unknown reason; the last is the stop.
        QVERIFY(log[log.size() - 2].endsWith(u" - Log Off - Unknown reason"_s));
        QVERIFY(log.last().endsWith(u" - Stop"_s));
    }
};

// Creates a QCoreApplication and runs every private slot; the moc include below is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
