#pragma once
// Fixed fields of the binary records: length-prefixed single-byte strings
// ("ShortString": one length byte, then up to `capacity` Windows-1252 characters,
// the rest of the field zero when we write it) and little-endian numbers.
//
// A field of capacity N occupies N + 1 bytes. Writers expect the field to lie inside
// the buffer; readers never look outside it and give an empty/zero value when the
// buffer is too short.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace nct {

// Writes `text` (Windows-1252, cut to `capacity` characters) into the capacity + 1
// bytes at `field`; the bytes after the characters become zero.
void writeShortString(char *field, int capacity, QStringView text);
void writeShortString(QByteArray &buffer, qsizetype offset, int capacity, QStringView text);

// Reads the field at `offset`; a length byte above `capacity` counts as `capacity`.
QString readShortString(QByteArrayView buffer, qsizetype offset, int capacity);

void writeInt32(QByteArray &buffer, qsizetype offset, qint32 value);
void writeUInt32(QByteArray &buffer, qsizetype offset, quint32 value);
// IEEE-754 binary64, bit for bit (NaN payloads included).
void writeDouble(QByteArray &buffer, qsizetype offset, double value);

qint32 readInt32(QByteArrayView buffer, qsizetype offset);
quint32 readUInt32(QByteArrayView buffer, qsizetype offset);
double readDouble(QByteArrayView buffer, qsizetype offset);

} // namespace nct
