#pragma once
// One registry root (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) kept in a text file in the
// format of Windows' ".reg" export:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Vorn Soft\Nocturo\Shared\Settings]
//   "Language"="English.lng"
//   "Weekend"=dword:00000060
//
// REG_SZ and REG_DWORD values are typed; values of any other type ("hex:", "hex(2):", …)
// are kept as they stand and written back unchanged. The calls follow Delphi's TRegistry:
// a string read of a missing value gives "", a read of the wrong type throws.
//
// Every change is written at once, atomically. Before each call the store compares the
// file's identity, size and times with those of its last load and reloads it when another
// process has replaced it. A file with lines that do not parse loads all well-formed
// entries; its original bytes are copied to "<file>.damaged" before it is first overwritten.
// A key deeper than kMaxDepth levels (the registry's own limit) is such a line. A file over
// kMaxFileSize is not read at all: it is renamed to "<file>.damaged" and the store is empty.
//
// Subkeys and values are found through hashes of their folded names, so loading and each
// lookup take time in proportion to the text, however many siblings there are.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nct {

// The error of a registry read or write; what() is UTF-8 text such as
// "Invalid data type for 'Weekend'".
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string &message) : std::runtime_error(message) {}
    explicit RegistryError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

enum class RegType {
    String,   // REG_SZ
    DWord,    // REG_DWORD
    Other,    // any other type, kept as text
};

struct RegValue {
    RegType type = RegType::String;
    QString text;          // String: the value
    quint32 number = 0;    // DWord: the value
    // Other: the text after "=" as stored, e.g. "hex(2):25,00,00,00"; the lines of a
    // value continued with "\" are joined by '\n'.
    QString raw;

    friend bool operator==(const RegValue &, const RegValue &) = default;
};

class RegStore {
public:
    // `rootName` is the first part of every key line of the file, e.g. "HKEY_CURRENT_USER".
    // A missing file is an empty store; nothing is read before the first call.
    RegStore(QString filePath, QString rootName);
    static constexpr qsizetype kMaxDepth = 512;
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
    RegStore(const RegStore &) = delete;
    RegStore &operator=(const RegStore &) = delete;

    const QString &filePath() const { return m_path; }
    const QString &rootName() const { return m_rootName; }

    // Keys are paths below the root, parts split by backslashes ("Software\Vorn Soft");
    // "" is the root itself. Key and value names are compared without regard to case.
    bool keyExists(const QString &key) const;
    // Creates the key and the keys above it; true when it exists afterwards. False for a
    // name with a line break or more than kMaxDepth parts, or when the file cannot be
    // written.
    bool createKey(const QString &key);
    // Deletes the key with its subkeys and values; false when it did not exist, for the
    // root, or when the file cannot be written.
    bool deleteKey(const QString &key);
    QStringList subKeys(const QString &key) const;     // direct subkeys, in their order
    QStringList valueNames(const QString &key) const;  // in their order; "" is the default value "@"
    bool valueExists(const QString &key, const QString &name) const;
    std::optional<RegValue> value(const QString &key, const QString &name) const;

    // A missing value (or key) gives ""; a value that is not REG_SZ throws RegistryError.
    QString readString(const QString &key, const QString &name) const;
    // A missing value throws "Failed to get data for 'name'"; a value that is not
    // REG_DWORD throws "Invalid data type for 'name'".
    quint32 readInteger(const QString &key, const QString &name) const;

    // Set the value with that type, replacing a value of any type, creating the key when
    // missing, and save. When the file cannot be written they throw
    // "Failed to set data for 'name'" and the store keeps what the file holds.
    void writeString(const QString &key, const QString &name, const QString &text);
    void writeInteger(const QString &key, const QString &name, quint32 number);
    // False when the value did not exist or the file cannot be written.
    bool deleteValue(const QString &key, const QString &name);

    // What was wrong with the file at its last load; empty when it was well-formed or missing.
    QString loadError() const;
    // Reads the file again even when it looks unchanged.
    void reload() const;

private:
    struct NamedValue {
        QString name;
        RegValue value;
    };
    // The tree is at most kMaxDepth deep, so copying and freeing it recursively is safe.
    struct Node {
        QString name;
        std::vector<NamedValue> values;
        QHash<QString, size_t> valueIndex;   // folded name -> place in values (beyond a few)
        std::vector<Node> children;
        QHash<QString, size_t> childIndex;   // folded name -> place in children (beyond a few)

        const NamedValue *findValue(QStringView name) const;
        NamedValue *findValue(QStringView name);
        const Node *findChild(QStringView name) const;
        Node *findChild(QStringView name);
        Node &addChild(const QString &name);
        void setValue(const QString &name, const RegValue &value);
        void removeValue(QStringView name);
        void removeChild(QStringView name);
    };
    struct FileSignature {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        friend bool operator==(const FileSignature &, const FileSignature &) = default;
    };

    static FileSignature signatureOf(const QByteArray &encodedPath, int fd = -1);
    void refresh() const;
    void load() const;
    void parse(const QByteArray &bytes, QStringList &problems) const;
    QByteArray serialize() const;
    bool save(QString *reason);
    // Applies `change` to the tree and saves; on a failed save the tree is read again from
    // the file, which the failed save left as it was.
    template<typename Change> bool change(Change &&change, QString *reason);
    void setValue(const QString &key, const QString &name, const RegValue &value);

    const Node *findNode(const QString &key) const;
    const NamedValue *findValue(const QString &key, const QString &name) const;

    QString m_path;
    QByteArray m_encodedPath;   // m_path for the system calls, converted once
    QString m_rootName;

    mutable Node m_root;
    mutable bool m_loaded = false;
    mutable FileSignature m_signature;
    mutable QString m_loadError;
    mutable bool m_unreadable = false;    // exists but could not be read: never overwritten
    mutable bool m_needsBackup = false;   // damaged: copy m_original aside before a save
    mutable QByteArray m_original;
};

} // namespace nct
