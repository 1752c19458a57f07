/*
 * Checks the nct text helpers with Qt Test, mostly as data-driven pairs. Each *_data slot declares
 * columns and named rows, and the matching slot fetches one row at a time and compares the
 * helper's result with the expected value. The cleanup slot puts the C locale back after the test
 * functions, so the German default that numberTexts sets does not carry into later tests.
 * folderListing and captionOfExistingFile write real files into a test::TempFolder to exercise the
 * helpers that read the disk.
 */
#include "util/TextRoutines.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QLocale>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

class TestTextRoutines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void commandLine_data();
    void commandLine();
    void characters();
    void padding_data();
    void padding();
    void replacing_data();
    void replacing();
    void hexText_data();
    void hexText();
    void numberTexts_data();
    void numberTexts();
    void integerText_data();
    void integerText();
    void flags();
    void fileNames_data();
    void fileNames();
    void folderListing();
    void urlLastParts();
    void splitAndJoin();
    void listLookups();
    void captionOfExistingFile();
};

void TestTextRoutines::commandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("program");
    // When the trimmed line opens with a quote, the program is the text up to the closing quote,
    // blanks kept and quotes dropped. Otherwise it ends at the first blank.
    QTest::newRow("quoted with blank") << uR"("/opt/my tools/run" -a -b)"_s << u"/opt/my tools/run"_s;
    QTest::newRow("quoted alone") << uR"("/usr/bin/x")"_s << u"/usr/bin/x"_s;
    QTest::newRow("quoted, blanks before") << uR"(  "/a b/c" d)"_s << u"/a b/c"_s;
    // Two quotes with nothing between give an empty program, and the rest of the line is not used
    // in its place.
    QTest::newRow("empty quotes") << uR"("" rest)"_s << QString();
    // Without a closing quote the line is split at the first blank like an unquoted one, so the
    // opening quote stays in the result.
    QTest::newRow("single quote only") << uR"("/a b/c d)"_s << uR"("/a)"_s;
    QTest::newRow("unquoted with arguments") << u"/usr/bin/ls -l /tmp"_s << u"/usr/bin/ls"_s;
    QTest::newRow("trimmed first") << u"   ls -l  "_s << u"ls"_s;
    // Only a quote at the very start counts. Here the program ends at the first blank, before the
    // quote.
    QTest::newRow("quote later is ordinary") << uR"(prog "a b")"_s << u"prog"_s;
    QTest::newRow("no blank") << u"/usr/bin/ls"_s << u"/usr/bin/ls"_s;
    QTest::newRow("no blank, padded") << u"  ls  "_s << u"ls"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestTextRoutines::commandLine()
{
    QFETCH(QString, line);
    QFETCH(QString, program);
    QCOMPARE(commandLineProgram(line), program);
}

void TestTextRoutines::characters()
{
    const QString text = u"a.b.c"_s;
    QCOMPARE(countChar(text, u'.'), 2);
    QCOMPARE(countChar(text, u'x'), 0);
    // Positions count from zero: the last dot in a.b.c sits at index 3, and a missing character
    // gives -1.
    QCOMPARE(lastCharPos(text, u'.'), 3);
    QCOMPARE(lastCharPos(text, u'a'), 0);
    QCOMPARE(lastCharPos(text, u'x'), -1);
    QCOMPARE(deleteChar(text, u'.'), u"abc"_s);
    QCOMPARE(deleteChar(text, u'x'), text);
    // Code 32 and below goes; 33, DEL and anything above Latin stay.
    QCOMPARE(deleteControlChars(u" a\tb\r\nc\x01!\x7F\u00E9 "_s), u"abc!\x7F\u00E9"_s);
}

void TestTextRoutines::padding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QChar>("fill");
    QTest::addColumn<QString>("result");
    // Shorter text is filled on the left up to the width. Longer text is cut to its first width
    // characters, so 12345 at width 3 gives 123.
    QTest::newRow("padded") << u"7"_s << 3 << QChar(u'0') << u"007"_s;
    QTest::newRow("exact") << u"abc"_s << 3 << QChar(u'0') << u"abc"_s;
    QTest::newRow("cut keeps the left") << u"12345"_s << 3 << QChar(u'0') << u"123"_s;
    QTest::newRow("empty padded") << QString() << 2 << QChar(u' ') << u"  "_s;
    // A width of zero or less gives an empty string, not the whole text.
    QTest::newRow("zero width") << u"abc"_s << 0 << QChar(u'0') << QString();
    QTest::newRow("negative width") << u"abc"_s << -2 << QChar(u'0') << QString();
}

void TestTextRoutines::padding()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QChar, fill);
    QFETCH(QString, result);
    QCOMPARE(padLeft(text, width, fill), result);
}

