/*
 * Keeps one registry root in memory as a tree of nodes, loaded from a ".reg"-style text file, and
 * writes the whole tree back after each change. The key and value calls first run refresh, which
 * compares a stat signature with the one taken at the last load and reparses the file when they
 * differ. parse builds nodes through findChild and addChild and collects one problem per bad line.
 * Changes go through change, which edits m_root and then calls save. save copies a damaged
 * original aside once, writes serialize's text atomically and records the new signature; a failed
 * save makes change reload the tree from the file.
 */
#include "settings/RegStore.h"

#include "util/HexDigit.h"

#include "util/AtomicFile.h"
#include "util/CaseFold.h"
#include "util/DamagedFile.h"
#include "util/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace nct {

namespace {

const QLatin1String kHeader("Windows Registry Editor Version 5.00");
const QLatin1String kOldHeader("REGEDIT4");
// A load error names at most this many problems and then a count of the rest.
constexpr int kMaxReportedProblems = 5;
constexpr int kMaxDamagedCopies = 100;
// A hex(1) line is wrapped once adding the next token would take it past this many characters.
constexpr qsizetype kHexLineWidth = 76;   // as regedit wraps long hex values

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qsizetype maxDepth()
{
    return RegStore::kMaxDepth;
}

bool hasLineBreak(QStringView text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The parts of a key path; nullopt when a part could not be written as a key line.
std::optional<QStringList> keyParts(const QString &key)
{
    // A key with a line break could not be written as a single "[...]" line, so it is refused here
    // and also never found by findNode.
    if (hasLineBreak(key))
        return std::nullopt;
    // Empty parts are skipped: "Software\\\\X\\" gives ["Software", "X"], and "" gives no parts,
    // which is the root.
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() > maxDepth())
        return std::nullopt;
    return parts;
}

// Only backslash and double quote are escaped, the two escapes parseQuoted accepts; for example
// a"b\c becomes "a\"b\\c".
QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted string starting at text[pos] == '"'; only \\ and \" are escapes.
// On success pos is past the closing quote.
bool parseQuoted(QStringView text, qsizetype &pos, QString &out, QString &problem)
{
    out.clear();
    // The scan starts just past the opening quote at text[pos]; for example text ["ab\"c"=1] gives
    // out ab"c, and pos then points at "=".
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return true;
        }
        if (c == QLatin1Char('\\')) {
            // Any other character after a backslash, or a backslash as the last character, is an
            // error rather than being kept literally.
            if (i + 1 >= text.size() || (text[i + 1] != QLatin1Char('\\') && text[i + 1] != QLatin1Char('"'))) {
                problem = QStringLiteral("bad escape in a quoted name or string");
                return false;
            }
            ++i;
            out += text[i];
            continue;
        }
        out += c;
    }
    problem = QStringLiteral("unterminated quoted name or string");
    return false;
}


std::optional<quint32> parseHexNumber(QStringView text, qsizetype maxDigits)
{
    // maxDigits bounds the result: 8 hex digits always fit in 32 bits and 2 fit in a byte, so the
    // loop cannot overflow; an empty text is refused.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<quint32>(d);
    }
    return value;
}

