/*
 * Keeps client groups in an XML document: a root element "Groups" whose child elements are groups
 * named by their tag, each holding member elements tagged "IP-" plus an address. load() reads and
 * checks the file, sets a damaged one aside, drops processing instructions and adds a UTF-8
 * declaration. Each editing method changes the DOM and then calls saveChange(), which checks the
 * limits and the serialized size before writing atomically. addGroup, renameGroup and addMembers
 * undo their edit when saveChange refuses. load() sets the path that every later save writes to.
 */
#include "remote/ClientGroups.h"

#include "remote/ClientServerList.h"
#include "util/AtomicFile.h"
#include "util/DamagedFile.h"

#include <QDomProcessingInstruction>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace nct {

namespace {
// The tag the document element must have; root() treats a root of any other name as no groups at
// all.
const QString kRootName = QStringLiteral("Groups");
// members() and PruneGroups strip this by its length to get the address back from a member tag.
const QString kMemberPrefix = QStringLiteral("IP-");

// ASCII only: groupNameFromText requires a typed name to start with one of these, although
// isNameStart also accepts other letters.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A colon is not accepted here or in isNameChar.
bool isNameStart(QChar c)
{
    return isAsciiLetter(c) || c == QLatin1Char('_') || (c.unicode() >= 0x80 && c.isLetter());
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
        || c == QLatin1Char('.');
}

// The typed text without blanks and control characters.
QString withoutBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Blanks inside the text are dropped, not kept: "Main office" becomes "Mainoffice".
    for (const QChar c : text)
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            out.append(c);
    return out;
}

// What the file holds, counted while checking that it is well-formed XML.
struct Shape {
    QString rootName;
    int groups = 0;
    int members = 0;
};

// Reads the whole file once with a streaming reader: the reason it is damaged, or nothing.
std::optional<QString> checkShape(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    Shape shape;
    // Depth 1 is the root, 2 a group, 3 a member. load runs this before setContent, so the limits
    // apply before a DOM is built.
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1)
                shape.rootName = reader.name().toString();
            else if (depth == 2)
                ++shape.groups;
            else if (depth == 3)
                ++shape.members;
            // Checked after each start element, so the first element that crosses a limit ends the
            // read: with kMaxGroups groups present, the next group returns at once.
            if (depth > ClientGroups::kMaxDepth)
                return QStringLiteral("elements nested deeper than %1").arg(ClientGroups::kMaxDepth);
            if (shape.groups > ClientGroups::kMaxGroups)
                return QStringLiteral("more than %1 groups").arg(ClientGroups::kMaxGroups);
            if (shape.members > ClientGroups::kMaxMembers)
                return QStringLiteral("more than %1 members").arg(ClientGroups::kMaxMembers);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A malformed file, or one that ends inside an open element, leaves the reader with an error
    // here.
    if (reader.hasError())
        return QStringLiteral("line %1, column %2: %3")
            .arg(reader.lineNumber())
            .arg(reader.columnNumber())
            .arg(reader.errorString());
    // Compared case-sensitively, as root() does.
    if (shape.rootName != kRootName)
        return QStringLiteral("the root element is not \"Groups\"");
    return std::nullopt;
}
} // namespace

// Used both for typed group names and for each member tag before it enters the document.
bool ClientGroups::isValidElementName(const QString &name)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    if (!std::all_of(name.cbegin(), name.cend(), isNameChar))
        return false;
    // The XML reader has the last word: a name it would refuse must never reach the file.
    QXmlStreamReader reader(QStringLiteral("<%1/>").arg(name));
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// A missing file is success with an empty document; m_path is already set, so a later save creates
// the file.
bool ClientGroups::load(const QString &path, QString *error)
{
    m_path = path;
    m_document = QDomDocument();
    QFile file(path);
    if (!file.exists())
        return true;
    const QString fileName = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    // readAtMost yields nothing when the file exceeds the limit, which counts as damage.
    const std::optional<QByteArray> bytes = readAtMost(file, kMaxFileSize);
    file.close();
    std::optional<QString> damage;
    if (!bytes)
        damage = QStringLiteral("larger than %1 bytes").arg(kMaxFileSize);
    else
        damage = checkShape(*bytes);
    QDomDocument document;
    if (!damage) {
        QString message;
        int line = 0;
        int column = 0;
        // A second parse builds the tree; its failure is reported in the same line and column
        // form.
        if (!document.setContent(*bytes, &message, &line, &column))
            damage = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message);
    }
    // m_document stays empty, so a later save writes a fresh file at the path instead of over the
    // damaged one.
    if (damage) {
        QString renameError;
        const QString aside = setFileAside(path, &renameError);
        if (error)
            *error = aside.isEmpty()
                ? QStringLiteral("%1 is damaged (%2) and could not be set aside: %3").arg(fileName, *damage, renameError)
                : QStringLiteral("%1 is damaged (%2); set aside as %3").arg(fileName, *damage, QFileInfo(aside).fileName());
        return false;
    }
    m_document = document;
    // Processing instructions mean nothing here, and the reader takes some that it refuses
    // once written back: none is kept. Saves write UTF-8, whatever encoding the file declared.
    QList<QDomNode> parents{m_document};
    // Explicit stack instead of recursion; the next sibling is taken before a removal so the walk
    // continues past it.
    while (!parents.isEmpty()) {
        QDomNode parent = parents.takeLast();
        for (QDomNode node = parent.firstChild(); !node.isNull();) {
            const QDomNode next = node.nextSibling();
            if (node.isProcessingInstruction())
                parent.removeChild(node);
            else if (node.hasChildNodes())
                parents.append(node);
            node = next;
        }
    }
    // Inserted before the first child so it heads the serialized output.
    m_document.insertBefore(m_document.createProcessingInstruction(QStringLiteral("xml"),
                                                                   QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")),
                            m_document.firstChild());
    return true;
}