void TestTextRoutines::replacing_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("result");
    QTest::newRow("both") << u"Task %1 of %2"_s << u"Task A of B"_s;
    // Each %1 becomes the first value and each %2 the second, in any order and as often as they
    // appear.
    QTest::newRow("reversed and repeated") << u"%2-%1-%2"_s << u"B-A-B"_s;
    QTest::newRow("none") << u"plain"_s << u"plain"_s;
    // Only %1 and %2 are touched. %3, a doubled % and a lone % come out unchanged.
    QTest::newRow("other markers untouched") << u"%3 %% 50%"_s << u"%3 %% 50%"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestTextRoutines::replacing()
{
    QFETCH(QString, pattern);
    QFETCH(QString, result);
    QCOMPARE(replaceArgs(pattern, u"A"_s, u"B"_s), result);
}

void TestTextRoutines::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    // Up to eight hex digits of either case give their value. Every rejected text gives 0, so a
    // result of 0 cannot tell bad input from "0".
    QTest::newRow("upper") << u"FF"_s << 255u;
    QTest::newRow("lower") << u"1a2b"_s << 0x1A2Bu;
    QTest::newRow("eight digits") << u"FFFFFFFF"_s << 0xFFFFFFFFu;
    QTest::newRow("leading zeros") << u"00000010"_s << 16u;
    // Length is checked, not just value: nine digits fail even when leading zeros keep the value
    // small, as with 000000001.
    QTest::newRow("nine digits") << u"100000000"_s << 0u;
    QTest::newRow("nine digits, leading zero") << u"000000001"_s << 0u;
    // No 0x prefix, leading blank or sign is accepted.
    QTest::newRow("prefix") << u"0x1F"_s << 0u;
    QTest::newRow("not hex") << u"1G"_s << 0u;
    QTest::newRow("blank") << u" 1F"_s << 0u;
    QTest::newRow("sign") << u"-1"_s << 0u;
    QTest::newRow("empty") << QString() << 0u;
}

void TestTextRoutines::hexText()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QCOMPARE(hexTextToUInt(text), value);
}

void TestTextRoutines::numberTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("value");
    // numberText returns the text itself when it is accepted and "0" otherwise. numberTextValue
    // gives 0.0 for rejected text.
    QTest::newRow("integer") << u"123"_s << u"123"_s << 123.0;
    QTest::newRow("decimal") << u"5.20"_s << u"5.20"_s << 5.2;
    QTest::newRow("leading point") << u".5"_s << u".5"_s << 0.5;
    // A comma is rejected even though the German default set in numberTexts uses it as the decimal
    // separator.
    QTest::newRow("comma") << u"5,20"_s << u"0"_s << 0.0;
    QTest::newRow("sign") << u"-3"_s << u"0"_s << 0.0;
    QTest::newRow("blank") << u"5 "_s << u"0"_s << 0.0;
    QTest::newRow("letters") << u"v5.2"_s << u"0"_s << 0.0;
    QTest::newRow("empty") << QString() << u"0"_s << 0.0;
    // 1.2.3 holds only digits and points, so numberText keeps it, but it has no numeric value and
    // numberTextValue gives 0.
    QTest::newRow("two points") << u"1.2.3"_s << u"1.2.3"_s << 0.0;
}

// The decimal point stays "." whatever the user's locale.
void TestTextRoutines::numberTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(numberText(text), number);
    QCOMPARE(numberTextValue(text), value);
}

void TestTextRoutines::integerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    // An integer is one optional leading minus followed by at least one digit. Leading zeros are
    // allowed.
    QTest::newRow("zero") << u"0"_s << true;
    QTest::newRow("digits") << u"0123"_s << true;
    QTest::newRow("negative") << u"-42"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("minus alone") << u"-"_s << false;
    QTest::newRow("plus") << u"+42"_s << false;
    QTest::newRow("minus inside") << u"4-2"_s << false;
    QTest::newRow("double minus") << u"--4"_s << false;
    QTest::newRow("decimal") << u"4.0"_s << false;
    QTest::newRow("blank") << u" 4"_s << false;
    // A digit outside ASCII is rejected. Only 0 to 9 count.
    QTest::newRow("non-ASCII digit") << u"\u0663"_s << false;
}

void TestTextRoutines::integerText()
{
    QFETCH(QString, text);
    QFETCH(bool, integer);
    QCOMPARE(isIntegerText(text), integer);
}

void TestTextRoutines::flags()
{
    // Only the exact text "0" reads as false. Empty text, "false" and " 0" all read as true.
    QCOMPARE(readFlagText(u"0"_s), false);
    QCOMPARE(readFlagText(u"1"_s), true);
    QCOMPARE(readFlagText(QString()), true);
    QCOMPARE(readFlagText(u"false"_s), true);
    QCOMPARE(readFlagText(u" 0"_s), true);
    // writeFlagText writes only "1" and "0", so a flag it writes reads back as the same value.
    QCOMPARE(writeFlagText(true), u"1"_s);
    QCOMPARE(writeFlagText(false), u"0"_s);
}