// "hex:…" or "hex(N):…" over one or more lines (each but the last ending in "\").
// Returns the type number and the bytes, or nullopt when the text is malformed.
std::optional<std::pair<quint32, QByteArray>> parseHexData(const QStringList &lines)
{
    QString joined;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line is trimmed, so the indent of continuation lines and the spaces before a
        // trailing backslash are dropped before joining.
        QStringView part = QStringView(lines[i]).trimmed();
        if (i + 1 < lines.size())
            part.chop(1);   // the continuation mark
        joined += part;
    }
    QStringView text(joined);
    // Plain "hex:" carries no type number and is taken as type 3; "hex(2):25,00" gives type 2 and
    // the bytes 0x25, 0x00.
    quint32 type = 3;   // REG_BINARY
    if (text.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        const qsizetype close = text.indexOf(QLatin1Char(')'));
        if (close < 0)
            return std::nullopt;
        // The type number is read only up to the first ')'; more than 8 digits, or no digits at
        // all, is malformed.
        const auto number = parseHexNumber(text.sliced(4, close - 4), 8);
        if (!number)
            return std::nullopt;
        type = *number;
        text = text.sliced(close + 1);
    } else if (text.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        text = text.sliced(3);
    } else {
        return std::nullopt;
    }
    if (!text.startsWith(QLatin1Char(':')))
        return std::nullopt;
    // "hex:" with nothing after the colon is valid and gives an empty byte array; an empty token,
    // as in "01,,02", is refused by parseHexNumber.
    text = text.sliced(1).trimmed();
    QByteArray bytes;
    if (!text.isEmpty()) {
        for (QStringView token : text.split(QLatin1Char(','))) {
            const auto byte = parseHexNumber(token.trimmed(), 2);
            if (!byte)
                return std::nullopt;
            bytes.append(static_cast<char>(*byte));
        }
    }
    return std::make_pair(type, bytes);
}

// A REG_SZ value's text ends at its first zero character, however it was written: the
// quoted form and the hex(1) form then read back alike.
QString stringValueText(QString text)
{
    // For example "ab\0cd" becomes "ab". writeString applies the same cut, so a stored value
    // compares equal to what a reload of the file gives.
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

// A REG_SZ holding line breaks cannot stand in quotes; regedit's form for it is hex(1):
// the UTF-16LE bytes with the terminating zero.
QStringList hexStringLines(const QString &prefix, const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        // Each UTF-16 unit is written low byte first; for example "a\nb" becomes 61,00,0a,00,62,00
        // and then the two terminating zero bytes 00,00.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    QStringList lines;
    QString line = prefix + QStringLiteral("hex(1):");
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QString token = QString::number(static_cast<uchar>(bytes[i]), 16).rightJustified(2, QLatin1Char('0'));
        if (i + 1 < bytes.size())
            token += QLatin1Char(',');
        // The wrap check counts the comma; a wrapped line ends in a backslash, which parse treats
        // as a continuation, and the next line starts with a two-space indent.
        if (line.size() + token.size() > kHexLineWidth) {
            lines.append(line + QLatin1Char('\\'));
            line = QStringLiteral("  ");
        }
        line += token;
    }
    lines.append(line);
    return lines;
}

QString decodeRegFile(const QByteArray &bytes, QStringList &problems)
{
    // Only the two UTF-16 byte-order marks are handled here; the two mark bytes are sliced off
    // before decoding, and every other file goes to decodeTextFile.
    const auto decodeUtf16 = [&](QStringDecoder::Encoding encoding) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
        // The decoder passes a surrogate without its partner through, which no saved
        // (UTF-8) file can hold: it becomes U+FFFD, so that a save reads back the same.
        bool loneSurrogate = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A valid high/low surrogate pair is stepped over as one unit; any other surrogate is
            // replaced.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
            } else if (text[i].isSurrogate()) {
                text[i] = QChar::ReplacementCharacter;
                loneSurrogate = true;
            }
        }
        // A decoding error is reported as a problem, but the decoded text is still parsed, so
        // well-formed entries are kept and the file is marked damaged.
        if (decoder.hasError() || loneSurrogate)
            problems.append(QStringLiteral("invalid UTF-16 text"));
        return text;
    };
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(QStringDecoder::Utf16BE);
    return decodeTextFile(bytes);
}

qint64 nanoseconds(const struct timespec &t)
{
    // Seconds and nanoseconds are combined into one count, so that two times differing only below
    // a second still compare unequal in a FileSignature.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QString nameForMessage(const QString &name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

} // namespace

// The path is encoded for the system calls once here, since signatureOf runs on every refresh.
RegStore::RegStore(QString filePath, QString rootName)
    : m_path(std::move(filePath)), m_encodedPath(QFile::encodeName(m_path)), m_rootName(std::move(rootName))
{
}

