// Language files: slots by line position, the choice at start, translation of names
// between files, and the shipped files themselves.

#include "TestSupport.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Returns lines "prefix i" ending in CR LF for i from 1 to count; for example count 2 gives "Text
// 1\r\nText 2\r\n".
QByteArray numberedLines(int count, const QByteArray &prefix = "Text ")
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += prefix + QByteArray::number(i) + "\r\n";
    return bytes;
}

// Task kind names in slot order: entry k belongs to slot FirstTaskKind + k. The rows below imply
// FirstTaskKind is 51, and shippedFiles checks that the slot range is as long as this list.
const QStringList kEnglishKinds = {
    u"Turn Off"_s, u"Turn On"_s, u"Restart"_s, u"Log Off"_s, u"Lock Computer"_s,
    u"Block Input"_s, u"Unblock Input"_s, u"Turn Off Monitor"_s, u"Screen Saver"_s,
    u"Standby"_s, u"Hibernate"_s, u"Wake Up"_s, u"Wake On LAN"_s, u"Start_Application"_s,
    u"Close Application"_s, u"Defragmenter"_s, u"Empty Recycle Bin"_s, u"Empty Clipboard"_s,
    u"Eject CD-ROM"_s, u"Close CD-ROM"_s, u"Capture Screen"_s, u"Message"_s, u"Beep"_s,
    u"Sound"_s, u"Sound Off"_s, u"Sound On"_s, u"Send Message"_s, u"Download"_s,
};
} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Slots are numbered from 1. Slot 0 and slots past the last (228) give an empty text instead
    // of failing.
    void slotsFollowLinePositions()
    {
        // 226 lines: every slot but the last has its text.
        const LanguageTexts t = LanguageTexts::fromBytes(numberedLines(226));
        QCOMPARE(t.text(1), QStringLiteral("Text 1"));
        QCOMPARE(t.text(226), QStringLiteral("Text 226"));
        QCOMPARE(t.text(227), QString());
        QCOMPARE(t.text(0), QString());
        QCOMPARE(t.text(228), QString());
    }

    void linesAreTakenAsTheyStand()
    {
        // Leading blanks stay, LF ends a line as CR LF does, a lone CR belongs to its line,
        // lines after the 227th are ignored, an empty line is an empty text.
        const QByteArray bytes = "  Time\nDate\r\n\r\nIn\rH/M/S \r\n" + numberedLines(300);
        const LanguageTexts t = LanguageTexts::fromBytes(bytes);
        QCOMPARE(t.text(1), QStringLiteral("  Time"));
        QCOMPARE(t.text(2), QStringLiteral("Date"));
        QCOMPARE(t.text(3), QString());
        QCOMPARE(t.text(4), QStringLiteral("In\rH/M/S "));
        QCOMPARE(t.text(5), QStringLiteral("Text 1"));
        QCOMPARE(t.text(227), QStringLiteral("Text 223"));
    }

    void encodings()
    {
        // UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise: never a failure.
        QCOMPARE(LanguageTexts::fromBytes("Schlie\xc3\x9f" "en\r\n").text(1), QStringLiteral("Schließen"));
        // These bytes are not valid UTF-8, so they are read as Windows-1252, which gives ß and €.
        QCOMPARE(LanguageTexts::fromBytes("Schlie\xdf" "en \x80\r\n").text(1), QStringLiteral("Schließen €"));
        // Even bytes that form no sensible text still give a full set of kCount slots.
        QCOMPARE(LanguageTexts::fromBytes(QByteArray("\xff\xfe\x00\x01", 4)).texts().size(), slot::kCount);
    }

    void loadKeepsOldTextsOnAMissingFile()
    {
        test::TempFolder dir;
        test::writeAll(dir.file(QStringLiteral("A.lng")), numberedLines(slot::kCount, "A "));
        LanguageTexts t;
        QVERIFY(t.load(dir.file(QStringLiteral("A.lng"))));
        QString error;
        // A failed load returns false and sets the error, and the texts loaded from A stay in
        // place.
        QVERIFY(!t.load(dir.file(QStringLiteral("missing.lng")), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(t.text(5), QStringLiteral("A 5"));
    }

    // A file over 1 MiB is no language file: refused unread, the texts stay as they were.
    // One of exactly 1 MiB still loads.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("loads");
        QTest::newRow("1 MiB") << LanguageTexts::kMaxFileSize << true;
        QTest::newRow("1 MiB and a byte") << LanguageTexts::kMaxFileSize + 1 << false;
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, loads);
        test::TempFolder dir;
        test::writeAll(dir.file(u"A.lng"_s), numberedLines(slot::kCount, "A "));
        QByteArray big = numberedLines(slot::kCount, "B ");
        // The padding makes the file exactly `size` bytes. B's texts come first, so a successful
        // load shows up as "B 5" in slot 5.
        big += QByteArray(size - big.size(), 'x');   // one long line after the texts
        test::writeAll(dir.file(u"B.lng"_s), big);
        LanguageTexts t;
        QVERIFY(t.load(dir.file(u"A.lng"_s)));
        QString error;
        QCOMPARE(t.load(dir.file(u"B.lng"_s), &error), loads);
        QCOMPARE(t.text(5), loads ? u"B 5"_s : u"A 5"_s);
        if (!loads)
            QCOMPARE(error, u"B.lng is damaged: larger than 1 MiB"_s);
    }

    // Task kinds are known by name: a file whose kind names are missing, empty or
    // repeated gets those slots from "English.lng" beside it, and says so.
    void incompleteKindNamesComeFromEnglish_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("englishBeside");
        QTest::addColumn<QList<int>>("fromEnglish");   // slots that end with the English name
        QTest::addColumn<QString>("problem");          // "" when the file is complete

        QList<int> all;
        for (int s = slot::FirstTaskKind; s <= slot::LastTaskKind; ++s)
            all << s;
        // Every line differs, so this file is complete.
        const QByteArray full = numberedLines(slot::kCount, "Name ");
        QByteArray repeated = full;
        // Slot 53 becomes "nAME 51", which matches slot 51 when case is ignored. Only the later
        // slot is replaced; slot 51 keeps its own name.
        repeated.replace("Name 53\r\n", "nAME 51\r\n");   // "Restart" repeats "Turn Off", letter case aside
        QByteArray blank = full;
        blank.replace("Name 60\r\n", "\r\n");

        QTest::newRow("complete") << full << true << QList<int>{} << QString();
        // With 50 lines every kind slot, 51 onward, is missing. With 60 lines, slots 61 onward are
        // missing, so all.mid(10) drops slots 51 to 60.
        QTest::newRow("ends before the kinds") << numberedLines(50) << true << all
                                               << u"task names of slots 51, 52, "_s;
        QTest::newRow("ends among the kinds") << numberedLines(60) << true << all.mid(10)
                                              << u"task names of slots 61, 62, "_s;
        QTest::newRow("a name repeated") << repeated << true << QList<int>{53}
                                         << u"task names of slots 53 taken from English.lng"_s;
        QTest::newRow("an empty name") << blank << true << QList<int>{60}
                                       << u"task names of slots 60 taken from English.lng"_s;
        // With no English.lng beside the file, nothing can be filled in and the message says the
        // names are empty or repeated.
        QTest::newRow("no English file") << blank << false << QList<int>{}
                                         << u"task names of slots 60 empty or repeated"_s;
    }
    void incompleteKindNamesComeFromEnglish()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, englishBeside);
        QFETCH(QList<int>, fromEnglish);
        QFETCH(QString, problem);

        test::TempFolder dir;
        const LanguageFolder shipped(test::languageFolder());
        if (englishBeside)
            QVERIFY(QFile::copy(shipped.filePath(u"English.lng"_s), dir.file(u"English.lng"_s)));
        QVERIFY(test::writeAll(dir.file(u"Short.lng"_s), file));
        LanguageTexts t;
        QString error;
        // Load returns true only for a complete file. An incomplete one is still filled from
        // English but returns false.
        QCOMPARE(t.load(dir.file(u"Short.lng"_s), &error), problem.isEmpty());
        if (!problem.isEmpty()) {
            QVERIFY2(error.startsWith(u"Short.lng is incomplete: "_s + problem), qPrintable(error));
            QVERIFY2(error.contains(u"English.lng"_s) == englishBeside, qPrintable(error));
        }
        for (int s : fromEnglish)
            QCOMPARE(t.text(s), kEnglishKinds[s - slot::FirstTaskKind]);
        if (!englishBeside)
            return;
        // Every kind has a name of its own.
        QSet<QString> names;
        // Names are upper-cased, so names that differ only in letter case count as one; a set as
        // large as the list shows every kind has a distinct name.
        for (int s = slot::FirstTaskKind; s <= slot::LastTaskKind; ++s) {
            QVERIFY2(!t.text(s).isEmpty(), qPrintable(QString::number(s)));
            names << t.text(s).toUpper();
        }
        QCOMPARE(names.size(), int(kEnglishKinds.size()));
    }

    void startLanguage_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("setting");
        // An empty "chosen" stands for nullopt. The setting must be a bare file name that exists:
        // a path to an existing German.lng falls back to English.lng, and without English.lng
        // there is no fallback.
        QTest::addColumn<QString>("chosen");   // empty: none, the program ends
        const QStringList both{u"English.lng"_s, u"German.lng"_s};
        QTest::newRow("setting exists") << both << u"German.lng"_s << u"German.lng"_s;
        QTest::newRow("setting missing") << both << u"French.lng"_s << u"English.lng"_s;
        QTest::newRow("setting empty") << both << QString() << u"English.lng"_s;
        QTest::newRow("setting is a path") << both << u"../Language/German.lng"_s << u"English.lng"_s;
        QTest::newRow("no English") << QStringList{u"German.lng"_s} << u"French.lng"_s << QString();
        QTest::newRow("no files") << QStringList{} << u"English.lng"_s << QString();
    }
    void startLanguage()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, setting);
        QFETCH(QString, chosen);
        test::TempFolder dir;
        for (const QString &f : files)
            test::writeAll(dir.file(f), "x\r\n");
        const auto result = LanguageFolder(dir.path()).startLanguage(setting);
        // value_or turns "no language" into the empty text the rows expect.
        QCOMPARE(result.value_or(QString()), chosen);
    }

    void languagesAreSortedWithoutExtension()
    {
        test::TempFolder dir;
        for (const char *name : {"Polski.lng", "English.lng", "deutsch.lng", "notes.txt"})
            test::writeAll(dir.file(QLatin1String(name)), "x\r\n");
        QDir().mkpath(dir.file(QStringLiteral("Folder.lng")));
        // "deutsch" sorts before "English", so the order ignores letter case. notes.txt and the
        // folder named Folder.lng are left out.
        QCOMPARE(LanguageFolder(dir.path()).languages(),
                 (QStringList{u"deutsch"_s, u"English"_s, u"Polski"_s}));
    }

    void translateTaskName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("found") << u"Restart"_s << u"A.lng"_s << u"B.lng"_s << u"Neustart"_s;
        QTest::newRow("other letter case") << u"rEsTaRt"_s << u"A.lng"_s << u"B.lng"_s << u"Neustart"_s;
        QTest::newRow("shared line: first wins") << u"Beep"_s << u"A.lng"_s << u"B.lng"_s << u"Signalton"_s;
        QTest::newRow("target shorter") << u"Tail"_s << u"A.lng"_s << u"B.lng"_s << QString();
        QTest::newRow("not found") << u"Unknown"_s << u"A.lng"_s << u"B.lng"_s << u"Unknown"_s;
        QTest::newRow("source missing") << u"Restart"_s << u"C.lng"_s << u"B.lng"_s << u"Restart"_s;
        QTest::newRow("target missing") << u"Restart"_s << u"A.lng"_s << u"C.lng"_s << u"Restart"_s;
        QTest::newRow("path as source") << u"Restart"_s << u"../x/A.lng"_s << u"B.lng"_s << u"Restart"_s;
        QTest::newRow("path as target") << u"Restart"_s << u"A.lng"_s << u"/tmp/B.lng"_s << u"Restart"_s;
        QTest::newRow("dot dot") << u"Restart"_s << u".."_s << u"B.lng"_s << u"Restart"_s;
    }
    void translateTaskName()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        test::TempFolder root;
        QDir().mkpath(root.file(QStringLiteral("lang")));
        QDir().mkpath(root.file(QStringLiteral("x")));
        test::writeAll(root.file(QStringLiteral("lang/A.lng")), "Turn Off\r\nRestart\r\nBeep\r\nBeep\r\nTail\r\n");
        test::writeAll(root.file(QStringLiteral("lang/B.lng")), "Herunterfahren\r\nNeustart\r\nSignalton\r\nPiep\r\n");
        // A file outside the folder that a path could reach.
        test::writeAll(root.file(QStringLiteral("x/A.lng")), "Turn Off\r\nRestart\r\n");
        const LanguageFolder folder(root.file(QStringLiteral("lang")));
        QCOMPARE(folder.TranslateTaskName(text, source, target), expected);
    }

    // The manual sits in "help" beside the language folder: the language's own first.
    void helpFile()
    {
        test::TempFolder dir;
        const QString language = dir.file(u"Language/"_s);
        // The help folder sits beside the language folder's parent, so "Language/" leads to
        // "help/help.html". The language's own manual is used only when it is a regular file.
        QCOMPARE(helpFileName(language, u"German.lng"_s), dir.file(u"help/help.html"_s));
        QVERIFY(QDir().mkpath(dir.file(u"help/help_German.html"_s)));   // a folder is no manual
        QCOMPARE(helpFileName(language, u"German.lng"_s), dir.file(u"help/help.html"_s));
        QVERIFY(QDir(dir.path()).rmdir(u"help/help_German.html"_s));
        QVERIFY(test::writeAll(dir.file(u"help/help_German.html"_s), "x"));
        QCOMPARE(helpFileName(language, u"German.lng"_s), dir.file(u"help/help_German.html"_s));
        QCOMPARE(helpFileName(language, u"English.lng"_s), dir.file(u"help/help.html"_s));
    }

    // The shipped files: complete, every slot filled, the kinds where the program
    // expects them, and German reachable from English name by name.
    void shippedFiles()
    {
        const LanguageFolder folder(test::languageFolder());
        QVERIFY(folder.languages().contains(u"English"_s));
        QVERIFY(folder.languages().contains(u"German"_s));
        for (const QString &name : {u"English.lng"_s, u"German.lng"_s}) {
            const QByteArray bytes = test::readAll(folder.filePath(name));
            // Exactly kCount CR LF pairs, with one at the end, means each slot is one line and
            // nothing follows.
            QCOMPARE(bytes.count("\r\n"), slot::kCount);
            QVERIFY(bytes.endsWith("\r\n"));
            LanguageTexts t;
            QVERIFY(t.load(folder.filePath(name)));
            for (int i = 1; i <= slot::kCount; ++i)
                QVERIFY2(!t.text(i).trimmed().isEmpty(), qPrintable(name + u" slot "_s + QString::number(i)));
        }
        LanguageTexts english;
        english.load(folder.filePath(u"English.lng"_s));
        LanguageTexts german;
        german.load(folder.filePath(u"German.lng"_s));
        for (int k = 0; k < kEnglishKinds.size(); ++k) {
            const int s = slot::FirstTaskKind + k;
            QCOMPARE(english.text(s), kEnglishKinds[k]);
            // Translation has to work in both directions for every kind, name by name.
            QCOMPARE(folder.TranslateTaskName(kEnglishKinds[k], u"English.lng"_s, u"German.lng"_s), german.text(s));
            QCOMPARE(folder.TranslateTaskName(german.text(s), u"German.lng"_s, u"English.lng"_s), kEnglishKinds[k]);
        }
        QCOMPARE(slot::LastTaskKind - slot::FirstTaskKind + 1, int(kEnglishKinds.size()));
        // At least one slot outside the kinds differs between the two files, so German is not a
        // copy of English.
        QVERIFY(german.text(slot::WordDays) != english.text(slot::WordDays));
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
