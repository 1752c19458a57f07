// The Remote dialog's rules: Add and Modify with their checks, learning a button into the
// selected rows, Remove without a question, and "Remote.ini" written at closing.

#include "EngineFixture.h"
#include "triggers/BindingEditor.h"
#include "util/IniFile.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

// Each test starts its own engine through Fixture and judges the Remote dialog's rules only by
// what BindingEditor returns, what the prompt recorded and what Remote.ini holds after saving.
class TestRemoteBindings : public QObject {
    Q_OBJECT

    struct Fixture {
        test::EngineFixture f;
        // The ini text is written before start() so the engine reads it while starting; an empty
        // argument writes no Remote.ini at all.
        explicit Fixture(const QByteArray &remoteIni = {})
        {
            if (!remoteIni.isEmpty())
                test::writeAll(f.configFile(u"Remote.ini"_s), remoteIni);
            f.start();
        }
        // Each call builds a new editor over the started engine with no parent, so tests keep the
        // one they take and work on its rows.
        BindingEditor editor() { return BindingEditor(*f.engine, BindingEditor::Kind::Remote, nullptr); }
    };

private Q_SLOTS:
    // For every row the call must return false; "shown" lists the prompt entries it leaves: a
    // beep, then the error text.
    void refusals_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("add without task") << false << u""_s << u""_s << QStringList{u"beep"_s, u"error: Task?"_s};
        QTest::newRow("add Turn On") << false << u"Turn On"_s << u""_s
                                     << QStringList{u"beep"_s, u"error: This task cannot be assigned here"_s};
        QTest::newRow("add Wake On LAN without MAC")
            << false << u"Wake On LAN"_s << u""_s << QStringList{u"beep"_s, u"error: Parameter?"_s};
        // Modify with no task refuses without a beep or box, unlike Add.
        QTest::newRow("modify without task") << true << u""_s << u""_s << QStringList{};
        QTest::newRow("modify Turn On names Wake Up")
            << true << u"Turn On"_s << u""_s
            << QStringList{u"beep"_s, u"error: This task cannot be assigned here\n\rWake Up"_s};
        // A parameter of one blank counts as missing, so Modify trims before checking.
        QTest::newRow("modify Wake On LAN without MAC")
            << true << u"Wake On LAN"_s << u" "_s << QStringList{u"beep"_s, u"error: Parameter?"_s};
    }
    void refusals()
    {
        QFETCH(bool, modify);
        QFETCH(QString, task);
        QFETCH(QString, parameter);
        QFETCH(QStringList, shown);
        // One existing row, A1, gives modify(0, …) a row to change.
        Fixture x("[A1]\nTask=Beep\nRemote=tv\nButton=KEY_1\n"_ba);
        BindingEditor editor = x.editor();
        const QList<BindingRow> before = editor.rows();
        QVERIFY(!(modify ? editor.modify(0, task, parameter) : editor.add(task, parameter)));
        QCOMPARE(x.f.prompt.shown, shown);
        // A refusal leaves every row as it was.
        QCOMPARE(editor.rows(), before);
    }

    void learnModifyRemoveAndSave()
    {
        // A1 keys its task as "Event" and still shows as Beep; B2 names an unknown task and yields
        // no row.
        Fixture x("[A1]\nEvent=Beep\nRemote=tv\nButton=KEY_1\n[B2]\nTask=Nothing Known\n"_ba);
        BindingEditor editor = x.editor();
        // The fields run task, parameter, an empty third field, remote, button, then code, which
        // is the section name.
        QCOMPARE(editor.rows(), (QList<BindingRow>{{u"Beep"_s, {}, {}, u"tv"_s, u"KEY_1"_s, u"A1"_s}}));

        // Add keeps the parameter as typed, blanks included, while Standby's parameter is dropped;
        // rows are now Beep, Message, Standby, Sound.
        QVERIFY(editor.add(u"Message"_s, u" hello "_s));
        QVERIFY(editor.add(u"Standby"_s, u"dropped"_s));
        QVERIFY(editor.add(u"Sound"_s, u"/tmp/a.wav"_s));
        QCOMPARE(editor.rows()[1].parameter, u" hello "_s);   // as typed
        QCOMPARE(editor.rows()[2].parameter, u""_s);

        // One press teaches both selected rows; the later one wins the section.
        editor.learn({1, 2}, u"00ff"_s, u"KEY_OK"_s, u"dvd"_s);
        // Modify trims " trimmed " to "trimmed" and keeps the remote, button and code that learn
        // gave row 1.
        QVERIFY(editor.modify(1, u"Message"_s, u" trimmed "_s));
        QCOMPARE(editor.rows()[1], (BindingRow{u"Message"_s, u"trimmed"_s, {}, u"dvd"_s, u"KEY_OK"_s, u"00ff"_s}));

        // Row 0 is the Beep row from A1, so its section goes away on saving.
        QVERIFY(editor.remove({0}));   // no question
        QCOMPARE(x.f.prompt.shown, QStringList{});
        QVERIFY(editor.save());

        const IniFile ini(x.f.configFile(u"Remote.ini"_s));
        // Message and Standby both carry code 00ff and the later row's task is stored; the Sound
        // row never got a code, so nothing of it is written.
        QCOMPARE(ini.sections(), QStringList{u"00ff"_s});   // the untaught Sound row is lost
        QCOMPARE(ini.readString(u"00ff"_s, u"Task"_s), u"Standby"_s);
        QCOMPARE(ini.readString(u"00ff"_s, u"Remote"_s), u"dvd"_s);
        QCOMPARE(ini.readString(u"00ff"_s, u"Button"_s), u"KEY_OK"_s);
    }

    void sortByColumnText()
    {
        // Section 1 is Message/b/z, 2 is Beep with remote a, 3 is Message/a with no remote.
        Fixture x("[1]\nTask=Message\nParameter=b\nRemote=z\n[2]\nTask=Beep\nRemote=a\n[3]\nTask=Message\nParameter=a\n"_ba);
        BindingEditor editor = x.editor();
        // By remote the order becomes 3 (empty), 2 (a), 1 (z).
        editor.sortBy(2);
        QCOMPARE(editor.rows()[0].code, u"3"_s);   // an empty Remote sorts first
        editor.sortBy(0);
        QCOMPARE(editor.rows()[0].task, u"Beep"_s);
        // By task Beep comes first, then the two Message rows keep the 3-before-1 order left by
        // the remote sort.
        QCOMPARE(editor.rows()[1].code, u"3"_s);   // a stable sort keeps the earlier order
    }
};

QTEST_GUILESS_MAIN(TestRemoteBindings)
#include "tst_remotebindings.moc"