// ---- the tree ---------------------------------------------------------------------------

namespace {

// A few names are looked through in turn; a hash pays off only beyond them.
constexpr size_t kNamesWithoutIndex = 8;

template<typename Items>
const auto *findIn(const Items &items, const QHash<QString, size_t> &index, QStringView name)
{
    using Item = typename Items::value_type;
    // An empty index means the node holds at most kNamesWithoutIndex items (see reindex), so a
    // case-insensitive linear scan is used.
    if (index.isEmpty()) {
        for (const Item &item : items)
            if (sameName(item.name, name))
                return &item;
        return static_cast<const Item *>(nullptr);
    }
    // The hash is keyed by folded names, so the name looked up is folded the same way; the result
    // points into items and stays valid only until that vector changes.
    thread_local QString folded;   // one buffer: a lookup allocates nothing
    foldName(name, folded);
    const auto it = index.constFind(folded);
    return it == index.cend() ? static_cast<const Item *>(nullptr) : &items[*it];
}

template<typename Items>
void reindex(const Items &items, QHash<QString, size_t> &index)
{
    index.clear();
    // At eight items or fewer no hash is kept; for example, removing the ninth item drops the
    // index and lookups go back to scanning.
    if (items.size() <= kNamesWithoutIndex)
        return;
    index.reserve(qsizetype(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        index.insert(foldedName(items[i].name), i);
}

template<typename Items>
void indexLast(const Items &items, QHash<QString, size_t> &index)
{
    // When an index exists, only the appended item is added to it. When the ninth item arrives,
    // the whole index is built at once.
    if (!index.isEmpty())
        index.insert(foldedName(items.back().name), items.size() - 1);
    else if (items.size() > kNamesWithoutIndex)
        reindex(items, index);
}

template<typename Items>
void removeFrom(Items &items, QHash<QString, size_t> &index, QStringView name)
{
    const auto *item = findIn(items, index, name);
    if (!item)
        return;
    // The pointer from findIn is turned back into a position, because erase needs an iterator.
    items.erase(items.begin() + (item - items.data()));
    reindex(items, index);   // the items after it moved up by one
}

} // namespace

const RegStore::NamedValue *RegStore::Node::findValue(QStringView name) const
{
    return findIn(values, valueIndex, name);
}

RegStore::NamedValue *RegStore::Node::findValue(QStringView name)
{
    // The non-const lookups reuse the const ones and cast away const; this is sound because the
    // object itself is not const.
    return const_cast<NamedValue *>(std::as_const(*this).findValue(name));
}

const RegStore::Node *RegStore::Node::findChild(QStringView name) const
{
    return findIn(children, childIndex, name);
}

RegStore::Node *RegStore::Node::findChild(QStringView name)
{
    return const_cast<Node *>(std::as_const(*this).findChild(name));
}

RegStore::Node &RegStore::Node::addChild(const QString &name)
{
    // No duplicate check is made here: every caller first tries findChild. The returned reference
    // lasts only until this node gains another child, which may move the vector.
    children.push_back(Node{name, {}, {}, {}, {}});
    indexLast(children, childIndex);
    return children.back();
}

void RegStore::Node::setValue(const QString &name, const RegValue &value)
{
    // An existing value, matched without regard to case, is replaced in place; it keeps its
    // position and its stored name, so the file order stays stable.
    if (NamedValue *v = findValue(name)) {
        v->value = value;
        return;
    }
    values.push_back({name, value});
    indexLast(values, valueIndex);
}

void RegStore::Node::removeValue(QStringView name)
{
    removeFrom(values, valueIndex, name);
}

void RegStore::Node::removeChild(QStringView name)
{
    removeFrom(children, childIndex, name);
}

// ---- loading ----------------------------------------------------------------------------

void RegStore::refresh() const
{
    // The first call always loads, even for a missing file, so that m_loaded and m_signature start
    // from a known state.
    if (!m_loaded) {
        load();
        return;
    }
    // A missing file has the default signature both times, so it does not cause a load on every
    // call; a file that appears, or is replaced, changed or removed, does.
    if (!(signatureOf(m_encodedPath) == m_signature))
        load();
}

RegStore::FileSignature RegStore::signatureOf(const QByteArray &encodedPath, int fd)
{
    struct stat st {};
    // The open descriptor is used when there is one, so that the signature describes the file that
    // was actually read even if the path is replaced meanwhile; a failed stat gives the default
    // signature, with exists false.
    const int rc = fd >= 0 ? ::fstat(fd, &st) : ::stat(encodedPath.constData(), &st);
    if (rc != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

void RegStore::reload() const
{
    load();
}

void RegStore::load() const
{
    // All state is reset first, so every early return below leaves a consistent empty or partial
    // store.
    m_root = Node{};
    m_loaded = true;
    m_signature = {};
    m_loadError.clear();
    m_unreadable = false;
    m_needsBackup = false;
    m_original.clear();

    QFile file(m_path);
    if (!file.exists())
        return;
    const bool opened = file.open(QIODevice::ReadOnly);
    // The signature of the very file read, so that a replacement after this read shows.
    m_signature = signatureOf(m_encodedPath, opened ? file.handle() : -1);
    // The code treats an empty optional from readAtMost as a file over kMaxFileSize; a file that
    // could not be opened is given an empty array.
    const std::optional<QByteArray> read = opened ? readAtMost(file, kMaxFileSize) : QByteArray();
    if (opened && !read) {
        // Too big to be settings: set aside whole, and the store starts empty.
        file.close();
        QString error;
        const QString aside = setFileAside(m_path, &error);
        // The signature is taken again after the file was moved, so the next refresh does not see
        // the change and load again.
        m_signature = signatureOf(m_encodedPath);
        m_loadError = QStringLiteral("Damaged file \"") + m_path + QStringLiteral("\": larger than %1 MiB; ")
                          .arg(kMaxFileSize / (1024 * 1024));
        if (aside.isEmpty()) {
            m_unreadable = true;   // still there: never overwritten
            m_loadError += QStringLiteral("cannot set it aside: ") + error;
        } else {
            m_loadError += QStringLiteral("set aside as \"") + aside + QLatin1Char('"');
        }
        return;
    }
    const QByteArray bytes = read.value_or(QByteArray());
    // A read error after a successful open also counts as unreadable, and save will then refuse to
    // overwrite the file.
    if (!opened || file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        m_loadError = QStringLiteral("Cannot read \"") + m_path + QStringLiteral("\": ") + file.errorString();
        return;
    }
    QStringList problems;
    parse(bytes, problems);
    if (problems.isEmpty())
        return;
    const qsizetype total = problems.size();
    // For example, eight problems are shown as the first five followed by "3 more".
    if (total > kMaxReportedProblems) {
        problems.resize(kMaxReportedProblems);
        problems.append(QStringLiteral("%1 more").arg(total - kMaxReportedProblems));
    }
    m_loadError = QStringLiteral("Damaged file \"") + m_path + QStringLiteral("\": ") + problems.join(QStringLiteral("; "));
    // The exact bytes read are kept, so save can copy them aside unchanged before the file is
    // replaced.
    m_needsBackup = true;
    m_original = bytes;
}

void RegStore::parse(const QByteArray &bytes, QStringList &problems) const
{
    const QString text = decodeRegFile(bytes, problems);
    // The text is split on LF and a trailing CR is removed from each line, so CRLF and LF files
    // parse the same way.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    const auto problem = [&](qsizetype index, const QString &what) {
        problems.append(QStringLiteral("line %1: %2").arg(index + 1).arg(what));
    };

    qsizetype i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty())
        ++i;
    // A file holding only blank lines, or no bytes at all, is an empty store without problems.
    if (i == lines.size())
        return;   // an empty file is an empty store
    const QString first = lines[i].trimmed();
    // Either header is accepted. Without one, the problem is reported and the same line is parsed
    // again as ordinary content, so a file missing only its header still loads.
    if (first == kHeader || first == kOldHeader)
        ++i;
    else
        problem(i, QStringLiteral("missing header"));

    Node *current = nullptr;
    // Once a key line is rejected, the values below it are dropped without being reported one by
    // one; a value before any key line is reported.
    bool inForeignKey = false;   // inside a block that was reported already
    for (; i < lines.size(); ++i) {
        const QStringView line = QStringView(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;

        if (line.startsWith(QLatin1Char('['))) {
            // These are cleared before any check, so a rejected key line never lets its values
            // fall into the previous key.
            current = nullptr;
            inForeignKey = true;
            if (!line.endsWith(QLatin1Char(']'))) {
                problem(i, QStringLiteral("unterminated key line"));
                continue;
            }
            const QStringView path = line.sliced(1, line.size() - 2);
            if (path.startsWith(QLatin1Char('-'))) {
                problem(i, QStringLiteral("a key deletion line"));
                continue;
            }
            const qsizetype slash = path.indexOf(QLatin1Char('\\'));
            // The first part must be the root name, compared without regard to case.
            // "[HKEY_CURRENT_USER]" alone selects the root node itself.
            if (!sameName(slash < 0 ? path : path.first(slash), m_rootName)) {
                problem(i, QStringLiteral("key outside ") + m_rootName);
                continue;
            }
            const QList<QStringView> parts = slash < 0 ? QList<QStringView>()
                                                       : path.sliced(slash + 1).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            // The depth is checked before any node is created, so a refused line adds nothing to
            // the tree.
            if (parts.size() > kMaxDepth) {
                problem(i, QStringLiteral("key deeper than %1 levels").arg(kMaxDepth));
                continue;
            }
            Node *node = &m_root;
            for (QStringView part : parts) {
                Node *child = node->findChild(part);
                // Missing keys along the path are created, so "[R\\a\\b]" with no "[R\\a]" line
                // still gives a and its child b.
                node = child ? child : &node->addChild(part.toString());
            }
            current = node;
            inForeignKey = false;
            continue;
        }

        if (!line.startsWith(QLatin1Char('"')) && !line.startsWith(QLatin1Char('@'))) {
            problem(i, QStringLiteral("not a key or value line"));
            continue;
        }
        const qsizetype firstLine = i;
        QString name;   // "@" stands for the default value, whose name is empty
        QString why;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (!parseQuoted(line, pos, name, why)) {
            problem(i, why);
            continue;
        }
        // Spaces are allowed between the name and the "=".
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] != QLatin1Char('=')) {
            problem(i, QStringLiteral("missing '=' after the value name"));
            continue;
        }
        const QStringView data = line.sliced(pos + 1).trimmed();

        RegValue value;
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype end = 0;
            if (!parseQuoted(data, end, value.text, why)) {
                problem(i, why);
                continue;
            }
            if (!data.sliced(end).trimmed().isEmpty()) {
                problem(i, QStringLiteral("text after the closing quote"));
                continue;
            }
            value.type = RegType::String;
            value.text = stringValueText(std::move(value.text));
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            // A dword takes one to eight hex digits; more digits, or none, is a bad value.
            const auto number = parseHexNumber(data.sliced(6).trimmed(), 8);
            if (!number) {
                problem(i, QStringLiteral("bad dword value"));
                continue;
            }
            value.type = RegType::DWord;
            value.number = *number;
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            QStringList rawLines{data.toString()};
            // The continuation lines are pulled in here, and i is advanced past them, so the outer
            // loop does not see them as lines of their own.
            while (rawLines.last().trimmed().endsWith(QLatin1Char('\\')) && i + 1 < lines.size())
                rawLines.append(lines[++i]);
            if (rawLines.last().trimmed().endsWith(QLatin1Char('\\'))) {
                problem(firstLine, QStringLiteral("hex value cut off at the end of the file"));
                continue;
            }
            const auto parsed = parseHexData(rawLines);
            if (!parsed) {
                problem(firstLine, QStringLiteral("bad hex value"));
                continue;
            }
            const auto &[type, bytes] = *parsed;
            // An odd-length hex(1) cannot be UTF-16 and is kept as Other. An even one becomes a
            // String that ends at its first zero unit, so it is saved back in quoted form unless
            // it holds a line break.
            if (type == 1 && bytes.size() % 2 == 0) {
                // UTF-16LE; the text ends at the first zero, as a REG_SZ read does
                value.type = RegType::String;
                for (qsizetype b = 0; b + 1 < bytes.size(); b += 2) {
                    const auto unit = char16_t(uchar(bytes[b]) | uchar(bytes[b + 1]) << 8);
                    if (unit == 0)
                        break;
                    value.text += QChar(unit);
                }
            } else if (type == 4 && bytes.size() == 4) {
                value.type = RegType::DWord;
                // The four bytes are little-endian: 60,00,00,00 gives 0x60.
                value.number = quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8
                               | quint32(uchar(bytes[2])) << 16 | quint32(uchar(bytes[3])) << 24;
            } else {
                value.type = RegType::Other;
                // Only the first line is trimmed, and the continuation lines are kept with their
                // indent and trailing backslash, so serialize writes them back as they were read.
                value.raw = rawLines.join(QLatin1Char('\n'));
            }
        } else if (data == QLatin1String("-")) {
            problem(i, QStringLiteral("a value deletion line"));
            continue;
        } else {
            problem(i, QStringLiteral("unknown value type"));
            continue;
        }

        if (!current) {
            if (!inForeignKey)
                problem(firstLine, QStringLiteral("value outside a key"));
            continue;
        }
        // setValue replaces a value of the same name, so of two lines naming one value the later
        // one wins.
        current->setValue(name, value);   // the later line wins, as on import
    }
}