void TestTextRoutines::fileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("path") << u"/home/u/report.txt"_s << u"report"_s;
    // Folders and only the last extension are dropped.
    QTest::newRow("two extensions") << u"archive.tar.gz"_s << u"archive.tar"_s;
    QTest::newRow("no extension") << u"/usr/bin/ls"_s << u"ls"_s;
    // A dot in a folder name is not taken as an extension.
    QTest::newRow("dotted folder") << u"/a.b/file"_s << u"file"_s;
    // A name that starts with a dot is kept whole rather than becoming empty.
    QTest::newRow("hidden file") << u"/home/u/.profile"_s << u".profile"_s;
    QTest::newRow("trailing dot") << u"name."_s << u"name"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestTextRoutines::fileNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(fileNameWithoutExtension(path), name);
}

void TestTextRoutines::folderListing()
{
    test::TempFolder folder;
    // Besides the four .lng matches, the set holds a different extension, .lng not at the end, and
    // a bare name lng. Neither these nor the folder.lng folder made below may be listed.
    for (const QString &name : {u"b.lng"_s, u"A.lng"_s, u"c.LNG"_s, u"d.txt"_s,
                                u"e.lng.bak"_s, u"lng"_s, u"a.lng"_s})
        QVERIFY(test::writeAll(folder.file(name), "x"));
    QVERIFY(QDir(folder.path()).mkdir(u"folder.lng"_s));
    const QString before = QDir::currentPath();

    // Names come back without their extension, and c.LNG is included, so the extension match
    // ignores case. A is listed before a.
    const QStringList expected{u"A"_s, u"a"_s, u"b"_s, u"c"_s};
    QCOMPARE(fileNamesWithExtension(folder.path(), u"lng"_s), expected);
    // A leading dot on the extension gives the same list.
    QCOMPARE(fileNamesWithExtension(folder.path(), u".lng"_s), expected);
    QCOMPARE(fileNamesWithExtension(folder.path(), u"txt"_s), QStringList{u"d"_s});
    // Listing must leave the process's current folder as it found it.
    QCOMPARE(QDir::currentPath(), before);

    // A folder that does not exist gives an empty list.
    QVERIFY(fileNamesWithExtension(folder.file(u"missing"_s), u"lng"_s).isEmpty());
    // An empty extension lists nothing, not every file.
    QVERIFY(fileNamesWithExtension(folder.path(), QString()).isEmpty());
}

void TestTextRoutines::urlLastParts()
{
    QCOMPARE(urlLastPart(u"https://example.org/files/version.txt"_s), u"version.txt"_s);
    // The part after the last slash is returned, so a trailing slash gives an empty string and
    // text without a slash comes back whole.
    QCOMPARE(urlLastPart(u"https://example.org/files/"_s), QString());
    QCOMPARE(urlLastPart(u"version.txt"_s), u"version.txt"_s);
}

void TestTextRoutines::splitAndJoin()
{
    const QStringList parts{u"a"_s, u"b"_s, QString(), u"c d"_s};
    // Empty parts between adjacent separators are kept and blanks are not trimmed, so joining the
    // parts rebuilds the text exactly.
    QCOMPARE(splitText(u"a;b;;c d"_s, u";"_s), parts);
    QCOMPARE(joinText(parts, u";"_s), u"a;b;;c d"_s);
    // A separator may be longer than one character.
    QCOMPARE(splitText(u"a||b"_s, u"||"_s), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(splitText(u"no separator"_s, u";"_s), QStringList{u"no separator"_s});
    // Empty text gives an empty list, not a list holding one empty string.
    QVERIFY(splitText(QString(), u";"_s).isEmpty());
    QCOMPARE(joinText({}, u";"_s), QString());
}

void TestTextRoutines::listLookups()
{
    const QStringList rows{u"Notepad"_s, u"Calc"_s, u"calc"_s};
    // Matching ignores case but needs the whole row. Of Calc and calc, the first index wins.
    QCOMPARE(findCaption(rows, u"NOTEPAD"_s), 0);
    QCOMPARE(findCaption(rows, u"calc"_s), 1);
    QCOMPARE(findCaption(rows, u"Paint"_s), -1);
    QCOMPARE(findCaption({}, u"x"_s), -1);
    QVERIFY(containsIgnoringCase(rows, u"nOtEpAd"_s));
    // A prefix such as note is not a match.
    QVERIFY(!containsIgnoringCase(rows, u"note"_s));
}

void TestTextRoutines::captionOfExistingFile()
{
    test::TempFolder folder;
    const QString path = folder.file(u"Tool.sh"_s);
    QVERIFY(test::writeAll(path, "#!/bin/sh\n"));
    const QStringList rows{u"other"_s, u"tool.SH"_s};
    // For a path that names an existing file, its file name is compared with the rows ignoring
    // case, so Tool.sh finds tool.SH at index 1.
    QCOMPARE(findCaptionOrFileName(rows, path), 1);
    // Text that is no file path is matched against the rows as a caption.
    QCOMPARE(findCaptionOrFileName(rows, u"OTHER"_s), 0);
    // A path that names no file is looked up as it is.
    QCOMPARE(findCaptionOrFileName(rows, folder.file(u"missing/tool.sh"_s)), -1);
    // A row holding the folder's full path is found by that same path.
    QCOMPARE(findCaptionOrFileName(QStringList{folder.path()}, folder.path()), 0);
}

// Runs the test class under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestTextRoutines)
#include "tst_textroutines.moc"
