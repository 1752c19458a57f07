// The rules of the custom tasks dialog: the field checks, Add against the rows and the
// kind list, renaming that reaches the scheduled tasks and the bindings, removing several
// custom tasks at once, and the single write of "CustomTasks.ini" at closing.

#include "EngineFixture.h"
#include "control/CustomTaskEditor.h"
#include "util/IniFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

using Rows = QList<TCustomTaskRequest>;

// An engine whose config folder holds the custom tasks "Mine" and "Other", the keyboard
// task "Paste Text", three scheduled "Mine" tasks, one "Other" and one "Beep", and
// bindings in both binding files.
struct Fixture {
    test::EngineFixture f;
    // The administrator flag is set and every file is written before start(), so the engine sees
    // them when it starts. The flag decides whether renaming may rewrite the binding files.
    explicit Fixture(bool administrator = true)
    {
        f.sim.fakes().administrator = administrator;
        write(u"Keyboard.ini"_s, "[Paste Text]\r\nApplication=editor\r\nKey=^V\r\n");
        write(u"CustomTasks.ini"_s, "[Other]\r\nDll=libother.so\r\nMethod=go\r\n\r\n"
                                    "[Mine]\r\nDll=libmine.so\r\nMethod=run\r\n");
        // Section 8270 binds through Event in lower case and 8271 through an unrelated task; the
        // rename test expects 8269 and 8270 to change and 8271 to stay. So the match ignores
        // letter case and covers both the Task and Event keys.
        write(u"HotKey.ini"_s, "[8269]\r\nTask=Mine\r\nParameter=a\r\n\r\n"
                               "[8270]\r\nEvent=mine\r\n\r\n"
                               "[8271]\r\nTask=Beep\r\n");
        write(u"Remote.ini"_s, "[A1]\r\nTask=Mine\r\n\r\n[A2]\r\nTask=Other\r\n");
        f.start();
        // Each name is scheduled once at an interval of one hour, so there are three "Mine" tasks.
        // The rename and remove tests count those three.
        for (const QString &name : {u"Mine"_s, u"Mine"_s, u"Mine"_s, u"Other"_s, u"Beep"_s})
            QVERIFY(f.engine->setter().SetTask(name, QString(), 3'600'000));
    }
    void write(const QString &name, const QByteArray &bytes) { QVERIFY(test::writeAll(f.configFile(name), bytes)); }
    QByteArray file(const QString &name) const { return test::readAll(f.configFile(name)); }
    // Sorted so the engine's task order does not matter; duplicates stay, because tests count how
    // often a name appears.
    QStringList scheduled() const
    {
        QStringList names;
        for (const Task &t : f.engine->tasks().tasks())
            names << t.name;
        names.sort();
        return names;
    }
    // The task of each section of a binding file, "" for an erased one.
    QStringList bindings(const QString &name) const
    {
        // Reads Task and falls back to Event, so section 8270 with only Event=mine appears as
        // "8270=mine".
        const IniFile ini(f.configFile(name));
        QStringList tasks;
        for (const QString &section : ini.sections())
            tasks << section + u'=' + ini.readString(section, u"Task"_s, ini.readString(section, u"Event"_s));
        return tasks;
    }
    // Counts the log lines naming a removed scheduled task; removing both custom tasks expects
    // four, the three "Mine" tasks plus the one "Other".
    int loggedRemovals() const
    {
        int n = 0;
        for (const QString &line : f.logLines())
            n += line.contains(u" - Remove Task: "_s) ? 1 : 0;
        return n;
    }
};

// Exact, case-sensitive match on the row name; returns -1 when no row has it.
int rowOf(const CustomTaskEditor &editor, const QString &name)
{
    for (int i = 0; i < editor.rows().size(); ++i)
        if (editor.rows()[i].name == name)
            return i;
    return -1;
}

} // namespace

class TestCustomTaskEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opening()
    {
        Fixture x;
        CustomTaskEditor editor(*x.f.engine);
        // The rows come out as "Mine" and then "Other", although the file lists "Other" first.
        QCOMPARE(editor.rows(), (Rows{{u"Mine"_s, u"libmine.so"_s, u"run"_s}, {u"Other"_s, u"libother.so"_s, u"go"_s}}));
        // The kinds offered at version 21 without elevation, then keyboard, then custom tasks.
        const QStringList kinds = editor.kindList();
        QCOMPARE(kinds.first(), u"Turn Off"_s);
        QVERIFY(!kinds.contains(u"Block Input"_s));
        QVERIFY(kinds.contains(u"Defragmenter"_s));
        QCOMPARE(kinds.mid(kinds.size() - 3), (QStringList{u"Paste Text"_s, u"Mine"_s, u"Other"_s}));
    }

    void add_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dll");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("added");      // the new row's name; "" when nothing happens
        QTest::addColumn<QStringList>("shown");
        const QStringList none;
        QTest::newRow("new name, trimmed") << u"  Yours "_s << u"liby.so"_s << u"start"_s << u"Yours"_s << none;
        // Clashes are found ignoring letter case and surrounding blanks: "turn off", "PASTE TEXT"
        // and " mine" are refused with no prompt at all, as the empty shown list requires.
        QTest::newRow("a built-in kind") << u"turn off"_s << u"liby.so"_s << u"start"_s << QString() << none;
        QTest::newRow("a keyboard task") << u"PASTE TEXT"_s << u"liby.so"_s << u"start"_s << QString() << none;
        QTest::newRow("a row") << u" mine"_s << u"liby.so"_s << u"start"_s << QString() << none;
        // Not offered on this system, so not in the kind list; closing drops it.
        QTest::newRow("a kind not offered here") << u"Block Input"_s << u"liby.so"_s << u"start"_s
                                                 << u"Block Input"_s << none;
        // One beep comes first, then one error per empty field in the order Name, Dll, Method; a
        // field holding only a blank, like " " for the method, counts as empty.
        QTest::newRow("name empty") << u"  "_s << u"liby.so"_s << u"start"_s << QString()
                                    << QStringList{u"beep"_s, u"error: Name?"_s};
        QTest::newRow("library and method empty") << u"Yours"_s << QString() << u" "_s << QString()
                                                  << QStringList{u"beep"_s, u"error: Dll?"_s, u"error: Method?"_s};
        QTest::newRow("all empty") << QString() << QString() << QString() << QString()
                                   << QStringList{u"beep"_s, u"error: Name?"_s, u"error: Dll?"_s, u"error: Method?"_s};
    }
    void add()
    {
        QFETCH(QString, name);
        QFETCH(QString, dll);
        QFETCH(QString, method);
        QFETCH(QString, added);
        QFETCH(QStringList, shown);
        Fixture x;
        CustomTaskEditor editor(*x.f.engine);
        const QStringList kindsBefore = editor.kindList();
        QSignalSpy changed(&editor, &CustomTaskEditor::kindListChanged);

        // add returns true exactly when a row was added; a refused add leaves the rows, the kind
        // list and the signal untouched.
        QCOMPARE(editor.add({name, dll, method}), !added.isEmpty());

        QCOMPARE(x.f.prompt.shown, shown);
        if (added.isEmpty()) {
            QCOMPARE(editor.rows().size(), 2);
            QCOMPARE(editor.kindList(), kindsBefore);
            QCOMPARE(changed.count(), 0);
        } else {
            QCOMPARE(editor.rows().last(), (TCustomTaskRequest{added, dll, method}));
            QCOMPARE(editor.kindList(), kindsBefore + QStringList{added});
            QCOMPARE(changed.count(), 1);
        }
        // Two section headers means the file still holds only the fixture's two tasks, even after
        // a successful add.
        QCOMPARE(x.file(u"CustomTasks.ini"_s).count("["), 2);   // written only at closing
    }

    void renameReachesTasksAndBindings_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::newRow("administrator") << true;
        QTest::newRow("without administrative rights") << false;
    }
    void renameReachesTasksAndBindings()
    {
        QFETCH(bool, administrator);
        Fixture x(administrator);
        CustomTaskEditor editor(*x.f.engine);
        // The position is taken before the rename so the new name can be checked to take the old
        // name's place in the kind list rather than being appended.
        const int place = editor.kindList().indexOf(u"Mine"_s);
        const QStringList hotKeys = x.bindings(u"HotKey.ini"_s);
        const QStringList remote = x.bindings(u"Remote.ini"_s);
        QSignalSpy changed(&editor, &CustomTaskEditor::kindListChanged);

        // The leading blank in " Yours" is trimmed before the row is stored.
        QVERIFY(editor.modify(rowOf(editor, u"Mine"_s), {u" Yours"_s, u"liby.so"_s, u"start"_s}));

        QCOMPARE(editor.rows()[0], (TCustomTaskRequest{u"Yours"_s, u"liby.so"_s, u"start"_s}));
        QCOMPARE(editor.kindList().indexOf(u"Yours"_s), place);
        QVERIFY(!editor.kindList().contains(u"Mine"_s));
        QCOMPARE(changed.count(), 1);
        // All three scheduled "Mine" tasks take the new name, while "Other" and "Beep" stay as
        // they were.
        QCOMPARE(x.scheduled(), (QStringList{u"Beep"_s, u"Other"_s, u"Yours"_s, u"Yours"_s, u"Yours"_s}));
        // The saved configuration may be written later, so QTRY retries until the new name appears
        // once for each renamed scheduled task.
        QTRY_COMPARE(x.file(u"Nocturo.cfg"_s).count("\x05Yours"), 3);
        // The binding files are rewritten only with administrative rights; without them both files
        // must read exactly as before.
        if (administrator) {
            QCOMPARE(x.bindings(u"HotKey.ini"_s), (QStringList{u"8269=Yours"_s, u"8270=Yours"_s, u"8271=Beep"_s}));
            QCOMPARE(x.bindings(u"Remote.ini"_s), (QStringList{u"A1=Yours"_s, u"A2=Other"_s}));
        } else {
            QCOMPARE(x.bindings(u"HotKey.ini"_s), hotKeys);
            QCOMPARE(x.bindings(u"Remote.ini"_s), remote);
        }
    }

    void modifyRefused_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("changed");
        QTest::newRow("another custom task") << u"other"_s << false;
        QTest::newRow("a built-in kind") << u"Restart"_s << false;
        QTest::newRow("a keyboard task") << u"Paste Text"_s << false;
        // Only a clash with another kind refuses; the row's own name, even in other letter case,
        // is accepted and stored as typed, so "MINE" replaces "Mine".
        QTest::newRow("same name, other letter case") << u"MINE"_s << true;
        QTest::newRow("same name, new library") << u"Mine"_s << true;
    }
    void modifyRefused()
    {
        QFETCH(QString, newName);
        QFETCH(bool, changed);
        Fixture x;
        CustomTaskEditor editor(*x.f.engine);
        const Rows before = editor.rows();
        const int row = rowOf(editor, u"Mine"_s);
        QCOMPARE(editor.modify(row, {newName, u"libnew.so"_s, u"go"_s}), changed);
        if (changed)
            QCOMPARE(editor.rows()[row], (TCustomTaskRequest{newName, u"libnew.so"_s, u"go"_s}));
        else
            QCOMPARE(editor.rows(), before);
        // When accepted, the three scheduled tasks carry the new name exactly as typed; when
        // refused, they keep "Mine".
        QCOMPARE(x.scheduled().count(changed ? newName : u"Mine"_s), 3);
    }

    void removeSeveral_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void removeSeveral()
    {
        QFETCH(bool, yes);
        Fixture x;
        CustomTaskEditor editor(*x.f.engine);
        const QStringList kinds = editor.kindList();
        const QStringList scheduled = x.scheduled();
        // The queued answer is consumed by the single confirmation that removing both rows shows.
        x.f.prompt.answers = {yes};

        // remove returns true only when the confirmation is answered Yes; No leaves the rows, the
        // kinds and the scheduled tasks unchanged.
        QCOMPARE(editor.remove({0, 1}), yes);

        QCOMPARE(x.f.prompt.shown, (QStringList{u"confirm: Custom Tasks: Do you want to remove the selected entries?"_s}));
        if (!yes) {
            QCOMPARE(editor.rows().size(), 2);
            QCOMPARE(editor.kindList(), kinds);
            QCOMPARE(x.scheduled(), scheduled);
            return;
        }
        QVERIFY(editor.rows().isEmpty());
        // The last two kinds, "Mine" and "Other", leave the list, and every earlier kind keeps its
        // order.
        QCOMPARE(editor.kindList(), kinds.mid(0, kinds.size() - 2));
        QCOMPARE(x.scheduled(), QStringList{u"Beep"_s});
        QCOMPARE(x.loggedRemovals(), 4);
        // The saved configuration is written after the removals, so QTRY waits until it reaches
        // its expected size.
        QTRY_COMPARE(x.file(u"Nocturo.cfg"_s).size(), 368);
        // The bindings to removed tasks disappear as whole sections, so no erased entry is left in
        // either file, including 8270, which was bound through Event.
        QCOMPARE(x.bindings(u"HotKey.ini"_s), QStringList{u"8271=Beep"_s});
        QVERIFY(x.bindings(u"Remote.ini"_s).isEmpty());
    }

    void removeWithoutSelectionAsksNothing()
    {
        Fixture x;
        CustomTaskEditor editor(*x.f.engine);
        // An empty selection and a row index beyond the two rows both return false without any
        // prompt.
        QVERIFY(!editor.remove({}));
        QVERIFY(!editor.remove({5}));
        QVERIFY(x.f.prompt.shown.isEmpty());
    }

    // Closing writes the rows in list order, leaving out names that are no longer free.
    void closingWritesTheRows()
    {
        Fixture x;
        CustomTaskEditor editor(*x.f.engine);
        // "Block Input" is accepted by add because it is not in this system's kind list, yet save
        // leaves it out.
        QVERIFY(editor.add({u"Block Input"_s, u"libd.so"_s, u"d"_s}));
        QVERIFY(editor.add({u"Zeta"_s, u"libz.so"_s, u"z"_s}));
        QVERIFY(editor.add({u"Alpha"_s, u"liba.so"_s, u"a"_s}));
        // Meanwhile "Zeta" became a keyboard task.
        x.write(u"Keyboard.ini"_s, "[Paste Text]\r\nKey=^V\r\n\r\n[zeta]\r\nKey=^Z\r\n");
        QSignalSpy changed(&editor, &CustomTaskEditor::kindListChanged);

        QVERIFY(editor.save());

        // Rows are written in list order with Alpha last, not sorted, with a blank line between
        // sections and none after the last.
        QCOMPARE(x.file(u"CustomTasks.ini"_s),
                 QByteArray("[Mine]\r\nDll=libmine.so\r\nMethod=run\r\n\r\n"
                            "[Other]\r\nDll=libother.so\r\nMethod=go\r\n\r\n"
                            "[Alpha]\r\nDll=liba.so\r\nMethod=a\r\n"));
        // save emits kindListChanged exactly once here, when names are left out.
        QCOMPARE(changed.count(), 1);
    }

    void closingWithNoRowsLeavesNoFile()
    {
        Fixture x;
        CustomTaskEditor editor(*x.f.engine);
        x.f.prompt.answers = {true};
        QVERIFY(editor.remove({0, 1}));
        // With no rows left, save still returns true and the file is removed rather than written
        // empty.
        QVERIFY(editor.save());
        QVERIFY(!QFile::exists(x.f.configFile(u"CustomTasks.ini"_s)));
    }

    void closingWhenTheFileCannotBeWritten()
    {
        Fixture x;
        CustomTaskEditor editor(*x.f.engine);
        QVERIFY(editor.add({u"Yours"_s, u"liby.so"_s, u"y"_s}));
        const QByteArray before = x.file(u"CustomTasks.ini"_s);
        {
            // Writes into the config folder are limited only inside this block, so the file is
            // read again after the limit ends.
            test::BlockedWrites blocked(test::BlockedWrites::FileSizeLimit, x.f.config);
            QVERIFY(blocked.active());
            // save returns false when the file cannot be written, and the file keeps its earlier
            // contents without the added row.
            QVERIFY(!editor.save());
        }
        QCOMPARE(x.file(u"CustomTasks.ini"_s), before);
    }
};

QTEST_MAIN(TestCustomTaskEditor)
#include "tst_customtaskeditor.moc"
