#pragma once
// The client groups, kept in "Groups.xml": the root element "Groups" holds one element per
// group, named by the group's name, and each group holds one element per member, named
// "IP-" followed by the member's address. A group is a target of remote requests: its
// members that are active clients.
//
// Every change is saved at once, atomically. A change that would give a file this class
// could not read back (too large, too many groups or members) is refused.

#include <QDomDocument>
#include <QString>
#include <QStringList>

namespace nct {

class TClientServerList;

class ClientGroups {
public:
    static constexpr qint64 kMaxFileSize = 1024 * 1024;
    static constexpr int kMaxGroups = 10000;
    static constexpr int kMaxMembers = 100000;
    static constexpr int kMaxDepth = 64;   // element nesting accepted in a file

    // True when `name` can be an element name: a letter or '_' first, then letters,
    // digits, '-', '_' and '.'.
    static bool isValidElementName(const QString &name);

    // Reads the groups file at `path`, which later saves write to. A missing file gives
    // an empty document and succeeds. A damaged file (unreadable XML, a root other than
    // "Groups", over kMaxFileSize, too many groups or members) is renamed to
    // "<path>.damaged", the document stays empty, and false comes back with the reason in
    // `error`, for the caller to log as handled.
    bool load(const QString &path, QString *error = nullptr);
    const QString &path() const { return m_path; }
    // Writes the document to path() atomically; on failure false and the reason.
    bool save(QString *error = nullptr) const;
    // Why the last save that a change made failed; empty after a good one.
    const QString &lastSaveError() const { return m_saveError; }

    // Names of all groups, in document order.
    QStringList groupNames() const;
    // Names of the groups with at least one member element, sorted by name.
    QStringList groupsWithMembers() const;
    // The member addresses of `group` in document order, only those that are active
    // entries of `clients`; nothing for an unknown group.
    QStringList GroupMembers(const QString &group, const TClientServerList &clients) const;
    // Every member address of `group`, whether a client or not.
    QStringList members(const QString &group) const;
    // Removes each member whose address is not in `clients` at all, then saves.
    bool PruneGroups(const TClientServerList &clients);

    // A new group from a typed name: trimmed, starting with an ASCII letter, blanks and
    // control characters removed, not the text for this computer nor a group that exists
    // (compared without regard to case), a valid element name. Saves; returns the stored
    // name, or "" when the name is refused and nothing changed.
    QString addGroup(const QString &text, const QString &thisComputerText);
    // Gives group `oldName` the name made from `newText` by the rules of addGroup(); the
    // group keeps its members and its place. Saves; the new name, or "" when nothing changed.
    QString renameGroup(const QString &oldName, const QString &newText, const QString &thisComputerText);
    // Removes the group; false when there is none of that name.
    bool removeGroup(const QString &name);
    // Appends member `ip` to `group`; false (nothing changed) for an unknown group, an
    // address already a member, or one that makes no valid element name.
    bool addMember(const QString &group, const QString &ip);
    // addMember() for many addresses with one save; how many were added. When the result
    // would be too large to read back, none is added.
    int addMembers(const QString &group, const QStringList &ips);
    // Removes member `ip` from `group`; false when it was not a member.
    bool removeMember(const QString &group, const QString &ip);
    // removeMember() for many addresses with one save; how many were removed.
    int removeMembers(const QString &group, const QStringList &ips);

private:
    QDomElement root() const;
    QDomElement group(const QString &name) const;
    QString groupNameFromText(const QString &text, const QString &thisComputerText) const;
    // Saves after a change; false when the change must be undone because the file would
    // be refused when read back.
    bool saveChange();
    QByteArray serialized() const;
    int groupCount() const;
    int memberCount() const;

    QString m_path;
    QDomDocument m_document;
    QString m_saveError;
};

} // namespace nct
