/*
 * Exercises RegStore, which keeps one registry root in a regedit-style .reg file and answers
 * reads, writes and key and value lookups from memory. Each test builds a file byte by byte in its
 * own temporary folder and opens a RegStore on it. It then checks both what the store returns and
 * the bytes it saves, often by opening a second store on the same path to read the save back. Load
 * problems do not fail the constructor; they show up as a non-empty loadError(). Failed typed
 * reads and failed saves throw RegistryError, which errorOf turns into its message so that rows
 * can compare plain strings.
 */
#include "settings/RegStore.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <utility>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Every store here is opened with this root, and key paths passed to the store are relative to it.
// As the roundTrip byte check shows, the file's section headers carry the root as their prefix.
const QString kRoot = u"HKEY_CURRENT_USER"_s;
// Four levels deep, so that one write must also produce blocks for the ancestor keys that hold no
// values.
const QString kKey = u"Software\\Vorn Soft\\Nocturo\\Shared\\Settings"_s;


// Puts the header line and the blank line before a hand-made body; the body must bring its own
// line endings.
QByteArray regFile(const QByteArray &body)
{
    return "Windows Registry Editor Version 5.00\r\n\r\n" + body;
}

// Every key below `key` with its typed values, one line each, in the store's order.
QStringList dump(const RegStore &store, const QString &key = {})
{
    // Each key's first line is its bracketed path relative to the root. The empty path is the root
    // itself, so dump(store) walks the whole store.
    QStringList lines{u"["_s + key + u"]"_s};
    for (const QString &name : store.valueNames(key)) {
        // The name was just listed by valueNames for this same key, so value() is expected to find
        // it.
        const RegValue v = *store.value(key, name);
        // Type, text, number and raw form are run together into one line, so two stores compare
        // equal only if every field of every value matches.
        lines.append(name + u"="_s + QString::number(int(v.type)) + u":"_s + v.text + QString::number(v.number) + v.raw);
    }
    // Under the root a subkey's name is its whole path; deeper down, the parent path and a
    // backslash come first. Subkeys are listed after their parent's values, in store order.
    for (const QString &sub : store.subKeys(key))
        lines += dump(store, key.isEmpty() ? sub : key + u"\\"_s + sub);
    return lines;
}

// Returns an empty string when the call returns normally, so a row can expect "no error" as an
// empty QString. Exceptions of other types are not caught here.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const RegistryError &error) {
        return error.message();
    }
    return {};
}

} // namespace

