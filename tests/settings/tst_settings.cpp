// Reading the settings key at start: defaults, flag texts, type errors and their guards,
// and the values of "Settings.ini".

#include "TestSupport.h"
#include "settings/ConfigFolder.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Header of a registry export text that opens the settings key; each test appends its own value
// lines after it, in the same CRLF form.
const QByteArray kHeader = "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings]\r\n";
}

// Each test slot builds its own Fixture or TempFolder, so no files or log lines carry over between
// rows or tests.
class TestSettings : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared first so it exists before log, whose file lies inside it, and is destroyed
        // last.
        test::TempFolder dir;
        // The log file only appears once something is logged; its first line is then a header,
        // which the tests skip.
        Log log{dir.file(QStringLiteral("nct.log")), {QStringLiteral("Test OS"), {}, false}};
        // Rebuilt on every read, so it loads the file as it is now, including what writers stored
        // through the previous instance.
        std::unique_ptr<RegStore> store;

        // A null values array skips writing, so the read sees either no file or the file left by
        // earlier writes; an empty but non-null array would still write the header alone.
        Settings read(const QByteArray &values, QList<bool> *policy = nullptr)
        {
            if (!values.isNull())
                test::writeAll(dir.file(QStringLiteral("HKCU.reg")), kHeader + values);
            store = std::make_unique<RegStore>(dir.file(QStringLiteral("HKCU.reg")),
                                               QStringLiteral("HKEY_CURRENT_USER"));
            Settings s;
            // The callback records each on/off it is handed when a policy list is given; without
            // one the calls are dropped.
            SettingsStore(*store, log).readAtStart(s, [&](bool on) {
                if (policy)
                    policy->append(on);
            });
            return s;
        }
        QStringList logLines() const { return test::readLines(log.path()); }
    };

