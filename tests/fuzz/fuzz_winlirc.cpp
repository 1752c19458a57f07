// The infrared server's stream: the input is cut into pieces (sizes taken from its first
// bytes) and fed to the line reader; each line is parsed. Feeding the whole stream at once
// must give the same lines, and a press must always carry a hexadecimal code.
#include "FuzzSupport.h"

#include "triggers/WinLircLine.h"
#include "util/HexDigit.h"

#include <cstdlib>

using namespace nct;

namespace {
struct Read {
    QList<QByteArray> lines;
    int overlong = 0;
};

void check(const WinLircLineReader &reader, const WinLircLineReader::Output &out, Read &read)
{
    if (reader.pending() > WinLircLineReader::kMaxLineLength)
        std::abort();   // the reader holds at most one line
    for (const QByteArray &line : out.lines) {
        if (line.size() > WinLircLineReader::kMaxLineLength || line.contains('\n'))
            std::abort();
        const WinLircPress fields = parseWinLircLine(line);
        if (const auto press = winLircPressOf(line)) {
            if (*press != fields || press->repeat != QLatin1String("00") || press->code.isEmpty())
                std::abort();
            for (QChar c : press->code)
                if (hexDigitValue(c) < 0)
                    std::abort();   // the code becomes an INI section name
        }
    }
    read.lines += out.lines;
    read.overlong += out.overlong;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype sizesLength = bytes.isEmpty() ? 0 : qMin<qsizetype>(1 + (uchar(bytes[0]) & 7), bytes.size());
    const QByteArray sizes = bytes.first(sizesLength);
    const QByteArray stream = bytes.sliced(sizesLength);

    WinLircLineReader pieces;
    Read inPieces;
    qsizetype at = 0;
    for (qsizetype i = 0; at < stream.size(); ++i) {
        // Piece sizes 1 to 8192, taken in turn from the first bytes.
        const qsizetype n = qMin<qsizetype>(stream.size() - at, 1 + (uchar(sizes[i % sizes.size()]) * 33) % 8192);
        check(pieces, pieces.feed(QByteArrayView(stream).sliced(at, n)), inPieces);
        at += n;
    }

    WinLircLineReader whole;
    Read atOnce;
    check(whole, whole.feed(stream), atOnce);
    if (atOnce.lines != inPieces.lines || atOnce.overlong != inPieces.overlong || whole.pending() != pieces.pending())
        std::abort();
    return 0;
}
