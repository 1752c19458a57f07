/*
 * Keeps a Desktop Entry file as raw lines plus the bounds of its [Desktop Entry] group. load()
 * checks the file on disk and passes its bytes to parse(), which validates them and locates the
 * group; create() builds a minimal group instead. value(), set() and remove() work only between
 * m_start and m_end, and bytes() joins the lines again.
 */
#include "platform/linux/DesktopEntryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace nct::platform {

namespace {
const QByteArray kGroup = "[Desktop Entry]";

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool isGroupHeader(const QByteArray &line) { return line.trimmed().startsWith('['); }

bool isKeyLine(const QByteArray &line, const QByteArray &key)
{
    const qsizetype equals = line.indexOf('=');
    // The key must stand before a '=' that is not the first character, and the line must not be a
    // comment. Localised keys such as Name[de] never equal Name.
    return equals > 0 && !line.trimmed().startsWith('#') && line.left(equals).trimmed() == key;
}
} // namespace

bool DesktopEntryFile::load(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(error, QStringLiteral("not a file"));
    if (info.size() > kMaxSize)
        return fail(error, QStringLiteral("too big for an autostart entry"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.errorString());
    // Reading one byte past the limit lets parse() reject a file that grew after the size check.
    return parse(file.read(kMaxSize + 1), error);
}

bool DesktopEntryFile::parse(const QByteArray &bytes, QString *error)
{
    if (bytes.size() > kMaxSize)
        return fail(error, QStringLiteral("too big for an autostart entry"));
    if (bytes.contains('\0'))
        return fail(error, QStringLiteral("binary data"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(bytes));
    if (utf8.hasError())
        return fail(error, QStringLiteral("not UTF-8 text"));
    // Splitting on '\n' alone keeps any '\r' inside the lines, so CRLF comes back unchanged. The
    // bytes "a\nb\n" split into a, b and an empty last piece, which is dropped and recorded in
    // m_finalNewline.
    m_lines = bytes.split('\n');
    m_finalNewline = bytes.endsWith('\n');
    if (m_finalNewline)
        m_lines.removeLast();
    m_start = -1;
    // The first [Desktop Entry] header opens the group, and the next header of any kind ends it,
    // even a second [Desktop Entry]. Without a later header the group runs to the last line.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!isGroupHeader(m_lines[i]))
            continue;
        if (m_start >= 0) {
            m_end = i;
            break;
        }
        if (m_lines[i].trimmed() == kGroup) {
            m_start = i;
            m_end = m_lines.size();
        }
    }
    if (m_start < 0)
        return fail(error, QStringLiteral("no [Desktop Entry] group"));
    return true;
}

void DesktopEntryFile::create(const QString &name)
{
    m_lines = {kGroup, "Type=Application", "Name=" + name.toUtf8()};
    m_finalNewline = true;
    m_start = 0;
    m_end = m_lines.size();
}

std::optional<QByteArray> DesktopEntryFile::value(const QByteArray &key) const
{
    const qsizetype line = find(key);
    if (line < 0)
        return std::nullopt;
    return m_lines[line].mid(m_lines[line].indexOf('=') + 1).trimmed();
}

void DesktopEntryFile::set(const QByteArray &key, const QByteArray &text)
{
    const qsizetype line = find(key);
    if (line >= 0) {
        if (value(key) != text)
            m_lines[line] = key + '=' + text;
        return;
    }
    qsizetype at = m_end;
    // New keys go before the group's trailing blank lines but below the header. With the header at
    // 0, Name at 1, a blank at 2 and the next header at 3, the new line goes in at 2 and m_end
    // becomes 4.
    while (at > m_start + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, key + '=' + text);
    ++m_end;
}

void DesktopEntryFile::remove(const QByteArray &key)
{
    // One pass, so that a file of many such lines costs no more than reading it.
    qsizetype kept = m_start + 1;
    for (qsizetype i = m_start + 1; i < m_end; ++i)
        if (!isKeyLine(m_lines[i], key))
            m_lines[kept++] = m_lines[i];
    m_lines.remove(kept, m_end - kept);
    m_end = kept;
}

QByteArray DesktopEntryFile::bytes() const
{
    QByteArray out = m_lines.join('\n');
    if (m_finalNewline)
        out += '\n';
    return out;
}

qsizetype DesktopEntryFile::find(const QByteArray &key) const
{
    for (qsizetype i = m_start + 1; i < m_end; ++i)
        if (isKeyLine(m_lines[i], key))
            return i;
    return -1;
}

} // namespace nct::platform