QByteArray ClientGroups::serialized() const
{
    // An empty document is saved as an empty root, which reads back as no groups.
    if (m_document.documentElement().isNull())
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Groups/>\n");
    // Indented for a person to read, unless only the compact form stays within the size
    // that load() accepts.
    const QByteArray indented = m_document.toByteArray(2);
    // If indentation pushes the text over kMaxFileSize but the compact form fits, the compact one
    // is returned; if both exceed, save and saveChange refuse.
    return indented.size() <= kMaxFileSize ? indented : m_document.toByteArray(-1);
}

bool ClientGroups::save(QString *error) const
{
    if (m_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("the groups document has no file");
        return false;
    }
    const QByteArray bytes = serialized();
    // save checks only the size, not the group and member limits.
    if (bytes.size() > kMaxFileSize) {
        // It would be set aside as damaged when read: the old file stays instead.
        if (error)
            *error = QStringLiteral("the groups document is larger than %1 bytes").arg(kMaxFileSize);
        return false;
    }
    return writeFileAtomically(m_path, bytes, error);
}

// Returns false only when load would refuse the result; a failed write still returns true with its
// reason in m_saveError, so callers keep the edit.
bool ClientGroups::saveChange()
{
    if (groupCount() > kMaxGroups || memberCount() > kMaxMembers)
        return false;
    const QByteArray bytes = serialized();
    if (bytes.size() > kMaxFileSize)
        return false;
    m_saveError.clear();
    if (m_path.isEmpty())
        m_saveError = QStringLiteral("the groups document has no file");
    else
        writeFileAtomically(m_path, bytes, &m_saveError);
    return true;
}

QDomElement ClientGroups::root() const
{
    const QDomElement element = m_document.documentElement();
    // With a foreign root every listing is empty and addGroup returns nothing.
    return element.tagName() == kRootName ? element : QDomElement();
}

QDomElement ClientGroups::group(const QString &name) const
{
    const QDomElement r = root();
    // The match is case-sensitive; a hand-edited file that repeats a name yields its first group.
    return r.isNull() || name.isEmpty() ? QDomElement() : r.firstChildElement(name);
}

