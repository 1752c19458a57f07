// The Hot Keys and Remote dialogs as a person uses them: the task box's effects, a key
// entered and added, a double click that loads a row back, a button taught while the
// dialog is open, the files at closing, and the notice where hot keys cannot work.

#include "EngineFixture.h"
#include "app/Application.h"
#include "triggers/HotKeyEdit.h"
#include "triggers/HotKeyText.h"
#include "triggers/HotKeys.h"
#include "triggers/TfrmHotKeys.h"
#include "triggers/TfrmRemote.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTreeWidget>

using namespace nct;
using namespace nct::hotkey;
using namespace Qt::StringLiterals;

namespace {

// Flattens each row to its cells joined by |, e.g. "Beep||Ctrl+Alt+H" for task Beep, an empty
// parameter and the key Ctrl+Alt+H, so a whole list compares in one step; hidden columns are read
// too.
QStringList rowTexts(const QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        rows << cells.join(u'|');
    }
    return rows;
}

// findText gives -1 for an unknown text, which clears the box instead of failing.
void choose(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
}

} // namespace

class TestBindingDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Loads HotKey.ini at start, drives the dialog through its widgets, then checks both the list
    // and the file left after closing.
    void hotKeysDialog()
    {
        test::EngineFixture f;
        // The second entry names a task the dialog does not offer; the test expects it neither in
        // the list nor in the file written back.
        QVERIFY(test::writeAll(f.configFile(u"HotKey.ini"_s),
                               "[Ctrl+Alt+H]\r\nTask=Beep\r\n[Ctrl+Alt+G]\r\nTask=Gone Task\r\n"));
        f.start();
        HotKeys &hotKeys = f.app->hotKeys();
        // The file is read at start, so the key is registered before the dialog opens.
        QVERIFY(hotKeys.isRegistered(kCtrl | kAlt | 'H'));
        auto *dialog = new TfrmHotKeys(*f.engine, hotKeys);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *task = dialog->findChild<QComboBox *>(u"cbTask"_s);
        auto *param = dialog->findChild<QComboBox *>(u"efParam"_s);
        auto *key = dialog->findChild<HotKeyEdit *>(u"efKey"_s);
        auto *browse = dialog->findChild<QPushButton *>(u"btnBrowse"_s);
        auto *add = dialog->findChild<QPushButton *>(u"btnAdd"_s);
        auto *list = dialog->findChild<QTreeWidget *>(u"lvTask"_s);
        // Widgets are found by object name; a renamed one fails here rather than crashing further
        // down.
        QVERIFY(task && param && key && browse && add && list);
        QCOMPARE(dialog->windowTitle(), u"Hot Keys"_s);
        QCOMPARE(list->headerItem()->text(2), u"Key"_s);
        QCOMPARE(rowTexts(list), QStringList{u"Beep||Ctrl+Alt+H"_s});
        // With key input available, the notice label is not made at all.
        QVERIFY(!dialog->findChild<QLabel *>(u"lblUnavailable"_s));
        auto *help = dialog->findChild<QShortcut *>(u"helpKey"_s);
        QVERIFY(help);
        // The help shortcut carries its topic as a dynamic property, compared as the number it is.
        QCOMPARE(help->property("helpTopic").toInt(), 1007);

        // The task box decides what the parameter box and browse offer.
        choose(task, u"Beep"_s);
        // Beep takes no parameter; Start_Application takes one that browse can fill; Eject CD-ROM
        // takes a typed parameter with nothing to browse.
        QVERIFY(!param->isEnabled() && !browse->isEnabled());
        choose(task, u"Start_Application"_s);
        QVERIFY(param->isEnabled() && browse->isEnabled());
        choose(task, u"Eject CD-ROM"_s);
        QVERIFY(param->isEnabled() && !browse->isEnabled());

        choose(task, u"Message"_s);
        param->setEditText(u"hello"_s);
        // The row is expected to show this key as Ctrl+Shift+F5.
        key->setHotKey(kCtrl | kShift | 0x74);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(rowTexts(list), (QStringList{u"Beep||Ctrl+Alt+H"_s, u"Message|hello|Ctrl+Shift+F5"_s}));
        QCOMPARE(key->hotKey(), 0u);   // the key box is reset
        // Add registers the key with HotKeys at once, not only at closing.
        QVERIFY(hotKeys.isRegistered(kCtrl | kShift | 0x74));

        // A double click loads the row back, the task found whatever its letter case.
        const QRect first = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(task->currentText(), u"Beep"_s);
        QCOMPARE(key->hotKey(), kCtrl | kAlt | 'H');

        dialog->close();
        // After closing and deleting, every section has a Parameter line, even an empty one,
        // sections are separated by a blank line, and the unknown task's entry is gone.
        delete dialog;
        QCOMPARE(test::readAll(f.configFile(u"HotKey.ini"_s)),
                 QByteArray("[Ctrl+Alt+H]\r\nTask=Beep\r\nParameter=\r\n\r\n[Ctrl+Shift+F5]\r\nTask=Message\r\n"
                            "Parameter=hello\r\n"));
    }

    // Without key input Add registers nothing; the dialog says why and keeps the rows.
    void hotKeysWithoutKeyInput()
    {
        test::EngineFixture f;
        QVERIFY(test::writeAll(f.configFile(u"HotKey.ini"_s), "[Ctrl+Alt+H]\r\nTask=Beep\r\n"));
        // Set before start, so the engine runs without key input and the dialog builds the notice
        // with this reason.
        f.sim.fakes().keyInputUnavailable = u"no X11 display"_s;
        f.start();
        auto *dialog = new TfrmHotKeys(*f.engine, f.app->hotKeys());
        auto *notice = dialog->findChild<QLabel *>(u"lblUnavailable"_s);
        QVERIFY(notice);
        QVERIFY(notice->text().contains(u"no X11 display"_s));
        // The dialog is never shown; deleting it still rewrites the file, the existing row kept
        // and given an empty Parameter line.
        delete dialog;
        QCOMPARE(test::readAll(f.configFile(u"HotKey.ini"_s)), QByteArray("[Ctrl+Alt+H]\r\nTask=Beep\r\nParameter=\r\n"));
    }

    // Two rows selected learn one button; at closing only the later one keeps the section.
    void remoteDialogLearns()
    {
        test::EngineFixture f;
        f.start();
        auto *dialog = new TfrmRemote(*f.engine);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *task = dialog->findChild<QComboBox *>(u"cbTask"_s);
        auto *add = dialog->findChild<QPushButton *>(u"btnAdd"_s);
        auto *list = dialog->findChild<QTreeWidget *>(u"lvTask"_s);
        QVERIFY(task && add && list);
        // The Remote dialog has no key box; buttons arrive through learn instead.
        QVERIFY(!dialog->findChild<HotKeyEdit *>(u"efKey"_s));
        QCOMPARE(dialog->windowTitle(), u"Remote Control Settings"_s);
        // Column 4 holds the code: hidden from the person, yet compared by rowTexts.
        QVERIFY(list->isColumnHidden(4));
        choose(task, u"Beep"_s);
        QTest::mouseClick(add, Qt::LeftButton);
        choose(task, u"Standby"_s);
        QTest::mouseClick(add, Qt::LeftButton);
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(1)->setSelected(true);
        // learn gives every selected row the same code, remote and button, and leaves the
        // selection as it was.
        dialog->learn(u"0000f40bf0"_s, u"KEY_1"_s, u"myremote"_s);
        QCOMPARE(rowTexts(list), (QStringList{u"Beep||myremote|KEY_1|0000f40bf0"_s,
                                              u"Standby||myremote|KEY_1|0000f40bf0"_s}));
        QCOMPARE(list->selectedItems().size(), 2);
        dialog->close();
        delete dialog;
        // The file holds one section per code, so with both rows on one code only Standby's values
        // are written and Beep's row leaves nothing.
        QCOMPARE(test::readAll(f.configFile(u"Remote.ini"_s)),
                 QByteArray("[0000f40bf0]\r\nTask=Standby\r\nParameter=\r\nRemote=myremote\r\nButton=KEY_1\r\n"));
    }
};

// QTEST_MAIN builds the application object the dialogs need and runs each private slot as a test
// function.
QTEST_MAIN(TestBindingDialogs)
#include "tst_bindingdialogs.moc"
