#pragma once
// Windows-1252 ("ANSI" on western Windows) and the guess of a text file's encoding.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace nct {

// One byte per character; a character that Windows-1252 cannot hold becomes '?'
// (a surrogate pair counts as one character).
QByteArray toWin1252(QStringView text);

// Every byte maps: 0x80-0x9F through the Windows table, the five bytes that table leaves
// open (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the C1 control of the same value, as Windows does.
QString fromWin1252(QByteArrayView bytes);

// A text file of unknown origin: UTF-8 when the bytes (after a UTF-8 byte order mark,
// which is dropped) are valid UTF-8, else Windows-1252.
QString decodeTextFile(QByteArrayView bytes);

} // namespace nct