// ---- saving -----------------------------------------------------------------------------

QByteArray RegStore::serialize() const
{
    QStringList lines{kHeader, QString()};
    const auto writeNode = [&](const auto &self, const Node &node, const QString &path, bool isRoot) -> void {
        // The root block is written only when the root holds values. Every other node is written
        // even when it is empty, so that empty keys survive a save and reload.
        if (!isRoot || !node.values.empty()) {
            lines.append(QLatin1Char('[') + path + QLatin1Char(']'));
            for (const NamedValue &v : node.values) {
                const QString prefix = (v.name.isEmpty() ? QStringLiteral("@") : quoted(v.name)) + QLatin1Char('=');
                switch (v.value.type) {
                case RegType::String:
                    // A line break cannot stand in a quoted string on one line, so such text is
                    // written as hex(1).
                    if (hasLineBreak(v.value.text))
                        lines.append(hexStringLines(prefix, v.value.text));
                    else
                        lines.append(prefix + quoted(v.value.text));
                    break;
                case RegType::DWord:
                    lines.append(prefix + QStringLiteral("dword:")
                                 + QString::number(v.value.number, 16).rightJustified(8, QLatin1Char('0')));
                    break;
                case RegType::Other: {
                    const QStringList raw = v.value.raw.split(QLatin1Char('\n'));
                    // The stored raw text is split back into its lines, and only the first line
                    // gets the name prefix.
                    lines.append(prefix + raw.first());
                    lines.append(raw.mid(1));
                    break;
                }
                }
            }
            lines.append(QString());
        }
        // Children follow their parent in insertion order, so each key line comes after its
        // parent's; the recursion depth is bounded by the tree depth, at most kMaxDepth.
        for (const Node &child : node.children)
            self(self, child, path + QLatin1Char('\\') + child.name, false);
    };
    writeNode(writeNode, m_root, m_rootName, true);
    return crlfLinesToUtf8(lines);
}

