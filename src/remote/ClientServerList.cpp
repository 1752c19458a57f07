/*
 * Keeps the computer list as owned items in a vector, plus a hash from each folded address to the
 * ascending positions that hold it. Appending, replacing and removing the last entry leave other
 * positions where they are, so they patch the hash in place. A middle removal, a sort or a copy
 * only marks the hash stale, and the next lookup through positionsOf() rebuilds it whole. Every
 * stored item first passes through cleaned().
 */
#include "remote/ClientServerList.h"

#include "util/CaseFold.h"
#include "util/IniFile.h"
#include "util/IpText.h"

#include <algorithm>

namespace nct {

namespace {
// Covers the C0 controls, DEL and the C1 range; every other character, including non-ASCII
// letters, is kept.
bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
}
} // namespace

QString stripControlCharacters(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isControlCharacter))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isControlCharacter(c))
            out.append(c);
    return out;
}

TClientServerList::TClientServerList(const TClientServerList &other)
{
    *this = other;
}

TClientServerList &TClientServerList::operator=(const TClientServerList &other)
{
    // Self-assignment must return before m_items.clear(), which would otherwise destroy the items
    // about to be copied.
    if (this == &other)
        return *this;
    m_items.clear();
    m_items.reserve(other.m_items.size());
    for (const auto &item : other.m_items)
        m_items.push_back(std::make_unique<TClientServerItem>(*item));
    m_index.clear();
    // Each item was copied into its own allocation at the same position as in `other`; the hash is
    // left stale so the first lookup rebuilds it instead of copying it.
    m_indexStale = true;
    return *this;
}

TClientServerItem TClientServerList::cleaned(const TClientServerItem &item)
{
    TClientServerItem out;
    // The IP is only cut to length; name and MAC lose control characters before being cut, so a
    // 30-character name with two tabs keeps its first 25 remaining characters.
    out.IP = item.IP.left(TClientServerItem::kIPLength);
    out.Name = stripControlCharacters(item.Name).left(TClientServerItem::kNameLength);
    out.MAC = stripControlCharacters(item.MAC).left(TClientServerItem::kMACLength);
    out.Active = item.Active;
    return out;
}

void TClientServerList::rebuildIndex() const
{
    m_index.clear();
    m_index.reserve(qsizetype(m_items.size()));
    // Positions are visited in ascending order, so each list comes out ascending: first() is the
    // lowest position, last() the highest.
    for (qsizetype i = 0; i < Count(); ++i)
        m_index[foldedName(m_items[size_t(i)]->IP)].append(i);
    m_indexStale = false;
}

const QList<qsizetype> *TClientServerList::positionsOf(const QString &ip) const
{
    if (m_indexStale)
        rebuildIndex();
    const auto it = m_index.constFind(foldedName(ip));
    return it == m_index.cend() || it->isEmpty() ? nullptr : &*it;
}

void TClientServerList::indexAppend(qsizetype position)
{
    if (m_indexStale)
        return;   // the next lookup rebuilds it whole
    QList<qsizetype> &positions = m_index[foldedName(m_items[size_t(position)]->IP)];
    // Inserted at its sorted place, because Replace() can put a low position back into a list that
    // already holds higher ones.
    positions.insert(std::lower_bound(positions.begin(), positions.end(), position), position);
}

void TClientServerList::indexRemove(const QString &key, qsizetype position)
{
    if (m_indexStale)
        return;
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    it->removeOne(position);
    if (it->isEmpty())
        m_index.erase(it);
}

void TClientServerList::Add(const TClientServerItem &item)
{
    // A known address is overwritten in place at its last occurrence, so adding the same address
    // twice leaves one entry at its first place.
    if (const QList<qsizetype> *positions = positionsOf(item.IP)) {
        Replace(positions->last(), item);
        return;
    }
    m_items.push_back(std::make_unique<TClientServerItem>(cleaned(item)));
    indexAppend(Count() - 1);
}

