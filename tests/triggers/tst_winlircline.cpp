// The infrared server's line protocol: a line taken apart into its four fields, which
// lines are presses, and the stream cut into lines however it arrives.

#include "triggers/WinLircLine.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// The lines of a stream fed in the given pieces, and how many were too long.
QPair<QList<QByteArray>, int> readPieces(const QList<QByteArray> &pieces)
{
    WinLircLineReader reader;
    QList<QByteArray> lines;
    int overlong = 0;
    // Results of every piece are gathered, so a line split across pieces counts once.
    for (const QByteArray &piece : pieces) {
        const WinLircLineReader::Output out = reader.feed(piece);
        lines += out.lines;
        overlong += out.overlong;
        // The reader may hold at most one line's worth of bytes between feeds; holding more ends
        // the run with a marker line and -1, which matches no row.
        if (reader.pending() > WinLircLineReader::kMaxLineLength)
            return {{"held more than a line"}, -1};
    }
    return {lines, overlong};
}
} // namespace

// Two parts: one line taken apart and judged as a press, and a byte stream cut into lines.
class TestWinLircLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void press_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("isPress");
        // Fields split at single blanks: code, repeat, button, and the remote as the whole rest of
        // the line.
        QTest::addColumn<QStringList>("fields");   // code, repeat, button, remote

        QTest::newRow("lircd") << "0000000000f40bf0 00 KEY_1 myremote"_ba << true
                               << QStringList{u"0000000000f40bf0"_s, u"00"_s, u"KEY_1"_s, u"myremote"_s};
        // Upper-case hex counts, and the trailing CR does not reach the remote name.
        QTest::newRow("upper-case code, CR LF") << "00FF10EF 00 Play Hauppauge\r"_ba << true
                                                << QStringList{u"00FF10EF"_s, u"00"_s, u"Play"_s, u"Hauppauge"_s};
        QTest::newRow("remote name is the rest") << "1a 00 Vol+ Living Room TV"_ba << true
                                                 << QStringList{u"1a"_s, u"00"_s, u"Vol+"_s, u"Living Room TV"_s};
        // A missing remote leaves a null field and is still a press.
        QTest::newRow("no remote name") << "1a 00 Vol+"_ba << true << QStringList{u"1a"_s, u"00"_s, u"Vol+"_s, QString()};
        QTest::newRow("UTF-8 names") << "1a 00 Lautst\xc3\xa4rke Fernbedienung"_ba << true
                                     << QStringList{u"1a"_s, u"00"_s, u"Lautstärke"_s, u"Fernbedienung"_s};
        QTest::newRow("repeat") << "0000000000f40bf0 01 KEY_1 myremote"_ba << false
                                << QStringList{u"0000000000f40bf0"_s, u"01"_s, u"KEY_1"_s, u"myremote"_s};
        // Only a repeat of exactly "00" is a press: "01" is a held button, and "0" fails too.
        QTest::newRow("repeat 0") << "1a 0 KEY_1 r"_ba << false << QStringList{u"1a"_s, u"0"_s, u"KEY_1"_s, u"r"_s};
        // The code must be hex digits only; "zz12", "1a]" and the server's "SIMULATE" reply fail
        // on it even with repeat "00".
        QTest::newRow("code not hex") << "zz12 00 KEY_1 r"_ba << false << QStringList{u"zz12"_s, u"00"_s, u"KEY_1"_s, u"r"_s};
        QTest::newRow("code with a bracket") << "1a] 00 KEY_1 r"_ba << false << QStringList{u"1a]"_s, u"00"_s, u"KEY_1"_s, u"r"_s};
        QTest::newRow("empty code") << " 00 KEY_1 r"_ba << false << QStringList{QString(), u"00"_s, u"KEY_1"_s, u"r"_s};
        // Two blanks make an empty repeat field and shift the rest right, so "00" lands in button
        // and the remote gets "KEY_1 r".
        QTest::newRow("double blank") << "1a  00 KEY_1 r"_ba << false << QStringList{u"1a"_s, QString(), u"00"_s, u"KEY_1 r"_s};
        QTest::newRow("code only") << "1a"_ba << false << QStringList{u"1a"_s, QString(), QString(), QString()};
        QTest::newRow("empty") << ""_ba << false << QStringList{QString(), QString(), QString(), QString()};
        // A lone word such as BEGIN fills only the code field and is not a press.
        QTest::newRow("BEGIN") << "BEGIN"_ba << false << QStringList{u"BEGIN"_s, QString(), QString(), QString()};
        QTest::newRow("reply with 00") << "SIMULATE 00 x y"_ba << false << QStringList{u"SIMULATE"_s, u"00"_s, u"x"_s, u"y"_s};
        // The length is given so the zero byte stays in the array, and parsing keeps it inside the
        // code.
        QTest::newRow("zero byte in the code") << QByteArray("1\0a 00 k r", 10) << false
                                               << QStringList{u"1"_s + QChar(0) + u"a"_s, u"00"_s, u"k"_s, u"r"_s};
    }

    // parseWinLircLine always yields four fields; winLircPressOf yields a value only for presses,
    // and then the same fields.
    void press()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, isPress);
        QFETCH(QStringList, fields);
        const WinLircPress parsed = parseWinLircLine(line);
        QCOMPARE((QStringList{parsed.code, parsed.repeat, parsed.button, parsed.remote}), fields);
        const std::optional<WinLircPress> press = winLircPressOf(line);
        QCOMPARE(press.has_value(), isPress);
        if (press)
            QCOMPARE(*press, parsed);
    }

    void stream_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("overlong");

        // A line of exactly kMaxLineLength bytes is still accepted; one byte more is dropped.
        const QByteArray max(WinLircLineReader::kMaxLineLength, 'a');
        QTest::newRow("two lines in one piece") << QList<QByteArray>{"1 00 a r\n2 00 b r\n"}
                                                << QList<QByteArray>{"1 00 a r", "2 00 b r"} << 0;
        QTest::newRow("a line in two pieces") << QList<QByteArray>{"1 00 a", " r\n"} << QList<QByteArray>{"1 00 a r"} << 0;
        QTest::newRow("a line byte by byte") << QList<QByteArray>{"1", " ", "0", "0", " ", "a", "\n"}
                                             << QList<QByteArray>{"1 00 a"} << 0;
        // The unfinished "2 00" stays pending and is not output.
        QTest::newRow("a partial line waits") << QList<QByteArray>{"1 00 a r\n2 00"} << QList<QByteArray>{"1 00 a r"} << 0;
        // Each bare line feed yields an empty line.
        QTest::newRow("empty lines") << QList<QByteArray>{"\n\n1 00 a r\n"} << QList<QByteArray>{"", "", "1 00 a r"} << 0;
        QTest::newRow("longest line") << QList<QByteArray>{max, "\n"} << QList<QByteArray>{max} << 0;
        // The overlong line is dropped and counted once, and the line after it is read normally.
        QTest::newRow("one byte too long, whole") << QList<QByteArray>{max + "b\n1 00 a r\n"}
                                                  << QList<QByteArray>{"1 00 a r"} << 1;
        // 10 KiB without a line feed: dropped once, and its tail is not taken for a line.
        QTest::newRow("10 KiB in pieces") << QList<QByteArray>{QByteArray(4000, 'x'), QByteArray(4000, 'x'),
                                                               QByteArray(2240, 'x') + " 00 a r", "\n1 00 a r\n"}
                                          << QList<QByteArray>{"1 00 a r"} << 1;
        // Both 5000-byte lines are dropped and each counts once, so kMaxLineLength is below 5000.
        QTest::newRow("two long lines") << QList<QByteArray>{QByteArray(5000, 'x') + '\n' + QByteArray(5000, 'y'), "\n"}
                                        << QList<QByteArray>{} << 2;
        // Only the line feed ends a line: zero bytes, high bytes and a CR inside stay in it.
        QTest::newRow("binary") << QList<QByteArray>{QByteArray("\x00\xff\xfe\x01\r\x7f", 6), "\n1 00 a r\n"}
                                << QList<QByteArray>{QByteArray("\x00\xff\xfe\x01\r\x7f", 6), "1 00 a r"} << 0;
    }

    void stream()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, overlong);
        // dropped is -1 only when the reader held more than a line.
        const auto [read, dropped] = readPieces(pieces);
        QCOMPARE(read, lines);
        QCOMPARE(dropped, overlong);
    }
};

QTEST_GUILESS_MAIN(TestWinLircLine)
#include "tst_winlircline.moc"