bool RegStore::save(QString *reason)
{
    // A file that exists but could not be read, or could not be set aside, is never replaced;
    // callers in this file always pass a reason string.
    if (m_unreadable) {
        *reason = m_loadError + QStringLiteral("; the file is left as it is");
        return false;
    }
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        *reason = QStringLiteral("Cannot create the folder \"") + info.absolutePath() + QLatin1Char('"');
        return false;
    }
    if (m_needsBackup) {
        // The first free name, or one that already holds these very bytes.
        QString target;
        // A copy that already holds the same bytes is reused, so repeated failed saves of one
        // damaged file do not add copies.
        for (int n = 0; n < kMaxDamagedCopies && target.isEmpty(); ++n) {
            const QString candidate = m_path + QStringLiteral(".damaged") + (n ? QStringLiteral(".%1").arg(n) : QString());
            QFile existing(candidate);
            if (!existing.exists())
                target = candidate;
            else if (existing.open(QIODevice::ReadOnly) && existing.readAll() == m_original)
                target = candidate;
        }
        if (target.isEmpty()) {
            *reason = QStringLiteral("No free name for a copy of the damaged file");
            return false;
        }
        // The original bytes are copied aside before the main file is overwritten. If this copy
        // fails, save returns before touching the file.
        if (!QFile::exists(target) && !writeFileAtomically(target, m_original, reason))
            return false;
        // After the first successful copy the flags are cleared, so later saves do not copy again.
        m_needsBackup = false;
        m_original.clear();
    }
    if (!writeFileAtomically(m_path, serialize(), reason))
        return false;
    // The signature of the file just written is recorded, so the next refresh does not reparse it.
    m_signature = signatureOf(m_encodedPath);   // the tree is what was written: no reload needed
    m_unreadable = false;
    return true;
}

