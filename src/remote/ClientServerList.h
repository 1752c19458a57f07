#pragma once
// The Servers list (computers that may control this one) and the Clients list (computers
// this one controls): an ordered list of computers, each with its address, a display name,
// a MAC address and an active flag, kept in "Servers.ini" and "Clients.ini".
//
// Addresses are compared as text without regard to letter case. Lookups go through a hash
// from the folded address to the positions that hold it, so a list of many thousands of
// entries loads and answers in time proportional to its size, not to its square.

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace nct {

// The text without control characters (U+0000..U+001F and U+007F..U+009F). Names and MAC
// addresses from files and datagrams pass through it before they are stored or shown.
QString stripControlCharacters(const QString &text);

struct TClientServerItem {
    static constexpr int kIPLength = 15;
    static constexpr int kNameLength = 25;
    static constexpr int kMACLength = 12;

    QString IP;     // normal form; the key of the entry
    QString Name;   // display name
    QString MAC;    // twelve hex digits without separators, empty when unknown
    bool Active = false;

    friend bool operator==(const TClientServerItem &, const TClientServerItem &) = default;
};

class TClientServerList {
public:
    TClientServerList() = default;
    TClientServerList(const TClientServerList &other);
    TClientServerList &operator=(const TClientServerList &other);
    TClientServerList(TClientServerList &&) noexcept = default;
    TClientServerList &operator=(TClientServerList &&) noexcept = default;

    // Every item that enters the list has its fields cut to their lengths and control
    // characters removed from its name and MAC.
    //
    // Replaces the last entry with the item's IP at its position, else appends the item.
    void Add(const TClientServerItem &item);
    // Removes the last entry with that IP, if any.
    void Delete(const QString &ip);
    // Removes the entry at `index` when it is a valid position.
    void DeleteAt(qsizetype index);
    void Clear();
    // The last entry with that IP, or nullptr. Name, MAC and Active may be changed through
    // the pointer; the IP only through Replace(), which keeps the lookup right. A pointer
    // stays valid until its entry is removed or replaced.
    TClientServerItem *FindByIP(const QString &ip);
    const TClientServerItem *FindByIP(const QString &ip) const;
    // The position of the first entry with that IP, or -1.
    qsizetype IndexOf(const QString &ip) const;
    qsizetype Count() const { return qsizetype(m_items.size()); }
    // The entry at `index`, nullptr at or beyond the count (or below 0).
    TClientServerItem *Items(qsizetype index);
    const TClientServerItem *Items(qsizetype index) const;
    // Puts the item at `index` in place of the entry there; nothing for an invalid index.
    void Replace(qsizetype index, const TClientServerItem &item);
    // All IPs in list order joined with `separator`.
    QString JoinIPs(const QString &separator) const;
    // Sorts by the four numbers of the address, first to last; equal addresses keep their order.
    void SortByIP();

    // Adds one entry per section of the INI file at `path` (see Add()); the list is not
    // cleared first. A missing file adds nothing and succeeds; a file too large to read
    // is set aside and reported through `error`.
    bool LoadFromFile(const QString &path, QString *error = nullptr);
    // Writes the file anew, atomically: one section per entry, in list order.
    bool SaveToFile(const QString &path, QString *error = nullptr) const;

private:
    static TClientServerItem cleaned(const TClientServerItem &item);
    void indexAppend(qsizetype position);
    void indexRemove(const QString &key, qsizetype position);
    const QList<qsizetype> *positionsOf(const QString &ip) const;
    void rebuildIndex() const;

    std::vector<std::unique_ptr<TClientServerItem>> m_items;
    // Folded IP -> the positions holding it, ascending; rebuilt when m_indexStale is set
    // (after a removal or a sort moved entries).
    mutable QHash<QString, QList<qsizetype>> m_index;
    mutable bool m_indexStale = false;
};

} // namespace nct
