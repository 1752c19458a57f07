/*
 * Splits the infrared server's byte stream into lines and each line into fields.
 * WinLircLineReader::feed keeps an unfinished line in m_partial between calls, and drops a line
 * that grows past kMaxLineLength, skipping through its line feed with m_skipping. parseWinLircLine
 * cuts fields at single blanks, and winLircPressOf keeps only first signals with hexadecimal
 * codes.
 */
#include "triggers/WinLircLine.h"

#include "util/HexDigit.h"
#include "util/Win1252.h"

#include <algorithm>

namespace nct {

namespace {
// The text up to the next blank (all of the rest without one); `rest` moves past the blank.
QByteArrayView takeField(QByteArrayView &rest)
{
    // Only one blank is taken, so two blanks in a row give an empty field between them.
    const qsizetype blank = rest.indexOf(' ');
    if (blank < 0) {
        const QByteArrayView field = rest;
        rest = {};
        return field;
    }
    const QByteArrayView field = rest.first(blank);
    rest = rest.sliced(blank + 1);
    return field;
}

bool isHexCode(const QString &code)
{
    return !code.isEmpty()
           && std::all_of(code.cbegin(), code.cend(), [](QChar c) { return hexDigitValue(c) >= 0; });
}
} // namespace

WinLircPress parseWinLircLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    WinLircPress press;
    press.code = decodeTextFile(takeField(line));
    press.repeat = decodeTextFile(takeField(line));
    press.button = decodeTextFile(takeField(line));
    // The remote name is all that is left, blanks included.
    press.remote = decodeTextFile(line);
    return press;
}

std::optional<WinLircPress> winLircPressOf(QByteArrayView line)
{
    WinLircPress press = parseWinLircLine(line);
    if (press.repeat != QLatin1String("00") || !isHexCode(press.code))
        return std::nullopt;
    return press;
}

WinLircLineReader::Output WinLircLineReader::feed(QByteArrayView bytes)
{
    Output out;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        // While skipping, a piece with a line feed ends the skipped line; one without keeps the
        // skip going into the next call.
        if (m_skipping) {
            m_skipping = end < 0;
            continue;
        }
        // The length is checked before appending: 4000 held bytes plus 100 new ones exceed 4096,
        // so the line is counted once and the rest of it is skipped.
        if (m_partial.size() + piece.size() > kMaxLineLength) {
            ++out.overlong;
            m_partial.clear();
            m_skipping = end < 0;
            continue;
        }
        m_partial.append(piece);
        if (end >= 0) {
            out.lines.append(m_partial);
            m_partial.clear();
        }
    }
    return out;
}

} // namespace nct
