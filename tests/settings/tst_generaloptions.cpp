// The General Settings: what the dialog shows and greys, and applying a choice — what
// the store holds afterwards, the battery, folder and song rules, the language loaded
// once, and the change notice.

#include "EngineFixture.h"
#include "settings/GeneralOptions.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "triggers/Monitors.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Fixture: starts the engine, then builds GeneralOptions with a battery query that reads the
// `battery` member each time it is called, so a test can set `battery` before fill or apply.
struct Options {
    test::EngineFixture f;
    bool battery = false;
    std::unique_ptr<GeneralOptions> options;

    Options()
    {
        // GeneralOptions is built on a running engine, so the start must succeed first.
        QVERIFY(f.start() == Engine::StartResult::Running);
        options = std::make_unique<GeneralOptions>(*f.engine, [this] { return battery; });
    }
    // Builds a new RegStore over the fixture's HKCU.reg on each call, so every read goes to the
    // file as it stands at that moment.
    RegStore store() const { return RegStore(f.configFile(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s); }
    // A box counts as on only when its stored text is exactly "1"; a missing value or any other
    // text reads as off.
    bool flag(const QString &name) const { return store().readString(kSettingsKey, name) == u"1"_s; }
};

} // namespace

class TestGeneralOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every box flipped from what the defaults show: each lands in the store under its
    // name, in force in the engine, and the notice 1 follows once.
    void applyStoresEveryBox()
    {
        Options o;
        // With a battery reported, ShowBattery keeps whatever the form says, unlike in
        // showBatteryNeedsABattery.
        o.battery = true;
        GeneralOptionsForm form = o.options->fill();
        // Store name paired with a pointer to the form member that shows it, so one loop can flip
        // and check every box.
        const std::pair<const char *, bool GeneralOptionsForm::*> boxes[] = {
            {"Always", &GeneralOptionsForm::always},          {"Warn", &GeneralOptionsForm::warn},
            {"Beep Before", &GeneralOptionsForm::beepBefore}, {"Beep", &GeneralOptionsForm::beep},
            {"WinLirc", &GeneralOptionsForm::winLirc},        {"LowBattery", &GeneralOptionsForm::lowBattery},
            {"NTService", &GeneralOptionsForm::ntService},    {"PlayWuSong", &GeneralOptionsForm::playWuSong},
            {"ShowCPU", &GeneralOptionsForm::showCpu},        {"ShowBattery", &GeneralOptionsForm::showBattery},
            {"CheckUpdate", &GeneralOptionsForm::checkUpdate},
            {"ShowRemainingTime", &GeneralOptionsForm::showRemainingTime},
            {"BalloonHints", &GeneralOptionsForm::balloonHints},
        };
        QHash<QString, bool> expected;
        for (const auto &[name, field] : boxes) {
            // Each box is inverted from what fill returned, so every box differs from the defaults
            // whatever they are, and the new value is recorded under its store name.
            form.*field = !(form.*field);
            expected.insert(QLatin1String(name), form.*field);
        }
        form.color = 0x00ff00;
        form.weekend = 0x41;
        form.autorunForCurrentUser = true;
        // Earlier simulated calls are dropped so that the checks below only see calls made by
        // apply.
        o.f.sim.clearCalls();
        QSignalSpy changed(o.f.engine, &Engine::settingsChanged);

        // A single apply is expected to write every value, put it in force and post exactly one
        // notice.
        o.options->apply(form);

        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(o.flag(it.key()) == it.value(), qPrintable(it.key()));
        RegStore s = o.store();
        QCOMPARE(s.readInteger(kSettingsKey, u"Color"_s), 0x00ff00u);
        QCOMPARE(s.readInteger(kSettingsKey, u"Weekend"_s), 0x41u);
        // Choosing autorun for the current user stores the simulated user's name, "simuser",
        // rather than a flag.
        QCOMPARE(s.readString(kSettingsKey, u"Autorun4User"_s), u"simuser"_s);
        QCOMPARE(o.f.engine->settings().color, 0x00ff00u);
        QCOMPARE(o.f.engine->settings().warn, expected.value(u"Warn"_s));
        QCOMPARE(changed.count(), 1);
        QVERIFY(o.f.sim.callTexts().contains(u"setTaskManagerPolicy(false)"_s));
        // The filter keeps every call text that mentions postChangeNotice, so comparing with a
        // one-item list shows exactly one notice, with argument 1.
        QCOMPARE(o.f.sim.callTexts().filter(u"postChangeNotice"_s), QStringList{u"postChangeNotice(1)"_s});
    }

    // "Show Battery Lifetime" on a computer without a battery is stored off.
    void showBatteryNeedsABattery()
    {
        Options o;
        GeneralOptionsForm form = o.options->fill();
        form.showBattery = true;
        o.options->apply(form);
        // The battery member is left false, so apply turns ShowBattery off in both the engine and
        // the store even though the form asked for it.
        QVERIFY(!o.f.engine->settings().showBattery);
        QVERIFY(!o.flag(u"ShowBattery"_s));
        // The program's own battery test: the simulated computer has none.
        QVERIFY(!o.f.app->monitors().reportsBattery());
    }

    void downloadFolder_data()
    {
        QTest::addColumn<QString>("typed");
        // "%1" in a row is replaced by the test's root folder. A trailing slash is added ("%1/dl"
        // becomes "%1/dl/") and missing folders are created. A relative path, an empty text or a
        // path under a file leaves the folder as it was.
        QTest::addColumn<QString>("stored");   // "*": the folder before; "~": the home folder
        QTest::newRow("existing, no slash") << u"%1/dl"_s << u"%1/dl/"_s;
        QTest::newRow("made when missing") << u"%1/new/deeper"_s << u"%1/new/deeper/"_s;
        QTest::newRow("home") << u"~/"_s << u"~/"_s;
        QTest::newRow("relative") << u"dl"_s << u"*"_s;
        QTest::newRow("empty") << QString() << u"*"_s;
        QTest::newRow("under a file") << u"%1/file/x"_s << u"*"_s;
    }
    void downloadFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Options o;
        const QString root = o.f.root.file(u"folders"_s);
        QVERIFY(QDir().mkpath(root + u"/dl"_s));
        QVERIFY(test::writeAll(root + u"/file"_s, "x"));
        const QString before = o.f.engine->settings().downloadDir;
        GeneralOptionsForm form = o.options->fill();
        // Only texts containing "%1" are placed under the root; "~/" and "dl" reach apply exactly
        // as typed.
        form.downloadDir = typed.contains(u"%1"_s) ? typed.arg(root) : typed;
        o.options->apply(form);
        // "*" expects the folder read before apply, and "~/" expects the home path with a slash,
        // so the tilde must be expanded. Any other value is the root-based path.
        const QString expected = stored == u"*"_s   ? before
                                 : stored == u"~/"_s ? QDir::homePath() + u"/"_s
                                                     : stored.arg(root);
        QCOMPARE(o.f.engine->settings().downloadDir, expected);
        // Every accepted folder exists as a directory afterwards, which proves "new/deeper" was
        // created with its parent.
        if (stored != u"*"_s)
            QVERIFY(QFileInfo(expected).isDir());
    }

    // A song that exists is kept in the engine and the store. A path to a missing file clears both
    // to empty instead of keeping the earlier song.
    void wakeUpSongMustExist()
    {
        Options o;
        const QString song = o.f.root.file(u"song.wav"_s);
        QVERIFY(test::writeAll(song, "RIFF"));
        GeneralOptionsForm form = o.options->fill();
        form.wuSong = song;
        o.options->apply(form);
        QCOMPARE(o.f.engine->settings().wuSong, song);
        QCOMPARE(o.store().readString(kSettingsKey, u"WuSong"_s), song);
        form.wuSong = song + u".gone"_s;
        o.options->apply(form);
        QCOMPARE(o.f.engine->settings().wuSong, QString());
        QCOMPARE(o.store().readString(kSettingsKey, u"WuSong"_s), QString());
    }

    // Applying twice with the same language loads it the first time only.
    void languageLoadedOnce()
    {
        Options o;
        QSignalSpy loaded(o.f.engine, &Engine::languageChanged);
        GeneralOptionsForm form = o.options->fill();
        QCOMPARE(form.language, u"English"_s);
        // Languages are listed without the ".lng" extension; the fixture has English and German.
        QCOMPARE(o.options->languages(), (QStringList{u"English"_s, u"German"_s}));
        form.language = u"German"_s;
        o.options->apply(form);
        o.options->apply(form);
        // The second apply with an unchanged language emits no languageChanged.
        QCOMPARE(loaded.count(), 1);
        // The engine keeps the file name with ".lng", while fill reports the bare name.
        QCOMPARE(o.f.engine->currentLanguage(), u"German.lng"_s);
        QCOMPARE(o.options->fill().language, u"German"_s);
    }

    // Greying by system version; automatic logon as the platform allows it.
    void greying_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("autoLogonUnavailable");
        QTest::addColumn<bool>("autoLogon");
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("disableCtrl");
        // Version codes 5, 11 and 21 go to the simulated platform. At 5 automatic logon and the
        // service are greyed. At 21 the Ctrl+Alt+Del box is greyed.
        QTest::newRow("98") << 5 << QString() << false << false << true;
        QTest::newRow("XP") << 11 << QString() << true << true << true;
        QTest::newRow("10") << 21 << QString() << true << true << false;
        QTest::newRow("10, no display manager") << 21 << u"no display manager found"_s << false << true << false;
    }
    void greying()
    {
        QFETCH(int, version);
        QFETCH(QString, autoLogonUnavailable);
        QFETCH(bool, autoLogon);
        QFETCH(bool, service);
        QFETCH(bool, disableCtrl);
        test::EngineFixture f;
        // The setting is "1" before start, so fill's disCtrlAltDel shows whether the version lets
        // it stand: true at 5 and 11, false at 21.
        f.setSetting(u"DisCtrlAltDel"_s, u"1"_s);
        f.sim.fakes().versionCode = version;
        f.sim.fakes().autoLogonUnavailable = autoLogonUnavailable;
        // The platform reports logon as on, so look.autoLogonOn matching autoLogon shows that
        // greyed logon always reads as off.
        f.sim.fakes().autoLogonOn = true;
        QVERIFY(f.start() == Engine::StartResult::Running);
        const GeneralOptions options(*f.engine, {});
        const GeneralOptionsLook look = options.look();
        QCOMPARE(look.autoLogonEnabled, autoLogon);
        QCOMPARE(look.autoLogonOn, autoLogon);
        QCOMPARE(look.serviceEnabled, service);
        QCOMPARE(look.disableCtrlEnabled, disableCtrl);
        QCOMPARE(options.fill().disCtrlAltDel, disableCtrl);
        // Greyed logon always gives a reason, and a reason reported by the platform appears within
        // it.
        if (!autoLogon)
            QVERIFY(!look.autoLogonWhyNot.isEmpty());
        if (!autoLogonUnavailable.isEmpty())
            QVERIFY(look.autoLogonWhyNot.contains(autoLogonUnavailable));
    }

    // "Autorun only for current user" compares the user name without regard to case.
    void autorunForTheCurrentUserInAnyCase()
    {
        test::EngineFixture f;
        // The stored "SimUser" differs only in letter case from the simulated "simuser", yet fill
        // still ticks the box.
        f.setSetting(u"Autorun4User"_s, u"SimUser"_s);
        QVERIFY(f.start() == Engine::StartResult::Running);
        QVERIFY(GeneralOptions(*f.engine, {}).fill().autorunForCurrentUser);
    }
};

QTEST_GUILESS_MAIN(TestGeneralOptions)
#include "tst_generaloptions.moc"