private Q_SLOTS:
    void noKeyGivesEveryDefault()
    {
        Fixture f;
        QList<bool> policy;
        const Settings s = f.read(QByteArray(), &policy);
        // Comparing against a default-built Settings covers every field; the checks below pin a
        // few defaults to their numbers.
        QCOMPARE(s, Settings{});
        QCOMPARE(s.color, 0xFF8080u);
        QCOMPARE(s.weekend, 96u);
        QCOMPARE(s.remotePort, 14476u);
        QCOMPARE(s.language, QStringLiteral("English.lng"));
        QVERIFY(policy.isEmpty());     // nothing read, nothing applied
        // No error was met, so the log file was never created.
        QVERIFY(!QFile::exists(f.log.path()));
    }

    // Only the exact text "0" turns a flag off; empty text, other text and "0 " with a trailing
    // blank all read as on, so the text is not trimmed.
    void flagTexts_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("one") << QByteArray("\"1\"") << true;
        QTest::newRow("zero") << QByteArray("\"0\"") << false;
        QTest::newRow("empty") << QByteArray("\"\"") << true;
        QTest::newRow("x") << QByteArray("\"x\"") << true;
        QTest::newRow("zero with blank") << QByteArray("\"0 \"") << true;
    }
    void flagTexts()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, on);
        Fixture f;
        // "Always" defaults to on and "Warn" to off: both must follow the stored text.
        const Settings s = f.read("\"Always\"=" + stored + "\r\n\"Warn\"=" + stored + "\r\n");
        QCOMPARE(s.always, on);
        QCOMPARE(s.warn, on);
    }

    void valuesOfEveryType()
    {
        Fixture f;
        QList<bool> policy;
        const Settings s = f.read("\"Color\"=dword:00123456\r\n"
                                  "\"DisCtrlAltDel\"=\"1\"\r\n"
                                  "\"Autorun4User\"=\"  alice \"\r\n"
                                  "\"Weekend\"=dword:00000003\r\n"
                                  "\"RemotePort\"=dword:00003a98\r\n"
                                  "\"DownloadDir\"=\"/data/dl\"\r\n"
                                  "\"REProtocol\"=\"0\"\r\n"
                                  "\"ComPort\"=\"COM3\"\r\n",
                                  &policy);
        QCOMPARE(s.color, 0x123456u);
        // Blanks on both sides of the stored name are trimmed.
        QCOMPARE(s.autorun4User, QStringLiteral("alice"));
        QCOMPARE(s.weekend, 3u);
        // The dword 00003a98 is hex for 15000.
        QCOMPARE(s.remotePort, 15000u);
        // A trailing slash is added to the stored folder.
        QCOMPARE(s.downloadDir, QStringLiteral("/data/dl/"));
        QCOMPARE(s.reProtocol, 0);
        QCOMPARE(s.comPort, QStringLiteral("COM3"));
        // For this set of values the policy callback was handed exactly one value, on.
        QCOMPARE(policy, QList<bool>{true});
    }

    // A value with its own guard takes its default, logs, and the reading goes on.
    void ownGuards_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("Weekend as string") << QByteArray("\"Weekend\"=\"96\"\r\n");
        QTest::newRow("RemotePort as string") << QByteArray("\"RemotePort\"=\"1\"\r\n");
        // 0x11170 is 70000, past the largest port number 65535.
        QTest::newRow("RemotePort out of range") << QByteArray("\"RemotePort\"=dword:00011170\r\n");
        QTest::newRow("REProtocol x") << QByteArray("\"REProtocol\"=\"x\"\r\n");
        QTest::newRow("REProtocol as dword") << QByteArray("\"REProtocol\"=dword:00000000\r\n");
    }
    void ownGuards()
    {
        QFETCH(QByteArray, stored);
        Fixture f;
        // The bad value sits between Color and ComPort, so the checks show that what came before
        // it counted and that it did not stop what follows.
        const Settings s = f.read("\"Color\"=dword:00000001\r\n" + stored + "\"ComPort\"=\"COM2\"\r\n");
        // Whichever of the three is bad, all keep their defaults, as the other two are absent in
        // every row.
        QCOMPARE(s.weekend, 96u);
        QCOMPARE(s.remotePort, 14476u);
        QCOMPARE(s.reProtocol, 1);
        QCOMPARE(s.color, 1u);                          // before the bad value
        QCOMPARE(s.comPort, QStringLiteral("COM2"));    // after it: still read
        const QStringList lines = f.logLines();
        QCOMPARE(lines.size(), 2);                      // header and one entry
        QVERIFY2(lines[1].endsWith(QLatin1String(" - handled")), qPrintable(lines[1]));
    }

    // Any other error ends the reading: later values keep their defaults.
    void sharedGuardEndsReading_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("Color as string") << QByteArray("\"Color\"=\"red\"\r\n");
        QTest::newRow("flag as dword") << QByteArray("\"Always\"=dword:00000000\r\n");
    }
    void sharedGuardEndsReading()
    {
        QFETCH(QByteArray, stored);
        Fixture f;
        QList<bool> policy;
        // Warn and Weekend follow the bad value; had reading gone on, Warn would be on and Weekend
        // 1.
        const Settings s = f.read(stored + "\"Warn\"=\"1\"\r\n\"Weekend\"=dword:00000001\r\n", &policy);
        QCOMPARE(s.warn, false);
        QCOMPARE(s.weekend, 96u);
        // In the "flag as dword" row Color is absent; in both rows it ends on its default.
        QCOMPARE(s.color, Settings{}.color);
        // Ending early also means the policy callback is never called.
        QVERIFY(policy.isEmpty());
        QCOMPARE(f.logLines().size(), 2);
        QVERIFY(f.logLines()[1].contains(QLatin1String("Settings ")));
    }

    void laterReadsAndWriters()
    {
        Fixture f;
        // These three values are read afterwards by separate calls through a second SettingsStore
        // on the same RegStore.
        Settings s = f.read("\"Language\"=\"German.lng\"\r\n\"PasswordProt\"=\"7\"\r\n\"Passw\"=\"abc\"\r\n");
        const SettingsStore store(*f.store, f.log);
        store.readLanguage(s);
        store.readPasswordProt(s);
        store.readPassw(s);
        QCOMPARE(s.language, QStringLiteral("German.lng"));
        // The string "7" is not converted into the number 7.
        QCOMPARE(s.passwordProt, 1031u);      // a string where a number belongs
        QCOMPARE(s.passw, QStringLiteral("abc"));

        store.writeFlag(QStringLiteral("Warn"), true);
        store.writeDWord(QStringLiteral("Weekend"), 65);
        store.writeProgramPath(QStringLiteral("/opt/nocturo/"));
        // A null array keeps the file the writers just changed, and the fresh RegStore reloads it,
        // so the values written above are read back.
        Settings again = f.read(QByteArray());
        QCOMPARE(again.warn, true);
        QCOMPARE(again.weekend, 65u);
        QCOMPARE(f.store->readString(kSettingsKey, QStringLiteral("Path")), QStringLiteral("/opt/nocturo/"));
        // A flag is stored as the string "1", a text the flag reader takes as on.
        QCOMPARE(f.store->value(kSettingsKey, QStringLiteral("Warn"))->text, QStringLiteral("1"));
    }

    void languageIsNotWrittenIntoAMissingKey()
    {
        Fixture f;
        f.read(QByteArray());
        SettingsStore(*f.store, f.log).writeLanguage(QStringLiteral("German.lng"));
        // With no key present, writeLanguage leaves the store without the key rather than creating
        // it.
        QVERIFY(!f.store->keyExists(kSettingsKey));
    }

    // Downloads and screen captures go into the download folder: the desktop's Downloads
    // folder is made when a fresh account has none yet (only logged when simulated); a
    // folder the person chose is never made.
    void downloadFolderReady_data()
    {
        QTest::addColumn<QString>("folder");     // relative to the test's folder; "" none
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("exists");        // afterwards
        QTest::addColumn<QString>("logged");
        QTest::newRow("default, missing") << u"home/Downloads"_s << false << true << true
                                          << u"Download folder created: "_s;
        QTest::newRow("default, missing, simulated") << u"home/Downloads"_s << true << true << false
                                                     << u"Simulated: create the download folder "_s;
        QTest::newRow("default, cannot be made") << u"file/Downloads"_s << false << false << false
                                                 << u"Folders Cannot create "_s;
        QTest::newRow("chosen, missing") << u"chosen"_s << false << false << false << QString();
        QTest::newRow("chosen, there") << u"there"_s << false << true << true << QString();
        QTest::newRow("none") << QString() << false << false << false << QString();
    }
    void downloadFolderReady()
    {
        QFETCH(QString, folder);
        QFETCH(bool, simulated);
        QFETCH(bool, ready);
        QFETCH(bool, exists);
        QFETCH(QString, logged);
        Fixture f;
        // A plain file named "file" blocks making any folder beneath it, which drives the "cannot
        // be made" row.
        QVERIFY(test::writeAll(f.dir.file(u"file"_s), "not a folder"));
        QVERIFY(QDir(f.dir.path()).mkdir(u"there"_s));
        Folders folders;
        // The default keeps a trailing slash, as path does below, so the two are equal when the
        // row names the default folder.
        folders.download = f.dir.file(u"home/Downloads/"_s);
        // Only for this row is the default moved under the blocking file, so the path still counts
        // as the default.
        if (folder == u"file/Downloads"_s)
            folders.download = f.dir.file(folder) + u'/';
        // An empty folder gives a null path, the "none" row.
        const QString path = folder.isEmpty() ? QString() : f.dir.file(folder) + u'/';

        QCOMPARE(nct::downloadFolderReady(path, folders, f.log, simulated), ready);
        // The emptiness check keeps the "none" row from counting whatever f.dir.file gives for an
        // empty name.
        QCOMPARE(QFileInfo(f.dir.file(folder)).isDir() && !folder.isEmpty(), exists);
        const QStringList lines = f.logLines().mid(1);   // after the log's header
        if (logged.isEmpty()) {
            QCOMPARE(lines, QStringList{});
        } else {
            QCOMPARE(lines.size(), 1);
            // The expected entry is the log's " - " separator, the row's message, then the path.
            QVERIFY2(lines[0].contains(u" - "_s + logged + path), qPrintable(lines[0]));
        }
    }

    void advancedSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("warn");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("port");
        // With no Settings.ini each value takes its default: 15, 3 and 2050.
        QTest::newRow("absent") << QByteArray() << 15 << 3 << 2050;
        QTest::newRow("all set") << QByteArray("[General]\r\nWarnBeforeTask=30\r\nWaitBeforeKillApplication=5\r\nWakeOnLanPort=9\r\n")
                                 << 30 << 5 << 9;
        // Section and key names match regardless of case and bare LF line ends are read; keys left
        // out still default.
        QTest::newRow("lower case, LF") << QByteArray("[general]\nwarnbeforetask=20\n") << 20 << 3 << 2050;
        // Text that is no number, and a port of 99999, each leave the default in place.
        QTest::newRow("junk") << QByteArray("[General]\r\nWarnBeforeTask=soon\r\nWakeOnLanPort=99999\r\n")
                              << 15 << 3 << 2050;
    }
    void advancedSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, warn);
        QFETCH(int, wait);
        QFETCH(int, port);
        test::TempFolder dir;
        // A null ini skips writing, so the folder holds no Settings.ini at all.
        if (!ini.isNull())
            test::writeAll(dir.file(QStringLiteral("Settings.ini")), ini);
        const AdvancedSettings a = readAdvancedSettings(dir.path());
        QCOMPARE(a.warnBeforeTask, warn);
        QCOMPARE(a.waitBeforeKillApplication, wait);
        QCOMPARE(int(a.wakeOnLanPort), port);
    }
};

// Runs the slots with a non-GUI application object; the moc include supplies the meta-object code
// for the Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
