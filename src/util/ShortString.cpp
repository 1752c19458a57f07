/*
 * Reads and writes fixed fields at byte offsets in record buffers. ShortStrings go through the
 * Windows-1252 codec, and numbers are stored little-endian whatever the host order. Each buffer
 * routine checks its range with fits() first: a writer then leaves the buffer untouched on a bad
 * range, and a reader returns an empty string or zero.
 */
#include "util/ShortString.h"

#include "util/Win1252.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace nct {

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8,
              "records carry IEEE-754 binary64 doubles");

namespace {

bool fits(qsizetype bufferSize, qsizetype offset, qsizetype size)
{
    // The test is written as size <= bufferSize - offset so that no sum can overflow. With buffer
    // 10, offset 8 and size 4, the test 4 <= 2 fails.
    return offset >= 0 && size >= 0 && offset <= bufferSize && size <= bufferSize - offset;
}

} // namespace

void writeShortString(char *field, int capacity, QStringView text)
{
    Q_ASSERT(capacity >= 0 && capacity <= 255);
    const QByteArray bytes = toWin1252(text);
    // toWin1252 gives one byte per character, so cutting the bytes at capacity cuts characters. A
    // capacity of at most 255 keeps the length in one byte.
    const auto length = static_cast<int>(std::min<qsizetype>(bytes.size(), capacity));
    field[0] = static_cast<char>(length);
    std::memcpy(field + 1, bytes.constData(), static_cast<std::size_t>(length));
    std::memset(field + 1 + length, 0, static_cast<std::size_t>(capacity - length));
}

void writeShortString(QByteArray &buffer, qsizetype offset, int capacity, QStringView text)
{
    Q_ASSERT(fits(buffer.size(), offset, qsizetype(capacity) + 1));
    if (!fits(buffer.size(), offset, qsizetype(capacity) + 1))
        return;
    writeShortString(buffer.data() + offset, capacity, text);
}

QString readShortString(QByteArrayView buffer, qsizetype offset, int capacity)
{
    if (capacity < 0 || !fits(buffer.size(), offset, qsizetype(capacity) + 1))
        return {};
    // The length byte is read unsigned, so 200 stays 200 instead of going negative; with capacity
    // 30 it is then cut to 30.
    const int length = std::min(static_cast<int>(static_cast<quint8>(buffer[offset])), capacity);
    return fromWin1252(buffer.sliced(offset + 1, length));
}

void writeUInt32(QByteArray &buffer, qsizetype offset, quint32 value)
{
    Q_ASSERT(fits(buffer.size(), offset, 4));
    if (fits(buffer.size(), offset, 4))
        qToLittleEndian<quint32>(value, buffer.data() + offset);
}

void writeInt32(QByteArray &buffer, qsizetype offset, qint32 value)
{
    // The bit pattern is stored as it is: -1 becomes FF FF FF FF, and readInt32 turns that back
    // into -1.
    writeUInt32(buffer, offset, static_cast<quint32>(value));
}

void writeDouble(QByteArray &buffer, qsizetype offset, double value)
{
    Q_ASSERT(fits(buffer.size(), offset, 8));
    if (!fits(buffer.size(), offset, 8))
        return;
    quint64 bits = 0;
    // memcpy copies the bits without a numeric conversion, so NaN payloads and signed zeros keep
    // their exact pattern.
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, buffer.data() + offset);
}

quint32 readUInt32(QByteArrayView buffer, qsizetype offset)
{
    if (!fits(buffer.size(), offset, 4))
        return 0;
    return qFromLittleEndian<quint32>(buffer.data() + offset);
}

qint32 readInt32(QByteArrayView buffer, qsizetype offset)
{
    return static_cast<qint32>(readUInt32(buffer, offset));
}

double readDouble(QByteArrayView buffer, qsizetype offset)
{
    if (!fits(buffer.size(), offset, 8))
        return 0.0;
    const quint64 bits = qFromLittleEndian<quint64>(buffer.data() + offset);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace nct