int ClientGroups::groupCount() const
{
    int count = 0;
    for (QDomElement g = root().firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
        ++count;
    return count;
}

int ClientGroups::memberCount() const
{
    int count = 0;
    for (QDomElement g = root().firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
        for (QDomElement m = g.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
            ++count;
    return count;
}

QStringList ClientGroups::groupNames() const
{
    QStringList names;
    for (QDomElement g = root().firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
        names.append(g.tagName());
    return names;
}

QStringList ClientGroups::groupsWithMembers() const
{
    QStringList names;
    for (QDomElement g = root().firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
        if (!g.firstChildElement().isNull())
            names.append(g.tagName());
    // Stable, so names differing only in case keep document order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QStringList ClientGroups::members(const QString &name) const
{
    QStringList ips;
    const QDomElement g = group(name);
    for (QDomElement m = g.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
        ips.append(m.tagName().mid(kMemberPrefix.size()));
    return ips;
}

QStringList ClientGroups::GroupMembers(const QString &name, const TClientServerList &clients) const
{
    QStringList ips = members(name);
    // Keeps only addresses the client list knows and marks Active.
    ips.removeIf([&clients](const QString &ip) {
        const TClientServerItem *client = clients.FindByIP(ip);
        return !client || !client->Active;
    });
    return ips;
}

// Removes members the list does not know at all and keeps inactive ones. It uses save, so a
// failure returns false with m_saveError filled.
bool ClientGroups::PruneGroups(const TClientServerList &clients)
{
    for (QDomElement g = root().firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
        for (QDomElement m = g.firstChildElement(); !m.isNull();) {
            const QDomElement next = m.nextSiblingElement();
            if (clients.IndexOf(m.tagName().mid(kMemberPrefix.size())) < 0)
                g.removeChild(m);
            m = next;
        }
    }
    return save(&m_saveError);
}

QString ClientGroups::groupNameFromText(const QString &text, const QString &thisComputerText) const
{
    const QString trimmed = text.trimmed();
    // An empty text or one not starting with an ASCII letter gives no name.
    if (trimmed.isEmpty() || !isAsciiLetter(trimmed.front()))
        return {};
    // Checked as typed and again without blanks, so both "This Computer" and "ThisComputer" are
    // refused when that is the text.
    if (trimmed.compare(thisComputerText, Qt::CaseInsensitive) == 0)
        return {};
    const QString name = withoutBlanks(trimmed);
    if (name.compare(withoutBlanks(thisComputerText), Qt::CaseInsensitive) == 0)
        return {};
    const QStringList existing = groupNames();
    // This list includes the group being renamed, so renaming to the same name in other case is
    // refused.
    if (std::any_of(existing.cbegin(), existing.cend(),
                    [&name](const QString &g) { return g.compare(name, Qt::CaseInsensitive) == 0; }))
        return {};
    return isValidElementName(name) ? name : QString();
}

QString ClientGroups::addGroup(const QString &text, const QString &thisComputerText)
{
    const QString name = groupNameFromText(text, thisComputerText);
    if (name.isEmpty())
        return {};
    // No document yet (no file, or a damaged one set aside): a new one with declaration and root
    // is built.
    if (m_document.documentElement().isNull()) {
        m_document = QDomDocument();
        m_document.appendChild(m_document.createProcessingInstruction(QStringLiteral("xml"),
                                                                      QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        m_document.appendChild(m_document.createElement(kRootName));
    }
    QDomElement r = root();
    if (r.isNull())
        return {};
    const QDomNode added = r.appendChild(m_document.createElement(name));
    // Too many groups or too large: the new element is taken out again.
    if (!saveChange()) {
        r.removeChild(added);
        return {};
    }
    return name;
}

QString ClientGroups::renameGroup(const QString &oldName, const QString &newText, const QString &thisComputerText)
{
    QDomElement g = group(oldName);
    if (g.isNull())
        return {};
    const QString name = groupNameFromText(newText, thisComputerText);
    if (name.isEmpty())
        return {};
    // setTagName keeps the group's member elements.
    g.setTagName(name);
    if (!saveChange()) {
        g.setTagName(oldName);
        return {};
    }
    return name;
}

bool ClientGroups::removeGroup(const QString &name)
{
    const QDomElement g = group(name);
    if (g.isNull())
        return false;
    // saveChange's result is ignored; the group stays removed in memory either way.
    root().removeChild(g);
    saveChange();
    return true;
}

bool ClientGroups::addMember(const QString &groupName, const QString &ip)
{
    return addMembers(groupName, {ip}) == 1;
}

int ClientGroups::addMembers(const QString &groupName, const QStringList &ips)
{
    QDomElement g = group(groupName);
    if (g.isNull())
        return 0;
    QSet<QString> present;
    for (QDomElement m = g.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
        present.insert(m.tagName());
    QList<QDomNode> added;
    for (const QString &ip : ips) {
        const QString name = kMemberPrefix + ip;
        // Skips empty addresses, members already present (also repeats within ips) and addresses
        // that make no valid tag.
        if (ip.isEmpty() || present.contains(name) || !isValidElementName(name))
            continue;
        present.insert(name);
        added.append(g.appendChild(m_document.createElement(name)));
    }
    if (added.isEmpty())
        return 0;
    // All elements added by this call are taken out again, so the group is as before.
    if (!saveChange()) {
        for (const QDomNode &node : added)
            g.removeChild(node);
        return 0;
    }
    return int(added.size());
}

bool ClientGroups::removeMember(const QString &groupName, const QString &ip)
{
    return removeMembers(groupName, {ip}) > 0;
}

int ClientGroups::removeMembers(const QString &groupName, const QStringList &ips)
{
    // A missing group leaves g null; the loop below then finds nothing and 0 is returned.
    QDomElement g = group(groupName);
    QSet<QString> names;
    for (const QString &ip : ips)
        if (!ip.isEmpty())
            names.insert(kMemberPrefix + ip);
    int removed = 0;
    // Every element of such a name: a member listed twice in a hand-edited file goes whole.
    for (QDomElement m = g.firstChildElement(); !m.isNull();) {
        const QDomElement next = m.nextSiblingElement();
        if (names.contains(m.tagName())) {
            g.removeChild(m);
            ++removed;
        }
        m = next;
    }
    // The file is written only when something was removed; the result is ignored.
    if (removed)
        saveChange();
    return removed;
}

} // namespace nct
