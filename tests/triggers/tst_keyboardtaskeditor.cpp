// The rules of the keyboard tasks dialog: the field checks, Add against the rows and the
// kind list, renaming and removing that reach the scheduled tasks, "Nocturo.cfg" and (for
// an administrator) both binding files, sorting, and the single write of "Keyboard.ini".

#include "EngineFixture.h"
#include "triggers/HotKeyText.h"
#include "triggers/KeyboardTaskEditor.h"
#include "util/IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

using Rows = QList<KeyboardTask>;
const quint32 kCtrlV = hotkey::kCtrl | 'V';
const quint32 kCtrlAltK = hotkey::kCtrl | hotkey::kAlt | 'K';

// An engine whose config folder holds the keyboard tasks "Paste" and "Copy" (in that
// order), the custom task "Mine", three scheduled "Paste" tasks, one "Copy" and one
// "Beep", and bindings in both binding files.
struct Fixture {
    test::EngineFixture f;
    explicit Fixture(bool administrator = true)
    {
        f.sim.fakes().administrator = administrator;
        write(u"Keyboard.ini"_s, "[Paste]\r\nApplication=gedit\r\nKey=Ctrl+V\r\n\r\n"
                                 "[Copy]\r\nApplication=Editor\r\nKey=Ctrl+C\r\n");
        write(u"CustomTasks.ini"_s, "[Mine]\r\nDll=libmine.so\r\nMethod=run\r\n");
        write(u"HotKey.ini"_s, "[Ctrl+Alt+P]\r\nTask=Paste\r\nParameter=a\r\n\r\n"
                               "[Ctrl+Alt+Q]\r\nEvent=paste\r\n\r\n"
                               "[Ctrl+Alt+B]\r\nTask=Beep\r\n");
        write(u"Remote.ini"_s, "[A1]\r\nTask=Paste\r\n\r\n[A2]\r\nTask=Copy\r\n");
        f.start();
        for (const QString &name : {u"Paste"_s, u"Paste"_s, u"Paste"_s, u"Copy"_s, u"Beep"_s})
            QVERIFY(f.engine->setter().SetTask(name, QString(), 3'600'000));
    }
    void write(const QString &name, const QByteArray &bytes) { QVERIFY(test::writeAll(f.configFile(name), bytes)); }
    QByteArray file(const QString &name) const { return test::readAll(f.configFile(name)); }
    QStringList scheduled() const
    {
        QStringList names;
        for (const Task &t : f.engine->tasks().tasks())
            names << t.name;
        names.sort();
        return names;
    }
    // The task of each section of a binding file.
    QStringList bindings(const QString &name) const
    {
        const IniFile ini(f.configFile(name));
        QStringList tasks;
        for (const QString &section : ini.sections())
            tasks << section + u'=' + ini.readString(section, u"Task"_s, ini.readString(section, u"Event"_s));
        return tasks;
    }
};

} // namespace

class TestKeyboardTaskEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opening()
    {
        Fixture x;
        KeyboardTaskEditor editor(*x.f.engine);
        QCOMPARE(editor.rows(), (Rows{{u"Paste"_s, u"gedit"_s, u"Ctrl+V"_s}, {u"Copy"_s, u"Editor"_s, u"Ctrl+C"_s}}));
        // The kinds offered here, then the keyboard tasks sorted, then the custom tasks.
        const QStringList kinds = editor.kindList();
        QCOMPARE(kinds.first(), u"Turn Off"_s);
        QCOMPARE(kinds.mid(kinds.size() - 3), (QStringList{u"Copy"_s, u"Paste"_s, u"Mine"_s}));
    }

    void add_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("application");
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("added");      // the new row's name; "" when nothing happens
        QTest::addColumn<QStringList>("shown");
        const QStringList none;
        QTest::newRow("new name, trimmed") << u"  Save "_s << u" gedit "_s << kCtrlAltK << u"Save"_s << none;
        QTest::newRow("a built-in kind") << u"beep"_s << u"gedit"_s << kCtrlV << QString() << none;
        QTest::newRow("a custom task") << u"MINE"_s << u"gedit"_s << kCtrlV << QString() << none;
        QTest::newRow("a row") << u" copy"_s << u"gedit"_s << kCtrlV << QString() << none;
        QTest::newRow("name empty") << u"  "_s << u"gedit"_s << kCtrlV << QString()
                                    << QStringList{u"beep"_s, u"error: Name?"_s};
        QTest::newRow("application and key missing") << u"Save"_s << u" "_s << 0u << QString()
                                                     << QStringList{u"beep"_s, u"error: Application?"_s, u"error: Key?"_s};
        QTest::newRow("all missing") << QString() << QString() << 0u << QString()
                                     << QStringList{u"beep"_s, u"error: Name?"_s, u"error: Application?"_s, u"error: Key?"_s};
        QTest::newRow("a key without a name is none") << u"Save"_s << u"gedit"_s << quint32(hotkey::kCtrl | 0xFF)
                                                      << QString() << QStringList{u"beep"_s, u"error: Key?"_s};
    }
    void add()
    {
        QFETCH(QString, name);
        QFETCH(QString, application);
        QFETCH(quint32, key);
        QFETCH(QString, added);
        QFETCH(QStringList, shown);
        Fixture x;
        KeyboardTaskEditor editor(*x.f.engine);
        const QStringList kindsBefore = editor.kindList();
        QSignalSpy changed(&editor, &KeyboardTaskEditor::kindListChanged);

        QCOMPARE(editor.add(name, application, key), !added.isEmpty());

        QCOMPARE(x.f.prompt.shown, shown);
        if (added.isEmpty()) {
            QCOMPARE(editor.rows().size(), 2);
            QCOMPARE(editor.kindList(), kindsBefore);
            QCOMPARE(changed.count(), 0);
        } else {
            QCOMPARE(editor.rows().last(), (KeyboardTask{added, application.trimmed(), hotkey::toText(key)}));
            QCOMPARE(editor.kindList(), kindsBefore + QStringList{added});
            QCOMPARE(changed.count(), 1);
        }
        QCOMPARE(x.file(u"Keyboard.ini"_s).count("["), 2);   // written only at closing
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
        KeyboardTaskEditor editor(*x.f.engine);
        const int place = editor.kindList().indexOf(u"Paste"_s);
        const QByteArray hotKeys = x.file(u"HotKey.ini"_s);
        const QByteArray remote = x.file(u"Remote.ini"_s);
        QSignalSpy changed(&editor, &KeyboardTaskEditor::kindListChanged);

        QVERIFY(editor.modify(0, u" Insert"_s, u"kate"_s, kCtrlAltK));

        QCOMPARE(editor.rows()[0], (KeyboardTask{u"Insert"_s, u"kate"_s, u"Ctrl+Alt+K"_s}));
        QCOMPARE(editor.kindList().indexOf(u"Insert"_s), place);
        QVERIFY(!editor.kindList().contains(u"Paste"_s));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(x.scheduled(), (QStringList{u"Beep"_s, u"Copy"_s, u"Insert"_s, u"Insert"_s, u"Insert"_s}));
        QTRY_COMPARE(x.file(u"Nocturo.cfg"_s).count("\x06Insert"), 3);
        if (administrator) {
            QCOMPARE(x.bindings(u"HotKey.ini"_s),
                     (QStringList{u"Ctrl+Alt+P=Insert"_s, u"Ctrl+Alt+Q=Insert"_s, u"Ctrl+Alt+B=Beep"_s}));
            QCOMPARE(x.bindings(u"Remote.ini"_s), (QStringList{u"A1=Insert"_s, u"A2=Copy"_s}));
        } else {
            QCOMPARE(x.file(u"HotKey.ini"_s), hotKeys);
            QCOMPARE(x.file(u"Remote.ini"_s), remote);
        }
    }

    void modifyRefused_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("changed");
        QTest::newRow("another keyboard task") << u"copy"_s << false;
        QTest::newRow("a built-in kind") << u"Restart"_s << false;
        QTest::newRow("a custom task") << u"Mine"_s << false;
        QTest::newRow("same name, other letter case") << u"PASTE"_s << true;
        QTest::newRow("same name, new key") << u"Paste"_s << true;
    }
    void modifyRefused()
    {
        QFETCH(QString, newName);
        QFETCH(bool, changed);
        Fixture x;
        KeyboardTaskEditor editor(*x.f.engine);
        const Rows before = editor.rows();
        QCOMPARE(editor.modify(0, newName, u"kate"_s, kCtrlAltK), changed);
        if (changed)
            QCOMPARE(editor.rows()[0], (KeyboardTask{newName, u"kate"_s, u"Ctrl+Alt+K"_s}));
        else
            QCOMPARE(editor.rows(), before);
        QCOMPARE(x.scheduled().count(changed ? newName : u"Paste"_s), 3);
        QVERIFY(x.f.prompt.shown.isEmpty());
    }

    void removeSeveral_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true << true;
        QTest::newRow("Yes, without administrative rights") << false << true;
        QTest::newRow("No") << true << false;
    }
    void removeSeveral()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, yes);
        Fixture x(administrator);
        KeyboardTaskEditor editor(*x.f.engine);
        const QStringList kinds = editor.kindList();
        const QStringList scheduled = x.scheduled();
        const QByteArray hotKeys = x.file(u"HotKey.ini"_s);
        const QByteArray remote = x.file(u"Remote.ini"_s);
        x.f.prompt.answers = {yes};

        QCOMPARE(editor.remove({1, 0}), yes);

        QCOMPARE(x.f.prompt.shown, (QStringList{u"confirm: Keyboard Tasks: Do you want to remove the selected entries?"_s}));
        if (!yes) {
            QCOMPARE(editor.rows().size(), 2);
            QCOMPARE(editor.kindList(), kinds);
            QCOMPARE(x.scheduled(), scheduled);
            return;
        }
        QVERIFY(editor.rows().isEmpty());
        QCOMPARE(editor.kindList(), QStringList(kinds).filter(QRegularExpression(u"^(?!Copy$|Paste$)"_s)));
        QCOMPARE(x.scheduled(), QStringList{u"Beep"_s});
        QTRY_VERIFY(!x.file(u"Nocturo.cfg"_s).contains("Paste") && !x.file(u"Nocturo.cfg"_s).contains("Copy"));
        if (administrator) {
            QCOMPARE(x.bindings(u"HotKey.ini"_s), QStringList{u"Ctrl+Alt+B=Beep"_s});
            QVERIFY(x.bindings(u"Remote.ini"_s).isEmpty());
        } else {
            QCOMPARE(x.file(u"HotKey.ini"_s), hotKeys);
            QCOMPARE(x.file(u"Remote.ini"_s), remote);
        }
    }

    void removeWithoutSelectionAsksNothing()
    {
        Fixture x;
        KeyboardTaskEditor editor(*x.f.engine);
        QVERIFY(!editor.remove({}));
        QVERIFY(!editor.remove({5}));
        QVERIFY(x.f.prompt.shown.isEmpty());
    }

    void sortByColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("name") << int(KeyboardTaskEditor::NameColumn) << QStringList{u"b"_s, u"Copy"_s, u"Paste"_s};
        QTest::newRow("application") << int(KeyboardTaskEditor::ApplicationColumn)
                                     << QStringList{u"b"_s, u"Copy"_s, u"Paste"_s};
        QTest::newRow("key") << int(KeyboardTaskEditor::KeyColumn) << QStringList{u"Copy"_s, u"Paste"_s, u"b"_s};
    }
    void sortByColumn()
    {
        QFETCH(int, column);
        QFETCH(QStringList, names);
        Fixture x;
        KeyboardTaskEditor editor(*x.f.engine);
        QVERIFY(editor.add(u"b"_s, u"alpha"_s, hotkey::kShift | 'Z'));
        editor.sortBy(column);
        QStringList sorted;
        for (const KeyboardTask &row : editor.rows())
            sorted << row.name;
        QCOMPARE(sorted, names);
    }

    // Closing writes the rows in list order; with none left there is no file.
    void closingWritesTheRows()
    {
        Fixture x;
        KeyboardTaskEditor editor(*x.f.engine);
        QVERIFY(editor.add(u"Save"_s, u"/usr/bin/gedit"_s, kCtrlAltK));
        QVERIFY(editor.modify(0, u"Paste"_s, u"kate"_s, hotkey::kShift | 0x2D));
        QSignalSpy changed(&editor, &KeyboardTaskEditor::kindListChanged);

        QVERIFY(editor.save());

        QCOMPARE(x.file(u"Keyboard.ini"_s),
                 QByteArray("[Paste]\r\nApplication=kate\r\nKey=Shift+Insert\r\n\r\n"
                            "[Copy]\r\nApplication=Editor\r\nKey=Ctrl+C\r\n\r\n"
                            "[Save]\r\nApplication=/usr/bin/gedit\r\nKey=Ctrl+Alt+K\r\n"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(x.f.engine->taskNames().isKeyboardTask(u"save"_s));

        x.f.prompt.answers = {true};
        QVERIFY(editor.remove({0, 1, 2}));
        QVERIFY(editor.save());
        QVERIFY(!QFile::exists(x.f.configFile(u"Keyboard.ini"_s)));
    }

    void closingWhenTheFileCannotBeWritten()
    {
        Fixture x;
        KeyboardTaskEditor editor(*x.f.engine);
        QVERIFY(editor.add(u"Save"_s, u"gedit"_s, kCtrlAltK));
        const QByteArray before = x.file(u"Keyboard.ini"_s);
        {
            test::BlockedWrites blocked(test::BlockedWrites::FileSizeLimit, x.f.config);
            QVERIFY(blocked.active());
            QVERIFY(!editor.save());
        }
        QCOMPARE(x.file(u"Keyboard.ini"_s), before);
    }
};

QTEST_MAIN(TestKeyboardTaskEditor)
#include "tst_keyboardtaskeditor.moc"
