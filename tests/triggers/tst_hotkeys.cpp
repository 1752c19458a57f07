// Hot keys on the simulated platform: registration from "HotKey.ini" at start, a press
// setting the bound task, the Hot Keys dialog's rules over the registrations and the
// file, and one password box however many presses arrive while it is open.

#include "EngineFixture.h"
#include "app/Application.h"
#include "core/TaskList.h"
#include "platform/UserPrompt.h"
#include "triggers/BindingEditor.h"
#include "triggers/HotKeyText.h"
#include "triggers/HotKeys.h"
#include "util/IniFile.h"

#include <QTest>

using namespace nct;
using namespace nct::hotkey;
using namespace Qt::StringLiterals;

namespace {

// Starts an engine, first writing "HotKey.ini" into its config folder when bytes are given, and
// keeps the application's HotKeys. The file must exist before `f.start()`, because registration
// happens then. The helpers below read the simulator's call record, the task list and the file as
// they stand, so they show the effect of whatever the test did just before.
struct Fixture {
    test::EngineFixture f;
    HotKeys *hotKeys = nullptr;   // the program's: registered at its start step

    explicit Fixture(const QByteArray &hotKeyIni = {})
    {
        // An empty array writes no file, so the start finds no "HotKey.ini" at all.
        if (!hotKeyIni.isEmpty())
            test::writeAll(f.configFile(u"HotKey.ini"_s), hotKeyIni);
        f.start();
        hotKeys = &f.app->hotKeys();
    }
    Engine &e() { return *f.engine; }
    // The texts of the simulator's registration calls, in call order, to compare with
    // `registration(code)`.
    QStringList registrations() const
    {
        QStringList out;
        for (const auto &call : f.sim.calls())
            if (call.name.endsWith(u"registerHotKey"_s))
                out << call.text();
        return out;
    }
    // The newest task: name, parameter and how far ahead it is due.
    std::tuple<QString, QString, qint64> newest()
    {
        const TaskList &list = e().tasks();
        // No task yet gives an empty name, an empty parameter and 0.
        if (list.count() == 0)
            return {};
        const auto &t = list.at(list.count() - 1);
        // Due time less the fixture clock's now: a Beep set 50 ms ahead gives 50.
        return {t.name, t.parameter, t.dueAtMs - f.clock->now().toMSecsSinceEpoch()};
    }
    // Reads the file anew on each call, so it shows what `save()` last wrote.
    QStringList fileSections() const { return IniFile(f.configFile(u"HotKey.ini"_s)).sections(); }
};

// The call text a registration of `code` is expected to leave: the code, then its virtual key and
// its platform modifier flags.
QString registration(quint32 code)
{
    return u"registerHotKey(%1, %2, %3)"_s.arg(code).arg(virtualKey(code)).arg(platformModifiers(code));
}

} // namespace

class TestHotKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startRegistersTheReadableSections()
    {
        // "Foo+F5" does not read, "alt + ctrl + f5" reads as Ctrl+Alt+F5 (0x74), and the second
        // [Ctrl+Alt+H] adds no registration of its own. That leaves two registrations, in file
        // order.
        Fixture x("[Ctrl+Alt+H]\nTask=Beep\n[Foo+F5]\nTask=Beep\n[alt + ctrl + f5]\nTask=Standby\n"
                  "[Ctrl+Alt+H]\nTask=Message\n"_ba);
        QCOMPARE(x.registrations(), (QStringList{registration(kCtrl | kAlt | 'H'), registration(kCtrl | kAlt | 0x74)}));
        QCOMPARE(x.hotKeys->registeredCodes(), (QList<quint32>{kCtrl | kAlt | 'H', kCtrl | kAlt | 0x74}));
    }

    // `ahead` follows the task, not the key word: 50 ms for Beep and Message, 500 ms for Standby
    // and Screen Saver, also when Screen Saver comes from Task beside an Event.
    void pressSetsTheBoundTask_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<qint64>("ahead");
        QTest::newRow("Beep 50 ms") << "[Ctrl+Alt+H]\nTask=Beep\n"_ba << (kCtrl | kAlt | 'H') << u"Beep"_s << u""_s << 50LL;
        QTest::newRow("Event-only Standby 500 ms")
            << "[Win+S]\nEvent=Standby\n"_ba << (kWin | 'S') << u"Standby"_s << u""_s << 500LL;
        QTest::newRow("hand-written text")
            << "[alt+ctrl+f5]\nTask=Message\nParameter=hello\n"_ba << (kCtrl | kAlt | 0x74) << u"Message"_s
            << u"hello"_s << 50LL;
        QTest::newRow("Task wins over Event")
            << "[Ctrl+Num +]\nEvent=Standby\nTask=Screen Saver\n"_ba << (kCtrl | 0x6B) << u"Screen Saver"_s << u""_s
            << 500LL;
        // The section name is "Ctrl+]" even though it contains the closing bracket; it reads as
        // 0xDD.
        QTest::newRow("Ctrl+] section") << "[Ctrl+]]\nTask=Beep\n"_ba << (kCtrl | 0xDD) << u"Beep"_s << u""_s << 50LL;
    }
    void pressSetsTheBoundTask()
    {
        QFETCH(QByteArray, ini);
        QFETCH(quint32, code);
        QFETCH(QString, task);
        QFETCH(QString, parameter);
        QFETCH(qint64, ahead);
        Fixture x(ini);
        // A press is simulated only for a code that start registered, so a failed parse shows up
        // here rather than as a missing task.
        QVERIFY(x.hotKeys->isRegistered(code));
        x.f.sim.simulateHotKey(int(code));
        QCOMPARE(x.newest(), std::make_tuple(task, parameter, ahead));
    }

    // The file is read at every press; a code that is not ours does nothing.
    void pressReadsTheFileAnew()
    {
        Fixture x("[Ctrl+Alt+H]\nTask=Beep\n"_ba);
        // The file is rewritten after start; the press below must use the new Task and Parameter.
        test::writeAll(x.f.configFile(u"HotKey.ini"_s), "[Ctrl+Alt+H]\nTask=Message\nParameter=new\n"_ba);
        x.f.sim.simulateHotKey(int(kCtrl | kAlt | 'H'));
        QCOMPARE(std::get<0>(x.newest()), u"Message"_s);
        // Counted after the first press, so the two presses that follow must add nothing.
        const int count = x.e().tasks().count();
        x.f.sim.simulateHotKey(int(kCtrl | 'Q'));   // never registered
        // A section with no Task line: the press finds nothing to set.
        test::writeAll(x.f.configFile(u"HotKey.ini"_s), "[Ctrl+Alt+H]\nParameter=no task\n"_ba);
        x.f.sim.simulateHotKey(int(kCtrl | kAlt | 'H'));
        QCOMPARE(x.e().tasks().count(), count);
    }

    void keyInputUnavailableIsSaidOnce()
    {
        test::EngineFixture f;
        test::writeAll(f.configFile(u"HotKey.ini"_s), "[Ctrl+Alt+H]\nTask=Beep\n"_ba);
        // Set before start, so start registers nothing and says why in one log line.
        f.sim.fakes().keyInputUnavailable = u"a Wayland session"_s;
        f.start();
        QVERIFY(f.app->hotKeys().registeredCodes().isEmpty());
        QCOMPARE(f.logLines().filter(u"Hot keys and keyboard tasks are not available: a Wayland session"_s).size(), 1);
    }

    // The dialog: Add's checks in order, a refused combination, Modify keeping the grab,
    // Remove releasing it, and the file written at closing.
    void addChecksInOrder_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QStringList>("shown");
        const quint32 k = kCtrl | 'K';
        // Key 0 stands for no key. Every row starts with a beep, then shows one error per failed
        // check. "nothing" shows both Task? and Key?, so the task check does not stop the key
        // check.
        QTest::newRow("nothing") << u""_s << u""_s << 0u << QStringList{u"beep"_s, u"error: Task?"_s, u"error: Key?"_s};
        QTest::newRow("no key") << u"Beep"_s << u""_s << 0u << QStringList{u"beep"_s, u"error: Key?"_s};
        QTest::newRow("Turn On") << u"Turn On"_s << u""_s << k
                                 << QStringList{u"beep"_s, u"error: This task cannot be assigned here."_s};
        // A parameter of blanks counts as none for a task that needs one.
        QTest::newRow("no parameter") << u"Wake On LAN"_s << u"  "_s << k
                                      << QStringList{u"beep"_s, u"error: Parameter?"_s};
    }
    void addChecksInOrder()
    {
        QFETCH(QString, task);
        QFETCH(QString, parameter);
        QFETCH(quint32, key);
        QFETCH(QStringList, shown);
        Fixture x;
        BindingEditor editor(x.e(), BindingEditor::Kind::HotKeys, x.hotKeys);
        // A refused add leaves no row and no registration.
        QVERIFY(!editor.add(task, parameter, key));
        QCOMPARE(x.f.prompt.shown, shown);
        QVERIFY(editor.rows().isEmpty());
        QVERIFY(x.hotKeys->registeredCodes().isEmpty());
    }

    void dialogRulesOverRegistrations()
    {
        Fixture x("[Ctrl+Alt+H]\nTask=Beep\n[Ctrl+Alt+G]\nTask=Vanished Task\n"_ba);
        BindingEditor editor(x.e(), BindingEditor::Kind::HotKeys, x.hotKeys);
        // [Ctrl+Alt+G] names a task that does not exist, so only row 0, Ctrl+Alt+H, is shown.
        QCOMPARE(editor.rows().size(), 1);   // the vanished task's section is not shown

        // A parameter is dropped for a task that takes none, kept for the CD tasks.
        QVERIFY(editor.add(u"Beep"_s, u"ignored"_s, kCtrl | 'B'));
        QVERIFY(editor.add(u"Eject CD-ROM"_s, u"/dev/sr0"_s, kCtrl | 'E'));
        // Rows now: 0 Ctrl+Alt+H, 1 Ctrl+B Beep, 2 Ctrl+E Eject CD-ROM.
        QCOMPARE(editor.rows()[1].parameter, u""_s);
        QCOMPARE(editor.rows()[2].parameter, u"/dev/sr0"_s);

        // A combination already held, or refused by the system, leaves the list unchanged.
        QVERIFY(!editor.add(u"Beep"_s, u""_s, kCtrl | 'B'));
        // Every later registration is refused until the result is set back to true.
        x.f.sim.setResult(u"registerHotKey"_s, false);
        QVERIFY(!editor.add(u"Beep"_s, u""_s, kCtrl | 'Z'));
        QCOMPARE(editor.rows().size(), 3);
        // Neither refusal shows a box.
        QCOMPARE(x.f.prompt.shown, QStringList{});

        // A parameter-only change keeps the grab; a refused new key keeps the old one.
        x.f.sim.clearCalls();
        // Same key, new task and parameter: no registration call, and the parameter is trimmed
        // from " hi " to "hi".
        QVERIFY(editor.modify(0, u"Message"_s, u" hi "_s, kCtrl | kAlt | 'H'));
        QCOMPARE(editor.rows()[0], (BindingRow{u"Message"_s, u"hi"_s, u"Ctrl+Alt+H"_s, {}, {}, {}}));
        QVERIFY(!editor.modify(0, u"Message"_s, u"hi"_s, kCtrl | kAlt | 'J'));
        // The refused J attempt is the only registration call, so the first modify made none.
        QCOMPARE(x.registrations(), QStringList{registration(kCtrl | kAlt | 'J')});
        QVERIFY(x.hotKeys->isRegistered(kCtrl | kAlt | 'H'));
        x.f.sim.setResult(u"registerHotKey"_s, true);
        // Once J registers, H is released.
        QVERIFY(editor.modify(0, u"Message"_s, u"hi"_s, kCtrl | kAlt | 'J'));
        QVERIFY(!x.hotKeys->isRegistered(kCtrl | kAlt | 'H'));
        QVERIFY(x.hotKeys->isRegistered(kCtrl | kAlt | 'J'));

        // Remove asks; No keeps everything.
        QVERIFY(!editor.remove({1}));
        x.f.prompt.answers = {true};
        // Yes removes rows 1 and 2 and releases Ctrl+B and Ctrl+E.
        QVERIFY(editor.remove({1, 2}));
        QVERIFY(!x.hotKeys->isRegistered(kCtrl | 'B'));
        QVERIFY(!x.hotKeys->isRegistered(kCtrl | 'E'));

        QVERIFY(editor.save());
        // Only the remaining row is written; the vanished task's [Ctrl+Alt+G] section is not kept.
        QCOMPARE(x.fileSections(), QStringList{u"Ctrl+Alt+J"_s});
        const IniFile ini(x.f.configFile(u"HotKey.ini"_s));
        QCOMPARE(ini.readString(u"Ctrl+Alt+J"_s, u"Task"_s), u"Message"_s);
        QCOMPARE(ini.readString(u"Ctrl+Alt+J"_s, u"Parameter"_s), u"hi"_s);
    }

    // A locked program: the short form asks for the password; presses that arrive while
    // that box is open are dropped, so only one box is ever open.
    void floodWhileThePasswordBoxIsOpen()
    {
        Fixture x("[Ctrl+Alt+H]\nTask=Beep\n"_ba);
        // With the AddTask lock set, a press must ask for the password before it sets its task.
        QVERIFY(x.e().passwordLock().setPassword(u"secret"_s, PasswordLock::AddTask,
                                                 PasswordLock::Strength::FastForTests));
        // A password box that counts itself. `open` is how many boxes are open at once and
        // `mostOpen` the highest value it reached. While open, the box delivers 50 more presses,
        // the way its event loop would.
        struct FloodingPrompt final : platform::UserPrompt {
            platform::SimPlatform *sim = nullptr;
            int boxes = 0;
            int open = 0;
            int mostOpen = 0;
            void beep() override {}
            void errorBox(const QString &) override {}
            void informationBox(const QString &, const QString &) override {}
            bool confirm(const QString &, const QString &) override { return false; }
            platform::CheckedAnswer confirmWithCheckBox(const QString &, const QString &, const QString &) override
            {
                return {};
            }
            bool askPassword(const QString &, QString *password) override
            {
                ++boxes;
                // If a press inside the box opened a nested box, `open` would reach 2 here.
                mostOpen = std::max(mostOpen, ++open);
                for (int i = 0; i < 50; ++i)   // the box's event loop delivers more presses
                    sim->simulateHotKey(int(kCtrl | kAlt | 'H'));
                --open;
                *password = u"secret"_s;
                return true;
            }
            void balloon(const QString &, const QString &, platform::PromptIcon) override {}
        } prompt;
        prompt.sim = &x.f.sim;
        // Swapped into the running engine after start, so only the press below meets this box.
        x.e().services().prompt = &prompt;
        x.f.sim.simulateHotKey(int(kCtrl | kAlt | 'H'));
        QCOMPARE(prompt.boxes, 1);
        QCOMPARE(prompt.mostOpen, 1);
        // Each of the 50 presses made inside the box is dropped by the gate, and each leaves its
        // own log line.
        QCOMPARE(x.e().triggerGate().dropped(), 50);
        // The right password is given, so the first press still sets Beep.
        QCOMPARE(std::get<0>(x.newest()), u"Beep"_s);
        QCOMPARE(x.f.logLines().filter(u"Hot key: a press was dropped"_s).size(), 50);
    }
};

QTEST_GUILESS_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
