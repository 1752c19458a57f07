// Hot-key codes and texts: the fixed modifier order, hand-written texts, texts that do not
// read, and every named key through its text and a "HotKey.ini" section and back.

#include "TestSupport.h"
#include "triggers/HotKeyText.h"
#include "util/IniFile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nct;
using namespace nct::hotkey;

class TestHotKeyText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codeToText_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        // Whatever the order of the bits, the text puts Ctrl, Shift and Alt first and Win last.
        QTest::newRow("Ctrl, Shift, Alt in that order") << (kAlt | kShift | kCtrl | 0x7B) << "Ctrl+Shift+Alt+F12";
        QTest::newRow("Win last") << (kWin | kAlt | 'E') << "Alt+Win+E";
        QTest::newRow("keypad plus") << (kCtrl | 0x6B) << "Ctrl+Num +";
        QTest::newRow("navigation block") << (kShift | 0x21) << "Shift+Page Up";
        QTest::newRow("keypad digit") << quint32(0x67) << "Num 7";
        QTest::newRow("fixed media name") << (kCtrl | 0xB3) << "Ctrl+Play/Pause Media";
        // A key with no name gives empty text, and so does a code with modifiers only.
        QTest::newRow("a key without a name") << (kCtrl | 0xFF) << "";
        QTest::newRow("no key") << kCtrl << "";
    }
    void codeToText()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QCOMPARE(toText(code), text);
    }

    void textToCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("code");
        // Every text that does not read gives 0, from "no modifier word" down.
        QTest::newRow("written order") << "Ctrl+Alt+F5" << (kCtrl | kAlt | 0x74);
        QTest::newRow("any order, any case") << "alt+ctrl+f5" << (kCtrl | kAlt | 0x74);
        QTest::newRow("blanks around") << "ctrl + alt + page up" << (kCtrl | kAlt | 0x21);
        QTest::newRow("Win") << "Win+E" << (kWin | 'E');
        // The '+' of "Num +" belongs to the key name; it does not separate parts.
        QTest::newRow("keypad plus cut at its +") << "Ctrl+Num +" << (kCtrl | 0x6B);
        QTest::newRow("lower-case letter") << "Shift+q" << (kShift | 'Q');
        QTest::newRow("punctuation") << "Ctrl+]" << (kCtrl | 0xDD);
        // A key needs no modifier, yet an unknown word in a modifier's place fails the whole text.
        QTest::newRow("a key alone") << "F24" << quint32(0x87);
        QTest::newRow("no modifier word") << "Foo+F5" << 0u;
        QTest::newRow("modifier as the key") << "Ctrl+Alt" << 0u;
        QTest::newRow("unknown key") << "Ctrl+Nothing" << 0u;
        // A single character that is not in the key table.
        QTest::newRow("unknown single character") << QString::fromUtf8("Ctrl+\xC3\xA9") << 0u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("only plus signs") << "++" << 0u;
    }
    void textToCode()
    {
        QFETCH(QString, text);
        QFETCH(quint32, code);
        QCOMPARE(fromText(text), code);
    }

    // Every key of the table, with all modifiers, survives its text and an INI section name.
    void everyKeyRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("HotKey.ini"));
        const QList<quint32> keys = namedKeys();
        // The table holds ']' and keypad plus, whose texts carry characters that are awkward in a
        // section name.
        QVERIFY(keys.contains(0xDD) && keys.contains(0x6B) && keys.contains(0xB7));
        {
            IniFile ini(path);
            for (quint32 vk : keys) {
                const quint32 code = vk | kCtrl | kShift | kAlt | kWin;
                // All four modifier bits with each key, then the key alone.
                QCOMPARE(fromText(toText(code)), code);
                QCOMPARE(fromText(toText(vk)), vk);
                ini.writeString(toText(code), QStringLiteral("Task"), QStringLiteral("Beep"));
            }
            QVERIFY(ini.save());
        }
        const IniFile back(path);
        QList<quint32> read;
        for (const QString &section : back.sections())
            read << (fromText(section) & 0xFF);
        QCOMPARE(read, keys);
    }

    void platformFlags()
    {
        // Each modifier gives its own bit: all four add up to 15, and Ctrl alone gives 2.
        QCOMPARE(platformModifiers(kAlt | kCtrl | kShift | kWin | 'A'), 15u);
        QCOMPARE(platformModifiers(kCtrl | 'A'), 2u);
    }
};

QTEST_GUILESS_MAIN(TestHotKeyText)
#include "tst_hotkeytext.moc"
