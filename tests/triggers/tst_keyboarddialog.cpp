// The keyboard tasks dialog as a person uses it (offscreen): the boxes of Add in order,
// "-" refused in the name, a clash refused, a key taken from the keyboard, a double click
// that loads a row back, Modify, and the file at closing. And the hot-key edit on its own:
// one chord of Ctrl, Shift, Alt and a key, never Win, Backspace or Delete clearing it.

#include "EngineFixture.h"
#include "triggers/HotKeyEdit.h"
#include "triggers/HotKeyText.h"
#include "triggers/TfrmKeyboard.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

QStringList rowTexts(const QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        rows << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
    }
    return rows;
}

// A key pressed on the edit: Qt's key, its modifiers, then the code and text it leaves.
struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
};

} // namespace

Q_DECLARE_METATYPE(QList<Press>)

class TestKeyboardDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editAndClose()
    {
        test::EngineFixture f;
        QVERIFY(test::writeAll(f.configFile(u"Keyboard.ini"_s), "[Paste]\r\nApplication=gedit\r\nKey=Ctrl+V\r\n"));
        f.start();
        auto *dialog = new TfrmKeyboard(*f.engine);
        QSignalSpy kindListChanged(dialog, &TfrmKeyboard::kindListChanged);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        auto *list = dialog->findChild<QTreeWidget *>(u"lvTask"_s);
        auto *name = dialog->findChild<QLineEdit *>(u"efName"_s);
        auto *app = dialog->findChild<QLineEdit *>(u"efApp"_s);
        auto *key = dialog->findChild<HotKeyEdit *>(u"efKey"_s);
        auto *add = dialog->findChild<QPushButton *>(u"btnAdd"_s);
        auto *modify = dialog->findChild<QPushButton *>(u"btnModify"_s);
        QVERIFY(list && name && app && key && add && modify);
        QVERIFY(dialog->findChild<QPushButton *>(u"btnRemove"_s) && dialog->findChild<QPushButton *>(u"btnBrowse"_s));
        auto *help = dialog->findChild<QShortcut *>(u"helpKey"_s);
        QVERIFY(help);
        QCOMPARE(help->property("helpTopic").toInt(), 1004);
        QCOMPARE(dialog->windowTitle(), u"Keyboard Tasks"_s);
        QCOMPARE(list->headerItem()->text(1), u"Application"_s);
        QCOMPARE(list->headerItem()->text(2), u"Key"_s);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(rowTexts(list), QStringList{u"Paste|gedit|Ctrl+V"_s});
        QVERIFY(!list->topLevelItem(0)->icon(0).isNull());

        // Add with nothing filled in: a beep, then a box per missing field in order.
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(f.prompt.shown,
                 (QStringList{u"beep"_s, u"error: Name?"_s, u"error: Application?"_s, u"error: Key?"_s}));

        // "-" cannot be typed into the name.
        QTest::keyClicks(name, u"Save-As"_s);
        QCOMPARE(name->text(), u"SaveAs"_s);

        // A name of the kind list is refused without a word.
        f.prompt.shown.clear();
        name->setText(u"beep"_s);
        QTest::keyClicks(app, u"Report - TextPad"_s);
        QTest::keyClick(key, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(key->text(), u"Ctrl+Alt+K"_s);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(rowTexts(list).size(), 1);
        QVERIFY(f.prompt.shown.isEmpty());
        QCOMPARE(kindListChanged.count(), 0);

        // Added: the name and the key are cleared, the application stays.
        name->setText(u" Save "_s);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(rowTexts(list), (QStringList{u"Paste|gedit|Ctrl+V"_s, u"Save|Report - TextPad|Ctrl+Alt+K"_s}));
        QVERIFY(name->text().isEmpty());
        QCOMPARE(key->hotKey(), 0u);
        QCOMPARE(app->text(), u"Report - TextPad"_s);
        QCOMPARE(kindListChanged.count(), 1);

        // A double click loads the row, key included; Modify changes the selected one.
        const QRect paste = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, paste.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, paste.center());
        QCOMPARE(name->text(), u"Paste"_s);
        QCOMPARE(app->text(), u"gedit"_s);
        QCOMPARE(key->hotKey(), hotkey::kCtrl | 'V');
        QTest::keyClick(key, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::mouseClick(modify, Qt::LeftButton);
        QCOMPARE(rowTexts(list).first(), u"Paste|gedit|Shift+Insert"_s);

        // A click on a column header sorts by it.
        QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                          QPoint(list->header()->sectionViewportPosition(1) + 5, 5));
        QCOMPARE(rowTexts(list).first(), u"Paste|gedit|Shift+Insert"_s);
        QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                          QPoint(list->header()->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(rowTexts(list).first(), u"Save|Report - TextPad|Ctrl+Alt+K"_s);

        // The file is written when the dialog closes.
        QCOMPARE(test::readAll(f.configFile(u"Keyboard.ini"_s)), QByteArray("[Paste]\r\nApplication=gedit\r\nKey=Ctrl+V\r\n"));
        dialog->close();
        QCOMPARE(test::readAll(f.configFile(u"Keyboard.ini"_s)),
                 QByteArray("[Save]\r\nApplication=Report - TextPad\r\nKey=Ctrl+Alt+K\r\n\r\n"
                            "[Paste]\r\nApplication=gedit\r\nKey=Shift+Insert\r\n"));
        QCOMPARE(kindListChanged.count(), 2);
        delete dialog;
    }

    void hotKeyEdit_data()
    {
        QTest::addColumn<QList<Press>>("presses");
        QTest::addColumn<QString>("text");
        const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QTest::newRow("Ctrl+Alt+F5") << QList<Press>{{Qt::Key_F5, ctrlAlt}} << u"Ctrl+Alt+F5"_s;
        QTest::newRow("all three modifiers") << QList<Press>{{Qt::Key_F12, ctrlAlt | Qt::ShiftModifier}}
                                             << u"Ctrl+Shift+Alt+F12"_s;
        QTest::newRow("Win held is left out") << QList<Press>{{Qt::Key_E, Qt::MetaModifier | Qt::ControlModifier}}
                                              << u"Ctrl+E"_s;
        QTest::newRow("the Win key is no key") << QList<Press>{{Qt::Key_A, Qt::AltModifier}, {Qt::Key_Meta, {}},
                                                               {Qt::Key_Super_L, Qt::MetaModifier}}
                                               << u"Alt+A"_s;
        QTest::newRow("a later chord replaces the first") << QList<Press>{{Qt::Key_A, Qt::AltModifier}, {Qt::Key_B, ctrlAlt}}
                                                          << u"Ctrl+Alt+B"_s;
        QTest::newRow("Backspace clears") << QList<Press>{{Qt::Key_F5, ctrlAlt}, {Qt::Key_Backspace, {}}} << QString();
        QTest::newRow("Delete clears") << QList<Press>{{Qt::Key_F5, ctrlAlt}, {Qt::Key_Delete, {}}} << QString();
        QTest::newRow("Ctrl+Backspace is a key") << QList<Press>{{Qt::Key_Backspace, Qt::ControlModifier}}
                                                 << u"Ctrl+Backspace"_s;
        QTest::newRow("a shifted character names its key") << QList<Press>{{Qt::Key_Exclam, Qt::ShiftModifier}}
                                                            << u"Shift+1"_s;
        QTest::newRow("a punctuation key") << QList<Press>{{Qt::Key_BracketRight, Qt::ControlModifier}} << u"Ctrl+]"_s;
        QTest::newRow("the keypad's plus") << QList<Press>{{Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier}}
                                           << u"Ctrl+Num +"_s;
        QTest::newRow("a keypad digit") << QList<Press>{{Qt::Key_5, Qt::KeypadModifier}} << u"Num 5"_s;
        QTest::newRow("a key without a name leaves the key") << QList<Press>{{Qt::Key_F5, {}}, {Qt::Key_Eacute, {}}}
                                                             << u"F5"_s;
        QTest::newRow("Ctrl+A is no select-all here") << QList<Press>{{Qt::Key_A, Qt::ControlModifier}} << u"Ctrl+A"_s;
    }
    void hotKeyEdit()
    {
        QFETCH(QList<Press>, presses);
        QFETCH(QString, text);
        HotKeyEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setFocus();
        QSignalSpy changed(&edit, &HotKeyEdit::hotKeyChanged);
        for (const Press &p : presses)
            QTest::keyClick(&edit, Qt::Key(p.key), p.modifiers);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.hotKey(), hotkey::fromText(text));
        if (!changed.isEmpty())
            QCOMPARE(changed.last().first().toUInt(), edit.hotKey());
    }

    // While modifiers are held their names are shown; letting go shows the code again.
    void heldModifiersShown()
    {
        HotKeyEdit edit;
        edit.setHotKey(hotkey::kAlt | 'A');
        QTest::keyPress(&edit, Qt::Key_Control);
        QCOMPARE(edit.text(), u"Ctrl+"_s);
        QTest::keyPress(&edit, Qt::Key_Shift, Qt::ControlModifier);
        QCOMPARE(edit.text(), u"Ctrl+Shift+"_s);
        QTest::keyRelease(&edit, Qt::Key_Shift, Qt::ControlModifier);
        QTest::keyRelease(&edit, Qt::Key_Control, {});
        QCOMPARE(edit.text(), u"Alt+A"_s);
        QCOMPARE(edit.hotKey(), hotkey::kAlt | 'A');
        // A code set from outside loses its Win bit; one whose key has no name is none.
        edit.setHotKey(hotkey::kWin | hotkey::kCtrl | 'E');
        QCOMPARE(edit.text(), u"Ctrl+E"_s);
        edit.setHotKey(hotkey::kCtrl | 0xFF);
        QCOMPARE(edit.hotKey(), 0u);
        QVERIFY(edit.text().isEmpty());
    }

    // Every key of the text form that a keyboard can type is reached by some Qt key; the
    // Windows keys are the Win modifier, which is never taken.
    void everyNamedKeyCanBeTaken()
    {
        QSet<quint32> reached;
        for (bool keypad : {false, true}) {
            for (int key = 0x20; key <= 0xFF; ++key)
                reached << HotKeyEdit::virtualKeyOf(key, keypad);
            for (int key = 0x01000000; key <= 0x01001000; ++key)
                reached << HotKeyEdit::virtualKeyOf(key, keypad);
        }
        QStringList unreached;
        for (const quint32 vk : hotkey::namedKeys())
            if (!reached.contains(vk) && vk != 0x5B && vk != 0x5C)
                unreached << hotkey::keyName(vk);
        QCOMPARE(unreached, QStringList{});
    }
};

QTEST_MAIN(TestKeyboardDialog)
#include "tst_keyboarddialog.moc"
