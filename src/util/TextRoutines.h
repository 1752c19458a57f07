#pragma once
#include "util/HexDigit.h"
// Small text helpers shared by the whole program: command lines, characters, numbers
// and flags as stored text, file names, and string lists with case-blind lookup.
// Positions are 0-based, and -1 means "not found", as elsewhere in Qt.

#include <QString>
#include <QStringList>

namespace nct {

// The program of a command line: between the first two quotes when the trimmed line starts with a quote and holds two; else the text before its first blank; else the trimmed line.
QString commandLineProgram(const QString &commandLine);
// How often `c` occurs in `text`.
qsizetype countChar(const QString &text, QChar c);
// The position of the last `c` in `text`, -1 when absent.
qsizetype lastCharPos(const QString &text, QChar c);
// `text` with every `c` removed.
QString deleteChar(const QString &text, QChar c);
// `text` with every character of code 32 or below removed (blanks and control characters).
QString deleteControlChars(const QString &text);
// `text` padded on the left with `fill` to `width`, or cut to its first `width` characters.
QString padLeft(const QString &text, qsizetype width, QChar fill);
// `pattern` with every "%1" replaced by `arg1` and every "%2" by `arg2`, in one pass (inserted text is not scanned again).
QString replaceArgs(const QString &pattern, const QString &arg1, const QString &arg2 = QString());
// The value of 1 to 8 hexadecimal digits (either case, nothing else); 0 for any other text.
quint32 hexTextToUInt(const QString &text);
// Digits and "." kept as they are; any other character, or nothing at all, gives "0".
QString numberText(const QString &text);
// The value of numberText(text) read with "." as decimal point; 0 when it does not convert (e.g. two dots).
double numberTextValue(const QString &text);
// True for one or more ASCII digits with an optional "-" in front.
bool isIntegerText(const QString &text);
// A stored flag: "0" is off, every other text (the empty one included) on.
bool readFlagText(const QString &text);
// The stored text of a flag: "1" or "0".
QString writeFlagText(bool on);
// The file name of `path` without its folder and without the extension from its last dot on (a leading dot is kept: ".profile").
QString fileNameWithoutExtension(const QString &path);
// Names of the regular files in `folder` ending in `extension` ("lng" or ".lng", any case), sorted case-blind, without the extension.
QStringList fileNamesWithExtension(const QString &folder, const QString &extension);
// The part of a URL after its last "/"; the whole text without a "/".
QString urlLastPart(const QString &url);
// `text` split at every `separator`; an empty text gives an empty list.
QStringList splitText(const QString &text, const QString &separator);
// The items joined with `separator` between them.
QString joinText(const QStringList &items, const QString &separator);
// The row of `caption` in `rows` compared without regard to case, -1 when absent.
qsizetype findCaption(const QStringList &rows, const QString &caption);
// As findCaption, but a caption naming an existing file is first reduced to its file name.
qsizetype findCaptionOrFileName(const QStringList &rows, const QString &caption);
// Whether `text` occurs in `items`, ignoring case.
bool containsIgnoringCase(const QStringList &items, const QString &text);

} // namespace nct
