// The 368-byte records of the task list file and the file made of them: field offsets,
// cut names, and reading a damaged file up to the first bad record.

#include "core/TaskRecord.h"

#include <QTest>
#include <QtEndian>

#include <cstring>
#include <limits>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Reads the eight little-endian bytes at the offset and copies their bits into a double, so the
// stored value comes back exactly, including NaN and infinity.
double doubleAt(const QByteArray &bytes, int offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Does the reverse of doubleAt; the damaged-file rows use it to overwrite one day-code or time
// field in place.
void putDouble(QByteArray &bytes, int offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, bytes.data() + offset);
}

// One record of each shape the list writes: a date, a week-day mask, a month-day
// mask, a week day and the hourly code.
QList<TaskRecord> sampleRecords()
{
    return {
        {u"Turn Off"_s, QString(), 46368.0, 46368.75, 0, true},
        {u"Message"_s, u"Müller €"_s, 0.0, 0.5, 31, false},
        {u"Beep"_s, QString(), -50.0, 0.25, 0x40000001, true},
        {u"Start Application"_s, u"/usr/bin/true"_s, 3.0, 0.999988425925926, 0, true},
        {u"Sound"_s, u"bell.wav"_s, 10.0, 0.003472222222222222, 0, true},
    };
}

} // namespace

class TestTaskRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The layout is traced field by field. Byte 0 holds the name length and bytes 1 to 80 the
    // name. Byte 81 holds the parameter length and bytes 82 to 336 the parameter, and bytes 337 to
    // 343 stay zero. The day code sits at 344 and the time at 352, each as an 8-byte double. The
    // 32-bit mask is at 360, the active flag at 364, and bytes 365 to 367 are zero, for 368 bytes
    // in all.
    void fieldsLieAtTheirOffsets()
    {
        const TaskRecord record{u"Message"_s, u"Grüße"_s, 46368.0, 46368.75, 96, true};
        const QByteArray bytes = record.pack();
        QCOMPARE(bytes.size(), 368);
        QCOMPARE(static_cast<quint8>(bytes[0]), 7);
        QCOMPARE(bytes.mid(1, 7), QByteArray("Message"));
        QCOMPARE(bytes.mid(8, 73), QByteArray(73, '\0'));
        QCOMPARE(static_cast<quint8>(bytes[81]), 5);
        // Texts are stored as Windows-1252 with one byte per character, so "Grüße" takes five
        // bytes, with ü and ß as single bytes.
        QCOMPARE(bytes.mid(82, 5), QByteArray("Gr\xFC\xDF" "e"));
        QCOMPARE(bytes.mid(87, 257), QByteArray(257, '\0')); // rest of the field and 337..343
        QCOMPARE(doubleAt(bytes, 344), 46368.0);
        QCOMPARE(doubleAt(bytes, 352), 46368.75);
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 360), 96);
        QCOMPARE(bytes[364], '\1');
        QCOMPARE(bytes.mid(365), QByteArray(3, '\0'));

        TaskRecord inactive = record;
        inactive.active = false;
        QCOMPARE(inactive.pack()[364], '\0');
    }

    void longTextsAreCut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("nameRead");
        QTest::addColumn<QString>("parameterRead");

        // The name holds at most 80 characters and the parameter at most 255. Longer texts are cut
        // to these limits, and the length byte records the cut size.
        QTest::newRow("80 characters kept") << QString(80, u'n') << u"p"_s << QString(80, u'n') << u"p"_s;
        QTest::newRow("81-character name") << QString(81, u'n') << u"p"_s << QString(80, u'n') << u"p"_s;
        QTest::newRow("256-character parameter")
            << u"n"_s << QString(256, u'p') << u"n"_s << QString(255, u'p');
        // A character outside Windows-1252 reads back as "?", while ü and € survive because that
        // code page has them.
        QTest::newRow("not in Windows-1252") << u"Ж"_s << u"Müller €"_s << u"?"_s << u"Müller €"_s;
    }

    void longTextsAreCut()
    {
        QFETCH(QString, name);
        QFETCH(QString, parameter);
        QFETCH(QString, nameRead);
        QFETCH(QString, parameterRead);

        const QByteArray bytes = TaskRecord{name, parameter, 5.0, 0.5, 7, true}.pack();
        QCOMPARE(bytes.size(), 368);
        QCOMPARE(static_cast<quint8>(bytes[0]), nameRead.size());
        QCOMPARE(static_cast<quint8>(bytes[81]), parameterRead.size());
        const auto back = TaskRecord::unpack(bytes);
        QVERIFY(back);
        QCOMPARE(back->name, nameRead);
        QCOMPARE(back->parameter, parameterRead);
        QCOMPARE(back->dayCode, 5.0);
        QCOMPARE(back->mask, 7);
    }

    void lengthByteAboveCapacityStaysInItsField()
    {
        QByteArray bytes = TaskRecord{QString(80, u'n'), u"abc"_s, 1.0, 0.5, 0, true}.pack();
        // A length byte of 255 is larger than the 80-byte name field. Reading clamps it to the
        // field, so neither byte 81 nor the parameter text spills into the name.
        bytes[0] = char(255);
        const auto back = TaskRecord::unpack(bytes);
        QVERIFY(back);
        QCOMPARE(back->name, QString(80, u'n')); // not the parameter's length byte or text
        QCOMPARE(back->parameter, u"abc"_s);
    }

    void wrongSizeRefused()
    {
        // Only exactly 368 bytes are accepted; one byte fewer or one more gives an empty result.
        QVERIFY(!TaskRecord::unpack(QByteArray(367, '\0')));
        QVERIFY(!TaskRecord::unpack(QByteArray(369, '\0')));
    }

    void fileRoundTrip()
    {
        const QList<TaskRecord> records = sampleRecords();
        const QByteArray file = packTaskRecords(records);
        // A file is the packed records placed end to end, with nothing between them.
        QCOMPARE(file.size(), records.size() * 368);
        for (qsizetype i = 0; i < records.size(); ++i)
            QCOMPARE(file.mid(i * 368, 368), records[i].pack());
        const TaskRecordsRead read = unpackTaskRecords(file);
        QVERIFY2(!read.damaged, qPrintable(read.problem));
        QVERIFY(read.problem.isEmpty());
        QCOMPARE(read.records, records);
    }

    void emptyList()
    {
        // An empty list packs to no bytes, and reading no bytes gives a valid empty list rather
        // than damage.
        QVERIFY(packTaskRecords({}).isEmpty());
        const TaskRecordsRead read = unpackTaskRecords({});
        QVERIFY(!read.damaged);
        QVERIFY(read.records.isEmpty());
    }

    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("kept");

        const QByteArray whole = packTaskRecords(sampleRecords());
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Copies the whole file and overwrites one double. The record index is 0-based, so index 1
        // here is the row names' "record 2".
        const auto patched = [&whole](int record, int offset, double value) {
            QByteArray file = whole;
            putDouble(file, record * 368 + offset, value);
            return file;
        };

        // Reading keeps every complete, valid record before the first problem. So 2*368+100 bytes
        // keeps 2 records, and a whole file plus one stray byte keeps all 5 but is still marked
        // damaged.
        QTest::newRow("2 records and 100 bytes") << QByteArray(whole.left(2 * 368 + 100)) << 2;
        QTest::newRow("shorter than a record") << QByteArray(whole.left(367)) << 0;
        QTest::newRow("one byte over") << QByteArray(whole + '\0') << 5;
        // A bad value in record index i keeps exactly the i records before it, whether the value
        // is NaN, infinite, or a day code or time out of range.
        QTest::newRow("NaN day code in record 2") << patched(1, 344, nan) << 1;
        QTest::newRow("infinite time in record 1") << patched(0, 352, -inf) << 0;
        QTest::newRow("NaN time in the last record") << patched(4, 352, nan) << 4;
        QTest::newRow("day code in year 10000") << patched(2, 344, 2958466.0) << 2;
        QTest::newRow("day code before year 1") << patched(3, 344, -693595.0) << 3;
        QTest::newRow("huge time") << patched(1, 352, 1e300) << 1;
    }

    void damagedFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, kept);

        const TaskRecordsRead read = unpackTaskRecords(file);
        QVERIFY(read.damaged);
        QVERIFY(!read.problem.isEmpty());
        QCOMPARE(read.records, sampleRecords().first(kept));
    }
};

QTEST_GUILESS_MAIN(TestTaskRecord)
#include "tst_taskrecord.moc"