void TClientServerList::Delete(const QString &ip)
{
    if (const QList<qsizetype> *positions = positionsOf(ip))
        DeleteAt(positions->last());
}

void TClientServerList::DeleteAt(qsizetype index)
{
    if (index < 0 || index >= Count())
        return;
    if (index == Count() - 1) {
        // Nothing moves when the last entry goes: the index stays usable.
        indexRemove(foldedName(m_items.back()->IP), index);
        m_items.pop_back();
        return;
    }
    // Every later entry moves down one place, so their stored positions are wrong until the next
    // rebuild.
    m_items.erase(m_items.begin() + index);
    m_indexStale = true;
}

void TClientServerList::Clear()
{
    m_items.clear();
    m_index.clear();
    m_indexStale = false;
}

TClientServerItem *TClientServerList::FindByIP(const QString &ip)
{
    const QList<qsizetype> *positions = positionsOf(ip);
    return positions ? m_items[size_t(positions->last())].get() : nullptr;
}

const TClientServerItem *TClientServerList::FindByIP(const QString &ip) const
{
    const QList<qsizetype> *positions = positionsOf(ip);
    return positions ? m_items[size_t(positions->last())].get() : nullptr;
}

qsizetype TClientServerList::IndexOf(const QString &ip) const
{
    const QList<qsizetype> *positions = positionsOf(ip);
    // The lowest position, whereas FindByIP() and Delete() act on the highest when an address
    // occurs more than once.
    return positions ? positions->first() : -1;
}

TClientServerItem *TClientServerList::Items(qsizetype index)
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

const TClientServerItem *TClientServerList::Items(qsizetype index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

void TClientServerList::Replace(qsizetype index, const TClientServerItem &item)
{
    if (index < 0 || index >= Count())
        return;
    // The old key is removed first because the new item may carry a different address; with the
    // same address the position is simply re-inserted under that key.
    indexRemove(foldedName(m_items[size_t(index)]->IP), index);
    m_items[size_t(index)] = std::make_unique<TClientServerItem>(cleaned(item));
    indexAppend(index);
}

QString TClientServerList::JoinIPs(const QString &separator) const
{
    QString out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i)
            out += separator;
        out += m_items[i]->IP;
    }
    return out;
}

void TClientServerList::SortByIP()
{
    // Stable, so entries whose addresses compare equal keep their relative order; any position may
    // change, hence the stale mark.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
        return compareIpTexts(a->IP, b->IP) < 0;
    });
    m_indexStale = true;
}

bool TClientServerList::LoadFromFile(const QString &path, QString *error)
{
    const IniFile ini(path);
    const QStringList sections = ini.sections();
    m_items.reserve(m_items.size() + size_t(sections.size()));
    for (const QString &section : sections) {
        TClientServerItem item;
        item.IP = section.left(TClientServerItem::kIPLength);
        item.Name = ini.readString(section, QStringLiteral("Name"));
        item.MAC = ini.readString(section, QStringLiteral("MAC"));
        item.Active = ini.readInteger(section, QStringLiteral("Active"), 0) != 0;
        Add(item);
    }
    // Checked after the loop, so whatever sections were read stay added even when the load reports
    // an error.
    if (!ini.loadError().isEmpty()) {
        if (error)
            *error = ini.loadError();
        return false;
    }
    return true;
}

bool TClientServerList::SaveToFile(const QString &path, QString *error) const
{
    IniFile ini(path);
    // Emptied first so the file holds exactly the current entries, with nothing left from what it
    // held before.
    ini.clear();
    for (const auto &item : m_items) {
        ini.writeString(item->IP, QStringLiteral("IP"), item->IP);
        ini.writeString(item->IP, QStringLiteral("Name"), item->Name);
        ini.writeString(item->IP, QStringLiteral("MAC"), item->MAC);
        ini.writeBool(item->IP, QStringLiteral("Active"), item->Active);
    }
    return ini.save(error);
}

} // namespace nct