template<typename Change>
bool RegStore::change(Change &&change, QString *reason)
{
    // The change callback returns whether it altered the tree; false means the file already holds
    // this state, and the call succeeds without writing.
    if (!change(m_root))
        return true;   // nothing changed, nothing to write
    if (save(reason))
        return true;
    // The callback may have edited m_root before the save failed, so reloading is what brings the
    // tree back in line with the file.
    load();   // the file is as it was: so is the tree again
    return false;
}

// ---- keys and values --------------------------------------------------------------------

const RegStore::Node *RegStore::findNode(const QString &key) const
{
    // The parts are read in place; a key that could not be stored (a line break, too deep)
    // is found nowhere, as keyParts refuses it.
    if (hasLineBreak(key))
        return nullptr;
    const Node *node = &m_root;
    qsizetype depth = 0;
    // The parts are taken as views without allocating. Empty parts are skipped and depth is
    // limited as in keyParts, so a key that createKey refuses is also never found.
    for (const QStringView part : QStringView(key).tokenize(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (++depth > maxDepth())
            return nullptr;
        node = node->findChild(part);
        if (!node)
            return nullptr;
    }
    return node;
}

const RegStore::NamedValue *RegStore::findValue(const QString &key, const QString &name) const
{
    const Node *node = findNode(key);
    return node ? node->findValue(name) : nullptr;
}

namespace {

// The node of `parts` below `root`, created when missing; `created` tells whether it was.
template<typename Node>
Node &ensureNode(Node &root, const QStringList &parts, bool &created)
{
    Node *node = &root;
    for (const QString &part : parts) {
        // created is only ever set to true here, so the caller must start it at false.
        if (Node *child = node->findChild(part)) {
            node = child;
        } else {
            node = &node->addChild(part);
            created = true;
        }
    }
    return *node;
}

} // namespace

bool RegStore::keyExists(const QString &key) const
{
    refresh();
    return findNode(key) != nullptr;
}

bool RegStore::createKey(const QString &key)
{
    refresh();
    // keyParts, not findNode, decides what may be created; an existing key gives true with no
    // write, because change sees nothing created.
    const auto parts = keyParts(key);
    if (!parts)
        return false;
    QString reason;
    return change([&](Node &root) {
        bool created = false;
        ensureNode(root, *parts, created);
        return created;
    }, &reason);
}

bool RegStore::deleteKey(const QString &key)
{
    refresh();
    const auto parts = keyParts(key);
    // An empty path is the root, which cannot be deleted; a missing key gives false before any
    // change is tried.
    if (!parts || parts->isEmpty() || !findNode(key))
        return false;
    QString reason;
    return change([&](Node &root) {
        bool created = false;
        // The key exists, so its parent exists too and ensureNode creates nothing here; the child
        // is then matched without regard to case.
        Node &parent = ensureNode(root, parts->first(parts->size() - 1), created);
        parent.removeChild(parts->last());
        return true;
    }, &reason);
}

QStringList RegStore::subKeys(const QString &key) const
{
    refresh();
    QStringList names;
    if (const Node *node = findNode(key)) {
        for (const Node &child : node->children)
            names.append(child.name);
    }
    return names;
}

QStringList RegStore::valueNames(const QString &key) const
{
    refresh();
    QStringList names;
    if (const Node *node = findNode(key)) {
        for (const NamedValue &v : node->values)
            names.append(v.name);
    }
    return names;
}

bool RegStore::valueExists(const QString &key, const QString &name) const
{
    refresh();
    return findValue(key, name) != nullptr;
}

std::optional<RegValue> RegStore::value(const QString &key, const QString &name) const
{
    refresh();
    if (const NamedValue *v = findValue(key, name))
        return v->value;
    return std::nullopt;
}

QString RegStore::readString(const QString &key, const QString &name) const
{
    refresh();
    const NamedValue *v = findValue(key, name);
    if (!v)
        return {};
    if (v->value.type != RegType::String)
        throw RegistryError(QStringLiteral("Invalid data type for ") + nameForMessage(name));
    return v->value.text;
}

quint32 RegStore::readInteger(const QString &key, const QString &name) const
{
    refresh();
    const NamedValue *v = findValue(key, name);
    if (!v)
        throw RegistryError(QStringLiteral("Failed to get data for ") + nameForMessage(name));
    if (v->value.type != RegType::DWord)
        throw RegistryError(QStringLiteral("Invalid data type for ") + nameForMessage(name));
    return v->value.number;
}

void RegStore::setValue(const QString &key, const QString &name, const RegValue &value)
{
    refresh();
    const auto parts = keyParts(key);
    QString reason;
    // The checks short-circuit, so a refused key or a value name with a line break throws without
    // change being called.
    const bool ok = parts && !hasLineBreak(name) && change([&](Node &root) {
        bool created = false;
        Node &node = ensureNode(root, *parts, created);
        const NamedValue *old = node.findValue(name);
        // Writing an equal value to an existing key causes no file write; if the key had to be
        // created, the file is still written.
        if (old && old->value == value)
            return created;
        node.setValue(name, value);
        return true;
    }, &reason);
    if (!ok)
        throw RegistryError(QStringLiteral("Failed to set data for ") + nameForMessage(name));
}

void RegStore::writeString(const QString &key, const QString &name, const QString &text)
{
    // The text is cut at its first zero before comparing and storing, matching what a reload of
    // the file would give.
    setValue(key, name, RegValue{RegType::String, stringValueText(text), 0, {}});
}

void RegStore::writeInteger(const QString &key, const QString &name, quint32 number)
{
    setValue(key, name, RegValue{RegType::DWord, {}, number, {}});
}

bool RegStore::deleteValue(const QString &key, const QString &name)
{
    refresh();
    // A value that exists implies that its key passed the same checks as keyParts, so parts is set
    // below.
    if (!findValue(key, name))
        return false;
    const auto parts = keyParts(key);
    QString reason;
    return change([&](Node &root) {
        bool created = false;
        Node &node = ensureNode(root, *parts, created);
        node.removeValue(name);
        return true;
    }, &reason);
}

QString RegStore::loadError() const
{
    // refresh runs first, so the error describes the file as it stands now, not an older load.
    refresh();
    return m_loadError;
}

} // namespace nct
