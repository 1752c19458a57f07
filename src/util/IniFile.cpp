/*
 * Holds an INI file in memory as ordered sections of ordered key/value entries, found
 * case-insensitively through folded names. The constructor reads the file once; a file over the
 * size limit is renamed aside and reported through one process-wide damage reporter, otherwise the
 * decoded text is parsed. Reads and writes touch only memory, and save() writes the whole content
 * back atomically as CR LF lines. m_index maps folded section names to positions in m_sections,
 * and a section's own key index exists only above kKeysWithoutIndex entries, so both are rebuilt
 * whenever positions shift.
 */
#include "util/IniFile.h"

#include "util/AtomicFile.h"
#include "util/CaseFold.h"
#include "util/DamagedFile.h"
#include "util/Win1252.h"

#include <QFile>

#include <utility>

namespace nct {

namespace {

struct Reporter {
    // Lets clearDamageReporter() remove only the reporter this owner set, leaving one set later by
    // someone else.
    const void *owner = nullptr;
    IniFile::DamageReporter report;
};

Reporter &damageReporter()
{
    static Reporter reporter;
    return reporter;
}

QString singleLine(QString text)
{
    // A CR or LF would split the saved line and change what is read back.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

int digitValue(char16_t c, int base)
{
    int d = -1;
    if (c >= u'0' && c <= u'9')
        d = c - u'0';
    else if (c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
    // Letters are refused in base 10: 'a' gives 10, not below 10, so -1.
    return d < base ? d : -1;
}

// Decimal with an optional sign, or hex after "0x" / "$" up to 32 bits.
bool parseInteger(QStringView text, int &result)
{
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        text = text.sliced(2);
        base = 16;
    } else if (text.startsWith(QLatin1Char('$'))) {
        text = text.sliced(1);
        base = 16;
    }
    if (text.isEmpty())
        return false;
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = digitValue(c.unicode(), base);
        if (digit < 0)
            return false;
        value = value * base + digit;
        // Checked per digit, so the qint64 never overflows; anything past 32 bits fails.
        if (value > 0xFFFFFFFFLL)
            return false;
    }
    if (base == 10) {
        // Decimal accepts -2147483648 through 2147483647.
        if (negative ? value > 0x80000000LL : value > 0x7FFFFFFFLL)
            return false;
        result = static_cast<int>(negative ? -value : value);
        return true;
    }
    // Hex keeps all 32 bits as they are: "0xFFFFFFFF" and "-$1" both give -1, "0x80000000" gives
    // the lowest int.
    auto bits = static_cast<quint32>(value);
    if (negative)
        bits = 0u - bits;
    result = static_cast<int>(bits);
    return true;
}

// The folded form of a name being looked up, in one buffer per thread: a lookup allocates
// nothing. Valid until the next call.
const QString &lookupName(QStringView name)
{
    // One buffer per thread, so lookups on different threads never share it; callers use the
    // reference before the next lookup.
    thread_local QString buffer;
    foldName(name, buffer);
    return buffer;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    load();
}

void IniFile::setDamageReporter(const void *owner, DamageReporter reporter)
{
    damageReporter() = {owner, std::move(reporter)};
}

void IniFile::clearDamageReporter(const void *owner)
{
    if (damageReporter().owner == owner)
        damageReporter() = {};
}

void IniFile::load()
{
    QFile file(m_path);
    // A missing or unreadable file leaves the content empty and sets no error.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<QByteArray> bytes = readAtMost(file, kMaxFileSize);
    if (bytes) {
        parse(decodeTextFile(*bytes));
        return;
    }
    file.close();
    QString error;
    const QString aside = setFileAside(m_path, &error);
    // The content stays empty; the message is kept in m_loadError and passed once to the reporter,
    // if one is set.
    m_loadError = QStringLiteral("Damaged file \"") + m_path + QStringLiteral("\": larger than %1 MiB; ")
                      .arg(kMaxFileSize / (1024 * 1024))
                  + (aside.isEmpty() ? QString(QStringLiteral("not set aside: ") + error)
                                     : QString(QStringLiteral("set aside as \"") + aside + QLatin1Char('"')));
    if (damageReporter().report)
        damageReporter().report(m_loadError);
}

void IniFile::parse(const QString &text)
{
    Section *current = nullptr;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();   // also drops the CR of a CR LF line end
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The name ends at the last "]": a name may hold one itself (the hot key "Ctrl+]").
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close < 0) {
                current = nullptr;   // a broken header: its keys belong to no section
                continue;
            }
            // A repeated header adds its keys to the earlier section of that name.
            current = &sectionForWrite(line.sliced(1, close - 1).trimmed().toString());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || !current)
            continue;
        const QString key = line.first(eq).trimmed().toString();
        // Lines with an empty key are skipped, and a repeated key keeps its first value.
        if (key.isEmpty() || findEntry(*current, key) >= 0)
            continue;
        addEntry(*current, key, line.sliced(eq + 1).trimmed().toString());
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const qsizetype i = m_index.value(lookupName(name), -1);
    return i >= 0 ? &m_sections[i] : nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    // Both overloads share the one lookup in the const version.
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

IniFile::Section &IniFile::sectionForWrite(const QString &name)
{
    if (Section *s = findSection(name))
        return *s;
    // The index entry records the position the section takes when appended on the next line.
    m_index.insert(foldedName(name), m_sections.size());
    m_sections.append({name, {}, {}});
    return m_sections.last();
}

// A few keys are looked through in turn; a hash pays off only beyond them.
constexpr qsizetype kKeysWithoutIndex = 8;

qsizetype IniFile::findEntry(const Section &section, const QString &key)
{
    // Without an index the keys are compared one by one, case-insensitively, matching the folded
    // lookup.
    if (section.index.isEmpty()) {
        for (qsizetype i = 0; i < section.entries.size(); ++i)
            if (section.entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    return section.index.value(lookupName(key), -1);
}

void IniFile::addEntry(Section &section, const QString &key, const QString &value)
{
    section.entries.append({key, value});
    // Once a section has an index each new key is added to it; the ninth key triggers a full
    // build.
    if (!section.index.isEmpty())
        section.index.insert(foldedName(key), section.entries.size() - 1);
    else if (section.entries.size() > kKeysWithoutIndex)
        reindex(section);
}

void IniFile::reindex(Section &section)
{
    section.index.clear();
    // At eight keys or fewer the index stays empty, which findEntry() takes to mean a linear
    // search; deleting the ninth key drops the index.
    if (section.entries.size() <= kKeysWithoutIndex)
        return;
    section.index.reserve(section.entries.size());
    for (qsizetype n = 0; n < section.entries.size(); ++n)
        section.index.insert(foldedName(section.entries[n].key), n);
}

QStringList IniFile::sections() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (const Section &s : m_sections)
        names.append(s.name);
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section)) {
        names.reserve(s->entries.size());
        for (const Entry &e : s->entries)
            names.append(e.key);
    }
    return names;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && findEntry(*s, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Section *s = findSection(section);
    const qsizetype i = s ? findEntry(*s, key) : -1;
    return i >= 0 ? s->entries[i].value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = 0;
    // A missing key reads as empty, fails to parse and gives the default, as does any text that is
    // not a number.
    return parseInteger(readString(section, key), value) ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString text = readString(section, key);
    // Only an exact "0" reads as false; any other text, such as "no", reads as true.
    return text.isEmpty() ? defaultValue : text != QLatin1String("0");
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Names are made single-line before the lookup, so the name stored and the name found agree.
    Section &s = sectionForWrite(singleLine(section));
    const QString name = singleLine(key);
    const qsizetype i = findEntry(s, name);
    if (i >= 0)
        s.entries[i].value = singleLine(value);
    else
        addEntry(s, name, singleLine(value));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    if (Section *s = findSection(section)) {
        const qsizetype i = findEntry(*s, key);
        if (i < 0)
            return;
        s->entries.removeAt(i);
        // Rebuilt because every key after the removed one moved up by one position.
        reindex(*s);   // the keys after it moved up by one
    }
}

void IniFile::eraseSection(const QString &section)
{
    const qsizetype i = m_index.value(lookupName(section), -1);
    if (i < 0)
        return;
    m_sections.removeAt(i);
    m_index.clear();
    // Every section after the removed one moved up, so all positions are entered again.
    for (qsizetype n = 0; n < m_sections.size(); ++n)
        m_index.insert(foldedName(m_sections[n].name), n);
}

void IniFile::clear()
{
    m_sections.clear();
    m_index.clear();
}

bool IniFile::save(QString *error) const
{
    QStringList lines;
    for (const Section &s : m_sections) {
        // A blank line separates sections; none comes before the first.
        if (!lines.isEmpty())
            lines.append(QString());
        // A section with no keys is still written as its header.
        lines.append(QLatin1Char('[') + s.name + QLatin1Char(']'));
        for (const Entry &e : s.entries)
            lines.append(e.key + QLatin1Char('=') + e.value);
    }
    return writeTextFileAtomically(m_path, lines, error);
}

} // namespace nct
