// The 824-byte task request record: where each field lies, how texts are cut and
// converted, and that any byte pattern of the right size is read without harm.

#include "core/TaskRequest.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Reads the 32-bit signed value stored little-endian at the given offset; it does no bounds check,
// so callers keep the offset at least four bytes short of the 824-byte end.
qint32 int32At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// Takes the eight bytes as a little-endian integer and copies that bit pattern into a double. NaN
// payloads and infinities come out exactly as stored, which the random-bytes test needs when it
// compares bits.
double doubleAt(const QByteArray &bytes, int offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Gives the raw bit pattern of a double, so a test can demand the very same bits rather than
// numeric equality. For example, a NaN must come back as that same NaN.
quint64 bitsOf(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A request whose every field differs from the others and from the fresh one.
TTaskRequest sample()
{
    // Includes values outside any usual range, such as hours -2 and seconds 600, and active false.
    // This shows that pack stores each value as given and that a cleared flag survives.
    TTaskRequest r;
    r.name = u"Turn Off"_s;
    r.parameter = u"C:\\Tools\\run.exe /q"_s;
    r.kind = 9;
    r.time = 36526.75;
    r.date = 36527.0;
    r.weekDay = 3;
    r.dayOfMonth = 31;
    r.hours = -2;
    r.minutes = 59;
    r.seconds = 600;
    r.mask = 0x40000001;
    r.target = u"192.168.1.20"_s;
    r.active = false;
    return r;
}

// A text field is one length byte followed by 255 text bytes, zero-filled past the text. For "Turn
// Off" that is byte 8, the eight letters, then 247 zeros. The expected text must be at most 255
// bytes.
void checkStringField(const QByteArray &bytes, int offset, const QByteArray &expected)
{
    QCOMPARE(static_cast<quint8>(bytes[offset]), expected.size());
    QCOMPARE(bytes.mid(offset + 1, expected.size()), expected);
    QCOMPARE(bytes.mid(offset + 1 + expected.size(), 255 - expected.size()),
             QByteArray(255 - expected.size(), '\0'));
}

} // namespace

class TestTaskRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the whole 824-byte map. The texts start at 0, 256 and 560, kind is at 512 and time and
    // date are at 520 and 528. The six 32-bit values follow from 536 to 559, and the active byte
    // is at 816.
    void fieldsLieAtTheirOffsets()
    {
        const QByteArray bytes = sample().pack();
        QCOMPARE(bytes.size(), 824);
        checkStringField(bytes, 0, "Turn Off");
        checkStringField(bytes, 256, "C:\\Tools\\run.exe /q");
        QCOMPARE(int32At(bytes, 512), 9);
        // Four zero bytes sit between kind and time, so the time starts at 520, a multiple of
        // eight.
        QCOMPARE(bytes.mid(516, 4), QByteArray(4, '\0'));
        QCOMPARE(doubleAt(bytes, 520), 36526.75);
        QCOMPARE(doubleAt(bytes, 528), 36527.0);
        QCOMPARE(int32At(bytes, 536), 3);
        QCOMPARE(int32At(bytes, 540), 31);
        QCOMPARE(int32At(bytes, 544), -2);
        QCOMPARE(int32At(bytes, 548), 59);
        QCOMPARE(int32At(bytes, 552), 600);
        QCOMPARE(int32At(bytes, 556), 0x40000001);
        checkStringField(bytes, 560, "192.168.1.20");
        QCOMPARE(bytes[816], '\0');
        // After the active byte, seven zero bytes bring the record to 824.
        QCOMPARE(bytes.mid(817), QByteArray(7, '\0'));

        TTaskRequest active = sample();
        active.active = true;
        // True is stored as the byte 1.
        QCOMPARE(active.pack()[816], '\1');
    }

    void freshRequest()
    {
        // At 18:00 on 1 January 2000, time carries the day value plus 18/24 = 0.75, giving
        // 36526.75, while date keeps only the whole day, 36526.0. The other fields take fixed
        // starting values and active is true.
        const TTaskRequest r = TTaskRequest::fresh(QDateTime(QDate(2000, 1, 1), QTime(18, 0)));
        QVERIFY(r.name.isEmpty() && r.parameter.isEmpty() && r.target.isEmpty());
        QCOMPARE(r.kind, 0);
        QCOMPARE(r.time, 36526.75);
        QCOMPARE(r.date, 36526.0);
        QCOMPARE(r.weekDay, 1);
        QCOMPARE(r.dayOfMonth, 50);
        QCOMPARE(r.hours, 0);
        QCOMPARE(r.minutes, 0);
        QCOMPARE(r.seconds, 0);
        QCOMPARE(r.mask, 0);
        QVERIFY(r.active);
    }

    void roundTrip()
    {
        const TTaskRequest original = sample();
        const auto back = TTaskRequest::unpack(original.pack());
        QVERIFY(back);
        QCOMPARE(*back, original);
    }

    // Unpacking does not reject NaN or infinite doubles; both pass through with their exact bits.
    void nanDoublesPassThrough()
    {
        TTaskRequest r = sample();
        r.time = std::numeric_limits<double>::quiet_NaN();
        r.date = -std::numeric_limits<double>::infinity();
        const auto back = TTaskRequest::unpack(r.pack());
        QVERIFY(back);
        QCOMPARE(bitsOf(back->time), bitsOf(r.time));
        QCOMPARE(bitsOf(back->date), bitsOf(r.date));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("readBack");

        QTest::newRow("empty") << QString() << QByteArray() << QString();
        // Texts are stored one byte per character in Windows-1252, so ü and € each take a single
        // byte.
        QTest::newRow("Windows-1252") << u"Müller €"_s << QByteArray("M\xFCller \x80") << u"Müller €"_s;
        // A character Windows-1252 cannot hold is stored as '?' and reads back as '?'.
        QTest::newRow("not in Windows-1252") << u"Ж"_s << QByteArray("?") << u"?"_s;
        QTest::newRow("255 characters") << QString(255, u'a') << QByteArray(255, 'a') << QString(255, u'a');
        // The text is 258 characters: 250 b's and 8 accented letters. Only the first 255 are kept,
        // so that is the 250 b's plus ÄÖÜßé, which is five letters.
        QTest::newRow("258 characters cut to 255")
            << QString(QString(250, u'b') + u"ÄÖÜßéèêë"_s)
            << QByteArray(QByteArray(250, 'b') + "\xC4\xD6\xDC\xDF\xE9")
            << QString(QString(250, u'b') + u"ÄÖÜßé"_s);
    }

    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        QFETCH(QString, readBack);

        TTaskRequest r = sample();
        r.name = text;
        r.parameter = text;
        r.target = text;
        const QByteArray bytes = r.pack();
        QCOMPARE(bytes.size(), 824);
        // The same text is put in all three fields, so each must come out under the same encoding
        // and cut.
        for (const int offset : {0, 256, 560})
            checkStringField(bytes, offset, stored);
        QCOMPARE(int32At(bytes, 512), 9); // the parameter did not run into the kind

        const auto back = TTaskRequest::unpack(bytes);
        QVERIFY(back);
        QCOMPARE(back->name, readBack);
        QCOMPARE(back->parameter, readBack);
        QCOMPARE(back->target, readBack);
    }

    void fullLengthByteStaysInItsField()
    {
        QByteArray bytes = sample().pack();
        // A length byte of 255 fills its field to the end, so the next field's first byte, at 256
        // or 816, must not be read as text.
        bytes[0] = char(255);
        std::memset(bytes.data() + 1, 'n', 255);
        bytes[256] = char(255);
        std::memset(bytes.data() + 257, 'p', 255);
        bytes[560] = char(255);
        std::memset(bytes.data() + 561, 't', 255);
        // Any nonzero active byte counts as true, as 0x7F does here.
        bytes[816] = '\x7F';
        const auto r = TTaskRequest::unpack(bytes);
        QVERIFY(r);
        QCOMPARE(r->name, QString(255, u'n'));
        QCOMPARE(r->parameter, QString(255, u'p'));
        QCOMPARE(r->target, QString(255, u't'));
        QCOMPARE(r->kind, 9);
        QVERIFY(r->active); // any nonzero byte
    }

    void wrongSizesRefused_data()
    {
        QTest::addColumn<int>("size");
        // Only exactly 824 bytes are accepted; an empty, shorter or longer buffer, or two records,
        // gives no result.
        QTest::newRow("empty") << 0;
        QTest::newRow("one short") << 823;
        QTest::newRow("one over (the controller's trailing zero)") << 825;
        QTest::newRow("two records") << 1648;
    }

    void wrongSizesRefused()
    {
        QFETCH(int, size);
        QVERIFY(!TTaskRequest::unpack(QByteArray(size, '\0')));
    }

    void randomBytesAreReadSafely()
    {
        // A fixed seed makes every run see the same 2000 records, so a failure can be repeated.
        QRandomGenerator random(20240611);
        QByteArray bytes(824, '\0');
        for (int round = 0; round < 2000; ++round) {
            for (char &b : bytes)
                b = static_cast<char>(random.bounded(256));
            const auto r = TTaskRequest::unpack(bytes);
            QVERIFY(r);
            // Whatever the length byte says, no text can exceed the 255 bytes of its field.
            QVERIFY(r->name.size() <= 255 && r->parameter.size() <= 255 && r->target.size() <= 255);
            QCOMPARE(r->kind, int32At(bytes, 512));
            QCOMPARE(bitsOf(r->time), bitsOf(doubleAt(bytes, 520)));
            QCOMPARE(r->mask, int32At(bytes, 556));
            // Writing it again reproduces every significant byte.
            const QByteArray again = r->pack();
            // Only the significant bytes are compared. The zero padding, the bytes past each
            // text's length and the active byte are not, because pack writes zeros in the padding
            // and writes true as 1 rather than keeping the original byte.
            QCOMPARE(again.mid(512, 4), bytes.mid(512, 4));
            // These 40 bytes cover time, date and the six 32-bit values from 520 to 559.
            QCOMPARE(again.mid(520, 40), bytes.mid(520, 40));
            for (const int offset : {0, 256, 560}) {
                const int length = static_cast<quint8>(bytes[offset]);
                // For each text field, the length byte and that many text bytes must come back
                // unchanged.
                QCOMPARE(again.mid(offset, length + 1), bytes.mid(offset, length + 1));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTaskRequest)
#include "tst_taskrequest.moc"
