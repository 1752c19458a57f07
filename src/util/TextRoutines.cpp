/*
 * Small text, number, file-name and list helpers that each stand alone. Most wrap one QString or
 * QStringList call, and the rest scan the text character by character. Of the helpers here,
 * fileNamesWithExtension and findCaptionOrFileName are the two that look at the file system.
 */
#include "util/TextRoutines.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace nct {

namespace {
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace


QString commandLineProgram(const QString &commandLine)
{
    const QString line = commandLine.trimmed();
    // Example: "\"C:/Program Files/x.exe\" -a" gives "C:/Program Files/x.exe". A quote with no
    // closing quote falls through to the blank rule, so "\"abc def" gives "\"abc".
    if (line.startsWith(QLatin1Char('"'))) {
        const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
        if (close > 0)
            return line.mid(1, close - 1);
    }
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

qsizetype countChar(const QString &text, QChar c)
{
    return text.count(c);
}

qsizetype lastCharPos(const QString &text, QChar c)
{
    return text.lastIndexOf(c);
}

QString deleteChar(const QString &text, QChar c)
{
    QString result = text;
    result.remove(c);
    return result;
}

QString deleteControlChars(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() > 32)
            result.append(c);
    return result;
}

QString padLeft(const QString &text, qsizetype width, QChar fill)
{
    if (width <= 0)
        return {};
    // Example with width 3 and fill '0': "7" gives "007" and "12345" gives "123".
    if (text.size() >= width)
        return text.left(width);
    return QString(width - text.size(), fill) + text;
}

QString replaceArgs(const QString &pattern, const QString &arg1, const QString &arg2)
{
    QString result;
    result.reserve(pattern.size() + arg1.size() + arg2.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A '%' that is not followed by '1' or '2', or that ends the pattern, is copied as it is.
        // So "%%1" keeps the first '%' and replaces the "%1".
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == QLatin1Char('1') || next == QLatin1Char('2')) {
                result += next == QLatin1Char('1') ? arg1 : arg2;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

quint32 hexTextToUInt(const QString &text)
{
    // At most 8 digits of 4 bits each fill 32 bits, so the shifts below cannot push out a digit;
    // "ff" gives 255.
    if (text.isEmpty() || text.size() > 8)
        return 0;
    quint32 value = 0;
    for (const QChar c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return 0;
        value = (value << 4) | quint32(digit);
    }
    return value;
}

QString numberText(const QString &text)
{
    for (const QChar c : text)
        if (!isAsciiDigit(c) && c != QLatin1Char('.'))
            return QStringLiteral("0");
    return text.isEmpty() ? QStringLiteral("0") : text;
}

double numberTextValue(const QString &text)
{
    bool ok = false;
    // The C locale reads "." as the decimal point whatever the user's locale. numberText has
    // already turned any sign or other character into "0".
    const double value = QLocale::c().toDouble(numberText(text), &ok);
    return ok ? value : 0.0;
}

bool isIntegerText(const QString &text)
{
    // A lone "-" leaves no digits and is refused, as "--1" is.
    const QStringView digits = text.startsWith(QLatin1Char('-')) ? QStringView(text).mid(1)
                                                                : QStringView(text);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isAsciiDigit);
}

bool readFlagText(const QString &text)
{
    return text != QLatin1String("0");
}

QString writeFlagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString fileNameWithoutExtension(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only '/' separates folders here. dot > 0 keeps a leading dot, so ".profile" stays whole and
    // "a/b.tar.gz" gives "b.tar".
    return dot > 0 ? name.left(dot) : name;
}

QStringList fileNamesWithExtension(const QString &folder, const QString &extension)
{
    QString suffix = extension;
    if (!suffix.startsWith(QLatin1Char('.')))
        suffix.prepend(QLatin1Char('.'));
    // An empty extension or a bare "." leaves no suffix to match, so the result is an empty list.
    if (folder.isEmpty() || suffix.size() < 2)
        return {};
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    QStringList result;
    for (const QString &name : names)
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            result.append(name.left(name.size() - suffix.size()));
    std::sort(result.begin(), result.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that are equal but for case are ordered by code units, so "A" comes before "a" and
        // the result does not depend on the listing order.
        return c != 0 ? c < 0 : a < b;
    });
    return result;
}

QString urlLastPart(const QString &url)
{
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList splitText(const QString &text, const QString &separator)
{
    if (text.isEmpty())
        return {};
    if (separator.isEmpty())
        return {text};
    // Empty parts are kept: "a,,b" with "," gives "a", "" and "b".
    return text.split(separator);
}

QString joinText(const QStringList &items, const QString &separator)
{
    return items.join(separator);
}

qsizetype findCaption(const QStringList &rows, const QString &caption)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).compare(caption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qsizetype findCaptionOrFileName(const QStringList &rows, const QString &caption)
{
    const QFileInfo info(caption);
    // isFile() asks the file system, so the same caption can match differently once the file is
    // created or removed.
    if (!caption.isEmpty() && info.isFile())
        return findCaption(rows, info.fileName());
    return findCaption(rows, caption);
}

bool containsIgnoringCase(const QStringList &items, const QString &text)
{
    return items.contains(text, Qt::CaseInsensitive);
}

} // namespace nct
