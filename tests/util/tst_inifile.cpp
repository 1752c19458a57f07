/*
 * Tests IniFile, which reads its file when constructed, matches section and key names without
 * regard to case, and writes to disk only when save() is called. Reading keeps the first spelling
 * of a section and the first value of a key, and merges a repeated section into the first. It
 * splits each line at its first equals sign and trims blanks. Saving writes CRLF lines with a
 * blank line between sections. Other tests cover numbers and flags, damaged and oversized files,
 * and saves that fail, using TempFolder and the file helpers from TestSupport.
 */
#include "util/IniFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {


// Each line exercises one reading rule. The leading ';' line adds nothing. Blanks around 'b = 2'
// are trimmed. 'a=1=x' splits at the first '=' only. The line with no '=' is dropped. '[ alpha ]'
// names section 'alpha'. '[ZETA]' continues Zeta, and 'B=repeated' loses to the earlier b.
const QByteArray kSample =
    "; a comment line\n"
    "[Zeta]\n"
    "  b = 2  \n"
    "a=1=x\n"
    "a line without an equals sign\n"
    "[ alpha ]\n"
    "Key=one\n"
    "[ZETA]\n"
    "c=3\n"
    "B=repeated\n";

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWithWindowsRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("LF") << kSample;
        // The same bytes with CRLF line ends must read identically, so no CR may reach a name or
        // value.
        QTest::newRow("CR LF") << QByteArray(kSample).replace("\n", "\r\n");
    }

    void readsWithWindowsRules()
    {
        QFETCH(QByteArray, bytes);
        test::TempFolder dir;
        QVERIFY(test::writeAll(dir.file(u"a.ini"_s), bytes));
        const IniFile ini(dir.file(u"a.ini"_s));

        QCOMPARE(ini.sections(), QStringList({u"Zeta"_s, u"alpha"_s}));
        // the repeated section adds to the first; the repeated key keeps its first value
        QCOMPARE(ini.keys(u"zeta"_s), QStringList({u"b"_s, u"a"_s, u"c"_s}));
        QCOMPARE(ini.readString(u"ZETA"_s, u"B"_s), u"2"_s);
        QCOMPARE(ini.readString(u"zeta"_s, u"a"_s), u"1=x"_s);
        QCOMPARE(ini.readString(u"ALPHA"_s, u"key"_s), u"one"_s);
        QVERIFY(ini.sectionExists(u"Alpha"_s));
        QVERIFY(ini.valueExists(u"zeta"_s, u"C"_s));
        QVERIFY(!ini.valueExists(u"alpha"_s, u"b"_s));
        QVERIFY(!ini.valueExists(u"zeta"_s, u"a line without an equals sign"_s));
        QCOMPARE(ini.readString(u"none"_s, u"x"_s, u"dflt"_s), u"dflt"_s);
    }

    void readNumbersAndFlags_data()
    {
        QTest::addColumn<QString>("stored");   // empty: the key is missing
        QTest::addColumn<int>("integer");      // with default -5
        QTest::addColumn<int>("flag");         // with default true; -1 means "the default"
        // Integers accept decimal with a sign and hex with a 0x or $ prefix. Text, trailing
        // letters, a value one past the int maximum and a bare prefix all give the default −5.
        // Among these rows only '0' reads as a false flag; even 'yes', '12abc' and '0x' read true.
        QTest::newRow("decimal") << u"42"_s << 42 << 1;
        QTest::newRow("negative") << u"-7"_s << -7 << 1;
        QTest::newRow("hex 0x") << u"0x1F"_s << 31 << 1;
        QTest::newRow("hex dollar") << u"$10"_s << 16 << 1;
        QTest::newRow("zero") << u"0"_s << 0 << 0;
        QTest::newRow("text") << u"yes"_s << -5 << 1;
        QTest::newRow("number with text") << u"12abc"_s << -5 << 1;
        QTest::newRow("too large") << u"2147483648"_s << -5 << 1;
        QTest::newRow("lone 0x") << u"0x"_s << -5 << 1;
        QTest::newRow("missing") << QString() << -5 << -1;
    }

    void readNumbersAndFlags()
    {
        QFETCH(QString, stored);
        QFETCH(int, integer);
        QFETCH(int, flag);
        test::TempFolder dir;
        const QString path = dir.file(u"n.ini"_s);
        QByteArray bytes = "[S]\nempty=\n";
        // A null stored string leaves v out entirely, which makes the missing-key row.
        if (!stored.isNull())
            bytes += "v=" + stored.toUtf8() + "\n";
        QVERIFY(test::writeAll(path, bytes));
        const IniFile ini(path);
        QCOMPARE(ini.readInteger(u"S"_s, u"v"_s, -5), integer);
        // Asking with both defaults separates the cases: flag −1 yields true and then false, the
        // default each time, while 0 and 1 ignore the default.
        QCOMPARE(ini.readBool(u"S"_s, u"v"_s, true), flag != 0);
        QCOMPARE(ini.readBool(u"S"_s, u"v"_s, false), flag == 1);
        // The key 'empty', present in every row with nothing after '=', must read true when the
        // default is true.
        QCOMPARE(ini.readBool(u"S"_s, u"empty"_s, true), true);
    }

    void writesStayInMemoryUntilSave()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"w.ini"_s);
        IniFile ini(path);
        ini.writeString(u"First"_s, u"name"_s, u"Müller"_s);
        ini.writeInteger(u"First"_s, u"count"_s, -3);
        ini.writeString(u"Gone"_s, u"x"_s, u"1"_s);
        ini.writeBool(u"Second"_s, u"on"_s, true);
        ini.writeBool(u"Second"_s, u"off"_s, false);
        // Writing the same key under another case replaces the value but keeps the first spelling
        // 'name' and the section 'First', as the saved bytes show.
        ini.writeString(u"first"_s, u"NAME"_s, u"Meier"_s);   // same key, other case
        ini.writeString(u"Second"_s, u"line"_s, u"a\r\nb"_s);
        ini.writeString(u"Second"_s, u"temp"_s, u"t"_s);
        ini.deleteKey(u"second"_s, u"TEMP"_s);
        ini.eraseSection(u"gone"_s);
        // Nothing reaches the disk before save().
        QVERIFY(!QFile::exists(path));

        QString error;
        QVERIFY2(ini.save(&error), qPrintable(error));
        // The saved form has CRLF line ends, a blank line between sections and flags as 1 and 0.
        // The CR and the LF inside 'a\r\nb' each become a blank, so the value stays on one line.
        // The deleted key and the erased section are gone.
        QCOMPARE(test::readAll(path), QByteArray("[First]\r\nname=Meier\r\ncount=-3\r\n\r\n"
                                                 "[Second]\r\non=1\r\noff=0\r\nline=a  b\r\n"));
        // A non-ASCII value, reloaded through a fresh IniFile, checks that the text survives the
        // file's encoding.
        ini.writeString(u"First"_s, u"name"_s, u"Müller"_s);
        QVERIFY(ini.save());
        const IniFile again(path);
        QCOMPARE(again.readString(u"first"_s, u"name"_s), u"Müller"_s);
        QCOMPARE(again.readInteger(u"first"_s, u"count"_s, 0), -3);

        // clear() followed by save() writes an empty file rather than keeping the old content.
        ini.clear();
        QVERIFY(ini.save());
        QCOMPARE(test::readAll(path), QByteArray());
    }

    void damagedFileLoadsWhatItCan()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"d.ini"_s);
        QByteArray bytes = "orphan=1\n";                      // a key before any section
        bytes += QByteArray("\0\xFF\xFE\x01junk\n", 9);        // binary junk
        bytes += "[S]\nk=\xFC" "ber\n=no key\n";               // Windows-1252, an empty key
        bytes += "[broken\nx=1\n";                            // the keys of a broken header
        bytes += "[T]\n";
        bytes += QByteArray("\0=\0\n", 4);
        QVERIFY(test::writeAll(path, bytes));
        const IniFile ini(path);
        // Only headers S and T survive. The key before any section, the junk line, the empty key
        // and the keys under the unclosed '[broken' header are all dropped, and x=1 does not land
        // in S either.
        QCOMPARE(ini.sections(), QStringList({u"S"_s, u"T"_s}));
        QCOMPARE(ini.keys(u"S"_s), QStringList({u"k"_s}));
        // The lone 0xFC byte still reads back as ü.
        QCOMPARE(ini.readString(u"S"_s, u"k"_s), u"über"_s);

        // random bytes never crash the reader
        QRandomGenerator random(4711);
        for (int round = 0; round < 200; ++round) {
            // bounded(1, 400) excludes its upper end, so lengths run from 1 to 399.
            QByteArray junk(int(random.bounded(1, 400)), Qt::Uninitialized);
            for (char &c : junk)
                c = "[]=;\n\r a\xC3\xFF\x00"[random.bounded(12)];
            QVERIFY(test::writeAll(path, junk));
            const IniFile any(path);
            // Listing the keys of each section exercises the lookups; reaching the end without a
            // crash is the whole check.
            for (const QString &section : any.sections())
                any.keys(section);
        }
    }

    // A section or key is found under any name that Qt's case-insensitive comparison
    // calls equal to it, and under no other.
    void namesMatchWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("asked");
        QTest::newRow("ASCII") << u"Keyboard Task"_s << u"kEYBOARD tASK"_s;
        QTest::newRow("umlaut") << u"Ärger"_s << u"äRGER"_s;
        QTest::newRow("final sigma") << u"ΣΊΣΥΦΟΣ"_s << u"σίσυφος"_s;
        QTest::newRow("Kelvin sign") << u"\u212A"_s << u"k"_s;
        QTest::newRow("sharp s is no ss") << u"Straße"_s << u"STRASSE"_s;
        QTest::newRow("dotted I") << u"\u0130"_s << u"i"_s;
        QTest::newRow("outside the BMP") << u"\U00010400"_s << u"\U00010428"_s;
        QTest::newRow("different") << u"Beep"_s << u"Beeps"_s;
    }

    void namesMatchWithoutRegardToCase()
    {
        QFETCH(QString, written);
        QFETCH(QString, asked);
        // The expectation comes from Qt's own case-insensitive comparison, so each row checks
        // agreement with it rather than a fixed answer.
        const bool same = written.compare(asked, Qt::CaseInsensitive) == 0;
        test::TempFolder dir;
        IniFile ini(dir.file(u"a.ini"_s));
        // Section and key get the same name, so one row checks both lookups after a save and a
        // reload.
        ini.writeString(written, written, u"v"_s);
        QVERIFY(ini.save());
        const IniFile read(ini.path());
        QCOMPARE(read.sectionExists(asked), same);
        QCOMPARE(read.valueExists(written, asked), same);
        // A miss returns a null string when no default is given.
        QCOMPARE(read.readString(asked, asked), same ? u"v"_s : QString());
    }

    // Keys and sections are found by name after one in the middle went.
    void deletesKeepLookupsRight()
    {
        test::TempFolder dir;
        IniFile ini(dir.file(u"a.ini"_s));
        for (const QString &section : {u"S0"_s, u"S1"_s, u"S2"_s})
            for (const QString &key : {u"k0"_s, u"k1"_s, u"k2"_s})
                ini.writeString(section, key, section + key);
        ini.deleteKey(u"s2"_s, u"K1"_s);
        ini.eraseSection(u"s1"_s);
        QCOMPARE(ini.sections(), QStringList({u"S0"_s, u"S2"_s}));
        QCOMPARE(ini.keys(u"S2"_s), QStringList({u"k0"_s, u"k2"_s}));
        QCOMPARE(ini.readString(u"s2"_s, u"K2"_s), u"S2k2"_s);
        // Re-adding a deleted key or section appends it at the end of its list rather than
        // restoring its old place, as the next two comparisons show.
        ini.writeString(u"S2"_s, u"k1"_s, u"new"_s);
        ini.writeString(u"S1"_s, u"k0"_s, u"back"_s);
        QCOMPARE(ini.keys(u"S2"_s), QStringList({u"k0"_s, u"k2"_s, u"k1"_s}));
        QCOMPARE(ini.sections(), QStringList({u"S0"_s, u"S2"_s, u"S1"_s}));
        QCOMPARE(ini.readString(u"S2"_s, u"k2"_s), u"S2k2"_s);
        QCOMPARE(ini.readString(u"S1"_s, u"K0"_s), u"back"_s);
    }

    // A file over 16 MiB (here 1 GiB, sparse) is not read: it is renamed aside, reported
    // once, and the INI is empty.
    void hugeFileIsSetAsideUnread()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"Keyboard.ini"_s);
        constexpr qint64 kHuge = qint64(1) << 30;
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kHuge));
        huge.close();
        QStringList reported;
        // The reporter is tied to this object and removed right after loading, so only the message
        // from this construction is captured.
        IniFile::setDamageReporter(this, [&](const QString &text) { reported << text; });
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const IniFile ini(path);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        IniFile::clearDamageReporter(this);
        // ru_maxrss is the peak resident size, counted in kilobytes on Linux, so the peak may grow
        // by less than 64 MiB there. That is far below the 1 GiB file, which shows the content was
        // never read in.
        QVERIFY(after.ru_maxrss - before.ru_maxrss < 64 * 1024);
        QVERIFY(ini.sections().isEmpty());
        QVERIFY2(ini.loadError().contains(u"larger than 16 MiB; set aside as"_s), qPrintable(ini.loadError()));
        // Exactly one report is made, with the same text as loadError().
        QCOMPARE(reported, QStringList{ini.loadError()});
        QVERIFY(!QFile::exists(path));
        // The file is renamed with '.damaged' appended and its size unchanged, which frees the
        // original path.
        QCOMPARE(QFileInfo(path + u".damaged"_s).size(), kHuge);
    }

    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("read-only folder") << int(test::BlockedWrites::ReadOnlyFolder);
        QTest::newRow("file size limit") << int(test::BlockedWrites::FileSizeLimit);
    }

    void failedSaveKeepsOldFile()
    {
        QFETCH(int, kind);
        test::TempFolder dir;
        const QString path = dir.file(u"keep.ini"_s);
        const QByteArray old("[Old]\r\nkey=value\r\n");
        QVERIFY(test::writeAll(path, old));
        IniFile ini(path);
        // The longer value makes the new content bigger than the file already on disk.
        ini.writeString(u"Old"_s, u"key"_s, u"a much longer value than the limit allows"_s);
        QString error;
        bool saved = true;
        {
            test::BlockedWrites block(test::BlockedWrites::Kind(kind), dir.path());
            // When the block cannot take effect the row is skipped, since the save would succeed
            // and prove nothing.
            if (!block.active())
                QSKIP("this user can write into a read-only folder");
            saved = ini.save(&error);
        }
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        // The old bytes are intact and the folder holds no other file, so the failed save left
        // neither a changed target nor a stray temporary file.
        QCOMPARE(test::readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"keep.ini"_s});   // no temp file left
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