// Each slot works in its own TempFolder, so no file from one test is seen by another.
class TestRegStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows cover DWord values, including the largest, and a string under the empty name, which the
    // file writes as @. They also cover escaped backslashes and quotes, non-ASCII text, an empty
    // string and a text with line breaks.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isString");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QByteArray>("line");   // the line in the file, when it matters
        QTest::newRow("dword") << u"Weekend"_s << false << QString() << 96u << QByteArray("\"Weekend\"=dword:00000060");
        QTest::newRow("dword max") << u"Color"_s << false << QString() << 0xFFFFFFFFu << QByteArray("\"Color\"=dword:ffffffff");
        QTest::newRow("escapes") << u"Back\\slash \"q\""_s << true << u"C:\\Program Files\\\"x\""_s << 0u
                                 << QByteArray("\"Back\\\\slash \\\"q\\\"\"=\"C:\\\\Program Files\\\\\\\"x\\\"\"");
        QTest::newRow("default value") << QString() << true << u"dflt"_s << 0u << QByteArray("@=\"dflt\"");
        QTest::newRow("unicode") << u"Name"_s << true << u"Müller € Ж"_s << 0u << QByteArray("\"Name\"=\"M\xC3\xBCller \xE2\x82\xAC \xD0\x96\"");
        QTest::newRow("empty string") << u"Passw"_s << true << QString() << 0u << QByteArray("\"Passw\"=\"\"");
        QTest::newRow("line breaks") << u"Multi"_s << true << u"first line\r\nsecond line with more text to wrap\nend"_s << 0u << QByteArray();
    }

    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(bool, isString);
        QFETCH(QString, text);
        QFETCH(quint32, number);
        QFETCH(QByteArray, line);
        test::TempFolder dir;
        // The sub folder does not exist yet, so this also checks that the first save creates it.
        const QString path = dir.file(u"sub/HKCU.reg"_s);   // the folder is created on the first save
        RegStore writer(path, kRoot);
        if (isString)
            writer.writeString(kKey, name, text);
        else
            writer.writeInteger(kKey, name, number);

        // regedit's layout: every key has its block, a key's block before those of its subkeys
        const QByteArray bytes = test::readAll(path);
        // Ancestor keys that hold no values still get a header line followed by a blank line.
        QVERIFY(bytes.startsWith("Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Vorn Soft]\r\n\r\n"));
        // A blank line written with bare LF would leave two LFs in a row, so finding none shows
        // that the blank lines use CR LF.
        QVERIFY(!bytes.contains("\n\n"));   // CR LF only
        const QByteArray block = "[HKEY_CURRENT_USER\\Software\\Vorn Soft\\Nocturo\\Shared\\Settings]\r\n";
        // With an empty line column, this only checks that the Settings block is present.
        QVERIFY2(bytes.contains(QByteArray(block + line)), bytes.constData());
        const RegStore reader(path, kRoot);
        QVERIFY(reader.loadError().isEmpty());
        // The key is upper-cased and the name lower-cased, yet the value is found: both key and
        // value lookups ignore case.
        const std::optional<RegValue> value = reader.value(kKey.toUpper(), name.toLower());
        QVERIFY(value);
        QCOMPARE(value->type, isString ? RegType::String : RegType::DWord);
        if (isString)
            QCOMPARE(reader.readString(kKey, name), text);
        else
            QCOMPARE(reader.readInteger(kKey, name), number);
        // valueNames gives back the spelling used when the value was written, not the case used in
        // the lookup.
        QCOMPARE(reader.valueNames(kKey), QStringList{name});
    }

    // A string value ends at its first zero character, in memory as after a save: a text
    // with a line break is saved in hex(1) form, which reads only up to the zero.
    void zeroEndsAStringValue_data()
    {
        QTest::addColumn<QByteArray>("fileLine");   // the value as the file has it, or empty
        QTest::addColumn<QString>("written");       // else the text written
        QTest::addColumn<QString>("expected");
        // The _s literal takes its length from the literal itself, so the zero and the text after
        // it stay in the QString.
        QTest::newRow("written, quoted") << QByteArray() << u"ab\0cd"_s << u"ab"_s;
        QTest::newRow("written, with a line break") << QByteArray() << u"a\r\nb\0c\nd"_s << u"a\r\nb"_s;
        // The explicit length of 12 keeps the bytes after the embedded zero; the line also holds a
        // bare CR inside the quotes.
        QTest::newRow("read, zero in quotes") << QByteArray("\"V\"=\"ab\0c\rd\"", 12) << QString() << u"ab"_s;
    }

    void zeroEndsAStringValue()
    {
        QFETCH(QByteArray, fileLine);
        QFETCH(QString, written);
        QFETCH(QString, expected);
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        RegStore store(path, kRoot);
        // An empty fileLine selects the write path. Otherwise the line is placed under the key's
        // header and the store loads it.
        if (fileLine.isEmpty()) {
            store.writeString(kKey, u"V"_s, written);
        } else {
            QVERIFY(test::writeAll(path, regFile("[HKEY_CURRENT_USER\\" + kKey.toUtf8() + "]\r\n" + fileLine + "\r\n")));
            QVERIFY2(store.loadError().isEmpty(), qPrintable(store.loadError()));
            // Writing an unrelated value forces a save, so the reopened store below reads the cut
            // value as this store wrote it back.
            store.writeInteger(kKey, u"N"_s, 1);   // a save of everything read
        }
        // Checked twice: in memory right after the write or load, and in a fresh store reading the
        // saved file.
        QCOMPARE(store.readString(kKey, u"V"_s), expected);
        const RegStore back(path, kRoot);
        QVERIFY2(back.loadError().isEmpty(), qPrintable(back.loadError()));
        QCOMPARE(back.readString(kKey, u"V"_s), expected);
    }

    // An empty expected error means the read succeeds. readString on a missing value returns empty
    // text without throwing, while readInteger throws "Failed to get data". Binary and hex(2)
    // values fit neither typed read.
    void wrongTypeThrows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stringError");
        QTest::addColumn<QString>("integerError");
        QTest::newRow("string") << u"Weekend"_s << QString() << u"Invalid data type for 'Weekend'"_s;
        QTest::newRow("dword") << u"Color"_s << u"Invalid data type for 'Color'"_s << QString();
        QTest::newRow("binary") << u"Bin"_s << u"Invalid data type for 'Bin'"_s << u"Invalid data type for 'Bin'"_s;
        QTest::newRow("expandable string") << u"Exp"_s << u"Invalid data type for 'Exp'"_s << u"Invalid data type for 'Exp'"_s;
        QTest::newRow("missing") << u"None"_s << QString() << u"Failed to get data for 'None'"_s;
    }

    void wrongTypeThrows()
    {
        QFETCH(QString, name);
        QFETCH(QString, stringError);
        QFETCH(QString, integerError);
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        // Weekend holds digits in a string value, so even a number-like text is refused by
        // readInteger.
        QVERIFY(test::writeAll(path, regFile("[HKEY_CURRENT_USER\\S]\r\n"
                                             "\"Weekend\"=\"96\"\r\n"
                                             "\"Color\"=dword:00ff8080\r\n"
                                             "\"Bin\"=hex:01,02\r\n"
                                             "\"Exp\"=hex(2):25,00,00,00\r\n")));
        const RegStore store(path, kRoot);
        QCOMPARE(errorOf([&] { store.readString(u"S"_s, name); }), stringError);
        QCOMPARE(errorOf([&] { store.readInteger(u"S"_s, name); }), integerError);
    }

    void missingValuesAndKeys()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        // No file exists at the path: the store starts empty and reports no load error.
        const RegStore store(path, kRoot);
        QVERIFY(!store.keyExists(kKey));
        // The empty key path names the root, which exists even in an empty store.
        QVERIFY(store.keyExists(QString()));   // the root
        QVERIFY(!store.valueExists(kKey, u"Language"_s));
        QCOMPARE(store.readString(kKey, u"Language"_s), QString());
        QCOMPARE(errorOf([&] { store.readInteger(kKey, u"Weekend"_s); }), u"Failed to get data for 'Weekend'"_s);
        QVERIFY(!store.value(kKey, u"Language"_s));
        QVERIFY(store.subKeys(kKey).isEmpty());
        QVERIFY(store.loadError().isEmpty());
        QVERIFY(!QFile::exists(path));   // reading writes nothing
    }

    void otherTypesKeptVerbatim()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        // Values of types the store does not interpret are held as the raw text after the equals
        // sign. That includes the backslash continuation, the indented next line and the mixed
        // case of the hex digits.
        const QByteArray others = "\"Path\"=hex(2):25,00,53,00,59,00,53,00,54,00,45,00,4d,00,52,00,4f,00,4f,00,\\\r\n"
                                  "  54,00,25,00,00,00\r\n"
                                  "\"Bin\"=hex:DE,ad\r\n"
                                  "\"None\"=hex(0):\r\n"
                                  "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n";
        QVERIFY(test::writeAll(path, regFile("[HKEY_CURRENT_USER\\S]\r\n" + others + "\r\n")));
        RegStore store(path, kRoot);
        QVERIFY2(store.loadError().isEmpty(), qPrintable(store.loadError()));
        const std::optional<RegValue> bin = store.value(u"S"_s, u"bin"_s);
        QVERIFY(bin);
        QCOMPARE(bin->type, RegType::Other);
        QCOMPARE(bin->raw, u"hex:DE,ad"_s);
        // The continued hex(2) value keeps one line break in its raw form, joining its two file
        // lines.
        QCOMPARE(store.value(u"S"_s, u"Path"_s)->raw.count(u'\n'), 1);

        store.writeString(u"S"_s, u"New"_s, u"x"_s);
        // Adding a value writes the earlier ones back byte for byte, with the new one at the end
        // of the key's block.
        QVERIFY(test::readAll(path).contains(QByteArray("[HKEY_CURRENT_USER\\S]\r\n" + others + "\"New\"=\"x\"\r\n")));
        const RegStore again(path, kRoot);
        // The whole RegValue of the hex(b) value read back from the file must equal the one held
        // in memory.
        QCOMPARE(again.value(u"S"_s, u"Qword"_s), store.value(u"S"_s, u"Qword"_s));
    }

    void readsRegeditUtf16()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        const QString text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Ж]\r\n"
                             "\"Name\"=\"Müller € Ж\"\r\n"
                             "\"Port\"=dword:0000388c\r\n"
                             "\"Text\"=hex(1):4d,00,fc,00,00,00\r\n\r\n"_s;
        // Writes little-endian UTF-16 with an FF FE byte order mark: each code unit is appended
        // low byte first.
        QByteArray bytes("\xFF\xFE");
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        QVERIFY(test::writeAll(path, bytes));
        RegStore store(path, kRoot);
        QVERIFY2(store.loadError().isEmpty(), qPrintable(store.loadError()));
        // The key is looked up with lower-case letters, including the Cyrillic one, so
        // case-insensitive matching reaches beyond ASCII.
        QCOMPARE(store.readString(u"software\\ж"_s, u"Name"_s), u"Müller € Ж"_s);
        QCOMPARE(store.readInteger(u"Software\\Ж"_s, u"Port"_s), 14476u);
        // A hex(1) value gives a string as UTF-16 bytes, read only up to its zero code unit, as in
        // zeroEndsAStringValue.
        QCOMPARE(store.readString(u"Software\\Ж"_s, u"Text"_s), u"Mü"_s);   // REG_SZ in hex form

        store.writeInteger(u"Software\\Ж"_s, u"Port"_s, 1);
        // The save wrote the header with no byte order mark, and the reread below shows the
        // non-ASCII text survived the change of encoding.
        QVERIFY(test::readAll(path).startsWith("Windows Registry Editor Version 5.00\r\n"));   // now UTF-8
        const RegStore again(path, kRoot);
        QCOMPARE(again.readString(u"Software\\Ж"_s, u"Name"_s), u"Müller € Ж"_s);
        QCOMPARE(again.readInteger(u"Software\\Ж"_s, u"Port"_s), 1u);
    }

    // A UTF-16 file may hold half of a surrogate pair, which no saved file can: it reads
    // as U+FFFD, the file counts as damaged, and a save reads back with the same names.
    void loneSurrogateInUtf16File()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        // The key name holds a low surrogate with no high surrogate before it.
        const QString text = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A\xDE5C" "B]\r\n\"V\"=dword:00000001\r\n"_s;
        QByteArray bytes("\xFF\xFE");
        for (const QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QVERIFY(test::writeAll(path, bytes));
        RegStore store(path, kRoot);
        QVERIFY2(store.loadError().contains(u"invalid UTF-16 text"_s), qPrintable(store.loadError()));
        // The replaced name is the key's name from now on, and later calls must use it.
        QCOMPARE(store.subKeys(QString()), QStringList{u"A\uFFFDB"_s});
        store.writeInteger(u"A\uFFFDB"_s, u"N"_s, 2);
        const RegStore back(path, kRoot);
        QVERIFY(back.loadError().isEmpty());
        QCOMPARE(back.subKeys(QString()), QStringList{u"A\uFFFDB"_s});
        // The reread key lists the loaded V before the newly written N: saved order follows
        // insertion order.
        QCOMPARE(back.valueNames(u"A\uFFFDB"_s), QStringList({u"V"_s, u"N"_s}));
    }

    void damagedFileKeepsGoodEntriesAndACopy()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        // Loading goes on past each bad line. In S, the values before and after the broken lines
        // survive, and T is kept as a key although its only value is cut off.
        const QByteArray damaged = regFile("\"Before\"=\"no key yet\"\r\n"
                                           "[HKEY_CURRENT_USER\\S]\r\n"
                                           "\"Good\"=\"kept\"\r\n"
                                           "\"BadEscape\"=\"a\\nb\"\r\n"
                                           "\"Open\"=\"no end\r\n"
                                           "\"BadDword\"=dword:xyz\r\n"
                                           "binary \x01\x02\xFF junk\r\n"
                                           "\"Weekend\"=dword:00000041\r\n"
                                           "[HKEY_LOCAL_MACHINE\\Other]\r\n"
                                           "\"Foreign\"=\"x\"\r\n"
                                           "[HKEY_CURRENT_USER\\T]\r\n"
                                           "\"Cut\"=hex:01,02,\\\r\n");
        QVERIFY(test::writeAll(path, damaged));
        RegStore store(path, kRoot);
        // Despite the load error the store stays usable, holding every line it could read.
        QVERIFY(!store.loadError().isEmpty());
        QCOMPARE(store.valueNames(u"S"_s), QStringList({u"Good"_s, u"Weekend"_s}));
        QCOMPARE(store.readInteger(u"S"_s, u"Weekend"_s), 0x41u);
        QVERIFY(store.keyExists(u"T"_s));
        QVERIFY(!store.valueExists(u"T"_s, u"Cut"_s));
        QVERIFY(!QFile::exists(path + u".damaged"_s));   // nothing is written before a change

        store.writeString(u"S"_s, u"New"_s, u"v"_s);
        // The first write after a damaged load copies the original bytes to path.damaged and then
        // saves the store's state, so the reread reports no error.
        QCOMPARE(test::readAll(path + u".damaged"_s), damaged);
        const RegStore clean(path, kRoot);
        QVERIFY(clean.loadError().isEmpty());
        QCOMPARE(clean.valueNames(u"S"_s), QStringList({u"Good"_s, u"Weekend"_s, u"New"_s}));

        // a second, different damage does not overwrite the first copy
        const QByteArray second = regFile("[HKEY_CURRENT_USER\\S]\r\n\"X\"=oops\r\n");
        // The file is replaced under the open store. Its next write rereads it, finds it damaged,
        // and sets it aside under the next free suffix.
        QVERIFY(test::writeAll(path, second));
        store.writeString(u"S"_s, u"Y"_s, u"1"_s);
        QCOMPARE(test::readAll(path + u".damaged"_s), damaged);
        QCOMPARE(test::readAll(path + u".damaged.1"_s), second);
    }

    // The registry's own limit: a key of 512 levels is kept, a deeper one is a damaged line
    // (a key of 100 000 levels, a 600 KB file, once crashed every start).
    void deepKeys_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("kept");
        QTest::newRow("512 levels") << 512 << true;
        QTest::newRow("513 levels") << 513 << false;
        QTest::newRow("100 000 levels") << 100000 << false;
    }

    void deepKeys()
    {
        QFETCH(int, depth);
        QFETCH(bool, kept);
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        // The path has depth levels named k0 to k9 in turn; for example, depth 3 gives
        // HKEY_CURRENT_USER\k0\k1\k2.
        QByteArray deep = "[HKEY_CURRENT_USER";
        for (int i = 0; i < depth; ++i)
            deep += "\\k" + QByteArray::number(i % 10);
        deep += "]\r\n\"V\"=dword:00000001\r\n";
        // A good key comes first, so the test can see that loading keeps it and continues after
        // rejecting the deep header.
        QVERIFY(test::writeAll(path, regFile("[HKEY_CURRENT_USER\\Good]\r\n\"G\"=\"kept\"\r\n\r\n" + deep)));
        QStringList parts;
        for (int i = 0; i < depth; ++i)
            parts << QString::number(i % 10).prepend(u'k');
        // The same deep path relative to the root, used for lookups.
        const QString deepKey = parts.join(u'\\');

        RegStore store(path, kRoot);
        QCOMPARE(store.loadError().isEmpty(), kept);
        QVERIFY2(kept || store.loadError().contains(u"key deeper than 512 levels"_s), qPrintable(store.loadError()));
        QCOMPARE(store.readString(u"Good"_s, u"G"_s), u"kept"_s);
        QCOMPARE(store.valueExists(deepKey, u"V"_s), kept);
        // createKey refuses to go past the limit. In the 512 row the parent exists, so the refusal
        // comes from the depth alone.
        QVERIFY(!store.createKey(deepKey + u"\\one more"_s));

        // A save writes what was kept, and a damaged file's bytes are set aside first.
        store.writeInteger(u"Good"_s, u"N"_s, 1);
        const RegStore again(path, kRoot);
        QVERIFY(again.loadError().isEmpty());
        QCOMPARE(again.valueExists(deepKey, u"V"_s), kept);
        // Only the rejected deep header marks the file damaged, so only those rows leave a
        // .damaged copy.
        QCOMPARE(QFile::exists(path + u".damaged"_s), !kept);
    }

    // A file over 16 MiB (here 1 GiB, sparse) is not read: it is renamed aside and the
    // store starts empty; the next write makes a new file.
    void hugeFileIsSetAsideUnread()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        constexpr qint64 kHuge = qint64(1) << 30;
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kHuge));
        huge.close();
        // ru_maxrss is the peak resident size, counted in kilobytes on Linux. The check below
        // allows less than 64 MiB of growth, far under the file's size, which shows the content
        // was not loaded.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        RegStore store(path, kRoot);
        QVERIFY2(store.loadError().contains(u"larger than 16 MiB; set aside as"_s), qPrintable(store.loadError()));
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        QVERIFY(after.ru_maxrss - before.ru_maxrss < 64 * 1024);
        QVERIFY(store.subKeys({}).isEmpty());
        // The file is moved aside whole, keeping its full size.
        QCOMPARE(QFileInfo(path + u".damaged"_s).size(), kHuge);
        store.writeString(kKey, u"Language"_s, u"English.lng"_s);
        QCOMPARE(RegStore(path, kRoot).readString(kKey, u"Language"_s), u"English.lng"_s);
        // The later write makes a new file and leaves the set-aside copy untouched.
        QCOMPARE(QFileInfo(path + u".damaged"_s).size(), kHuge);
    }

    // Values and subkeys are found by name after one in the middle was deleted.
    void deletesKeepLookupsRight()
    {
        test::TempFolder dir;
        RegStore store(dir.file(u"HKCU.reg"_s), kRoot);
        // Each name becomes both a value of K holding its lower-case form and a subkey of K.
        for (const QString &name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) {
            store.writeString(u"K"_s, name, name.toLower());
            QVERIFY(store.createKey(u"K\\"_s + name));
        }
        // Both deletes use lower-case names, so deletion also ignores case.
        QVERIFY(store.deleteValue(u"K"_s, u"b"_s));
        QVERIFY(store.deleteKey(u"K\\b"_s));
        QCOMPARE(store.valueNames(u"K"_s), QStringList({u"A"_s, u"C"_s, u"D"_s}));
        QCOMPARE(store.readString(u"k"_s, u"d"_s), u"d"_s);
        QCOMPARE(store.subKeys(u"K"_s), QStringList({u"A"_s, u"C"_s, u"D"_s}));
        QVERIFY(store.keyExists(u"K\\d"_s));
        store.writeString(u"K"_s, u"B"_s, u"again"_s);
        // A value written again after deletion goes to the end, after the ones that stayed.
        QCOMPARE(store.valueNames(u"K"_s), QStringList({u"A"_s, u"C"_s, u"D"_s, u"B"_s}));
        QCOMPARE(store.readString(u"K"_s, u"C"_s), u"c"_s);
    }

    // Whatever a file holds, the store loads without crashing, and what it writes reads
    // back the same and clean. The files are made of well-formed and broken lines, some
    // of them then cut off at a random byte.
    void randomInputLoadsAndWritesBack()
    {
        // The pool mixes valid lines with a header missing its bracket, a delete header, another
        // root, a header for the root itself, an unknown escape, an open quote, a delete marker,
        // an over-long dword, bad hex, a dangling continuation, a comment and blank lines.
        static const char *const lines[] = {
            "[HKEY_CURRENT_USER\\A]", "[HKEY_CURRENT_USER\\A\\B]", "[hkey_current_user\\a\\C]",
            "[HKEY_CURRENT_USER]", "[HKEY_LOCAL_MACHINE\\X]", "[-HKEY_CURRENT_USER\\A]", "[HKEY_CURRENT_USER\\A",
            "\"N\"=\"t\\\\x\\\"y\"", "@=\"d\"", "\"D\"=dword:000000ff", "\"d\"=dword:1", "\"H\"=hex(2):41,00,\\",
            "  42,00", "\"S\"=hex(1):41,00,00,00", "\"B\"=hex:", "\"E\"=\"a\\q\"", "\"U\"=\"open", "\"M\"=-",
            "\"W\"=dword:123456789", "\"X\"=hex:zz", "junk \xFF\xC3", "; comment", "", " ",
        };
        test::TempFolder dir;
        // The fixed seed makes all 150 rounds the same on every run, so a failure can be
        // reproduced.
        QRandomGenerator random(1234);
        int clean = 0;
        for (int round = 0; round < 150; ++round) {
            const char *const lineEnd = random.bounded(2) ? "\r\n" : "\n";
            // bounded(5) is nonzero four times in five, so about one file in five has no header
            // line.
            QByteArray bytes = random.bounded(5) ? QByteArray("Windows Registry Editor Version 5.00") + lineEnd : QByteArray();
            for (int n = int(random.bounded(1, 20)); n > 0; --n)
                bytes += QByteArray(lines[random.bounded(int(std::size(lines)))]) + lineEnd;
            if (random.bounded(4) == 0)
                bytes.truncate(random.bounded(bytes.size() + 1));
            const QString path = dir.file(QString::number(round) + u"/HKCU.reg"_s);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(test::writeAll(path, bytes));
            RegStore store(path, kRoot);
            const bool damaged = !store.loadError().isEmpty();
            clean += damaged ? 0 : 1;
            store.writeString(u"Z"_s, u"v"_s, u"1"_s);
            // A .damaged copy exists exactly when loading reported a problem.
            QCOMPARE(QFile::exists(path + u".damaged"_s), damaged);
            const RegStore fresh(path, kRoot);
            QVERIFY2(fresh.loadError().isEmpty(), qPrintable(fresh.loadError()));
            // The reread must match the in-memory state line for line, types and raw forms
            // included.
            QCOMPARE(dump(fresh), dump(store));
        }
        // Makes sure the random mix does not leave the clean-load path untested.
        QVERIFY(clean > 5);   // the mix holds well-formed files too
    }

    void seesWritesOfAnotherStore()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        RegStore first(path, kRoot);
        RegStore second(path, kRoot);
        QVERIFY(!second.keyExists(kKey));
        for (quint32 i = 0; i < 5; ++i) {   // same size on every write
            // The stores write in turn and the other reads right after, so every read must pick up
            // the other store's save rather than its own memory.
            first.writeInteger(kKey, u"Weekend"_s, i);
            QCOMPARE(second.readInteger(kKey, u"Weekend"_s), i);
            second.writeString(kKey, u"Flag"_s, QString::number(i));
            QCOMPARE(first.readString(kKey, u"Flag"_s), QString::number(i));
        }
        // The delete uses a lower-case name. The second store then sees the value gone, and its
        // own delete finds nothing to remove.
        QVERIFY(first.deleteValue(kKey, u"flag"_s));
        QVERIFY(!second.valueExists(kKey, u"Flag"_s));
        QVERIFY(!second.deleteValue(kKey, u"Flag"_s));
        // the second store's write starts from the first one's state, losing nothing
        QCOMPARE(second.valueNames(kKey), QStringList{u"Weekend"_s});
    }

    void keysAndSubkeys()
    {
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        RegStore store(path, kRoot);
        // Missing parents A and A\B are created along the way.
        QVERIFY(store.createKey(u"A\\B\\C"_s));
        // Leading and trailing backslashes are ignored, so this creates A\D.
        QVERIFY(store.createKey(u"\\A\\D\\"_s));
        QVERIFY(store.createKey(u"A\\Ab"_s));
        store.writeString(u"A\\B"_s, u"Path"_s, u"p"_s);
        store.writeString(u"A\\B\\C"_s, u"Delay"_s, u"5"_s);
        // Subkeys come in creation order, not sorted, so Ab follows D.
        QCOMPARE(store.subKeys(u"a"_s), QStringList({u"B"_s, u"D"_s, u"Ab"_s}));
        // A name holding a line break is refused, and nothing is created.
        QVERIFY(!store.createKey(u"A\\Bad\nName"_s));

        // Deleting a key removes its whole subtree, C included.
        QVERIFY(store.deleteKey(u"a\\b"_s));
        QVERIFY(!store.keyExists(u"A\\B\\C"_s));
        QCOMPARE(store.subKeys(u"A"_s), QStringList({u"D"_s, u"Ab"_s}));
        QVERIFY(!store.deleteKey(u"A\\B"_s));
        // The root itself cannot be deleted.
        QVERIFY(!store.deleteKey(QString()));
        const QByteArray bytes = test::readAll(path);
        QVERIFY(!bytes.contains("\\A\\B"));
        QVERIFY(bytes.contains("[HKEY_CURRENT_USER\\A\\Ab]\r\n"));
        const RegStore again(path, kRoot);
        QCOMPARE(again.subKeys(u"A"_s), QStringList({u"D"_s, u"Ab"_s}));
    }

    void failedWriteThrowsAndKeepsFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("read-only folder") << int(test::BlockedWrites::ReadOnlyFolder);
        QTest::newRow("file size limit") << int(test::BlockedWrites::FileSizeLimit);
    }

    void failedWriteThrowsAndKeepsFile()
    {
        QFETCH(int, kind);
        test::TempFolder dir;
        const QString path = dir.file(u"HKCU.reg"_s);
        RegStore store(path, kRoot);
        store.writeString(kKey, u"Language"_s, u"English.lng"_s);
        const QByteArray before = test::readAll(path);
        QString error;
        bool created = true;
        {
            // Writes stay blocked only for the life of this scope. The braces end the block before
            // the checks below run.
            test::BlockedWrites block(test::BlockedWrites::Kind(kind), dir.path());
            if (!block.active())
                QSKIP("this user can write into a read-only folder");
            error = errorOf([&] { store.writeString(kKey, u"Language"_s, u"Deutsch.lng"_s); });
            // createKey reports its failure by returning false rather than by throwing.
            created = store.createKey(u"New"_s);
        }
        QCOMPARE(error, u"Failed to set data for 'Language'"_s);
        QVERIFY(!created);
        QCOMPARE(test::readAll(path), before);
        // The failed write left memory as it was, matching the untouched file.
        QCOMPARE(store.readString(kKey, u"Language"_s), u"English.lng"_s);   // memory matches the file
        QVERIFY(!store.keyExists(u"New"_s));
        // No temporary or backup file is left next to the store file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"HKCU.reg"_s});
    }

    void folderThatCannotBeCreated()
    {
        test::TempFolder dir;
        QVERIFY(test::writeAll(dir.file(u"file"_s), "x"));
        // A plain file stands where the path needs a folder, so the save cannot create the folder.
        // The write throws, and the key it would have made is not kept in memory.
        RegStore store(dir.file(u"file/sub/HKCU.reg"_s), kRoot);
        QCOMPARE(errorOf([&] { store.writeInteger(kKey, u"Color"_s, 1); }), u"Failed to set data for 'Color'"_s);
        QVERIFY(!store.keyExists(kKey));
    }
};

QTEST_GUILESS_MAIN(TestRegStore)
#include "tst_regstore.moc"
