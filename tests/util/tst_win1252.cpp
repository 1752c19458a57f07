/*
 * Checks the conversions between QString and Windows-1252 bytes, and the decoder that picks UTF-8
 * or Windows-1252 for file contents. Each byte must decode to one character that encodes back to
 * the same byte. Characters the code page cannot hold must become '?'.
 */
#include "util/Win1252.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

class TestWin1252 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip()
    {
        const QString text = u"Müller €"_s;
        const QByteArray bytes = toWin1252(text);
        QCOMPARE(bytes, QByteArray("M\xFCller \x80"));
        QCOMPARE(fromWin1252(bytes), text);
    }

    // All 256 byte values, the undefined ones included, must survive decoding and then encoding,
    // one character per byte.
    void everyByteMapsAndReturns()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = fromWin1252(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(toWin1252(text), all);
    }

    void highBytes_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("euro") << 0x80 << 0x20AC;
        // Bytes the code page leaves undefined map to the Unicode character of the same number,
        // which is what lets them round-trip.
        QTest::newRow("undefined 81") << 0x81 << 0x0081;
        QTest::newRow("undefined 8D") << 0x8D << 0x008D;
        QTest::newRow("undefined 8F") << 0x8F << 0x008F;
        QTest::newRow("undefined 90") << 0x90 << 0x0090;
        QTest::newRow("undefined 9D") << 0x9D << 0x009D;
        QTest::newRow("left quote") << 0x93 << 0x201C;
        QTest::newRow("trade mark") << 0x99 << 0x2122;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        QTest::newRow("no-break space") << 0xA0 << 0x00A0;
        QTest::newRow("y diaeresis") << 0xFF << 0x00FF;
    }

    void highBytes()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        const QString text = fromWin1252(QByteArray(1, static_cast<char>(byte)));
        QCOMPARE(text, QString(QChar(char16_t(unicode))));
        QCOMPARE(toWin1252(text), QByteArray(1, static_cast<char>(byte)));
    }

    void outsideBecomesQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("cyrillic") << u"Ж"_s << QByteArray("?");
        // A surrogate pair counts as one character and gives a single '?'.
        QTest::newRow("surrogate pair is one character") << u"a😀b"_s << QByteArray("a?b");
        // Character 0x80 has no byte of its own, because byte 0x80 decodes to the euro sign.
        QTest::newRow("C1 control the table replaces") << QString(QChar(char16_t(0x80))) << QByteArray("?");
        QTest::newRow("lone surrogate") << QString(QChar(char16_t(0xD800))) << QByteArray("?");
    }

    void outsideBecomesQuestionMark()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(toWin1252(text), expected);
    }

    void decodeTextFilePicksEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // Valid UTF-8 is decoded as UTF-8 and a leading BOM is dropped. Any invalid sequence,
        // including one cut off at the end or an overlong form, makes the bytes read as
        // Windows-1252 instead.
        QTest::newRow("utf-8") << QByteArray("M\xC3\xBCller \xE2\x82\xAC") << u"Müller €"_s;
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBFM\xC3\xBCller") << u"Müller"_s;
        QTest::newRow("windows-1252") << QByteArray("M\xFCller \x80") << u"Müller €"_s;
        QTest::newRow("sequence cut off at the end") << QByteArray("ab\xC3") << u"abÃ"_s;
        QTest::newRow("overlong form is not utf-8") << QByteArray("\xC0\xAF") << u"À¯"_s;
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void decodeTextFilePicksEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(decodeTextFile(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestWin1252)
#include "tst_win1252.moc"
