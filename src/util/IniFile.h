#pragma once
// An INI file with the rules of the Windows profile functions: sections and keys keep
// their order, their names are compared without regard to case, the first of two equal
// keys wins and a repeated section adds to the first one.
//
// The file is read once, by the constructor. The write functions change only the copy in
// memory; nothing reaches the disk before save(), which writes the whole file atomically
// as UTF-8 with CR LF line ends.
//
// Sections and keys are found through a hash of their folded names, so reading a file and
// each lookup take time in proportion to the text, however many sections or keys it has.
// A file over kMaxFileSize is damaged: it is set aside by a rename, reported (see
// setDamageReporter()) and read as empty.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace nct {

class IniFile {
public:
    // Reads `path` (CR LF or LF lines, UTF-8 or Windows-1252). A missing or unreadable
    // file gives an empty INI; lines that make no sense are skipped.
    explicit IniFile(QString path);

    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
    // What was wrong with the file when it was read; empty when it was read or missing.
    const QString &loadError() const { return m_loadError; }
    // Where damaged files are reported, process-wide (the program's log); none by default.
    // The owner that set it takes it back before it goes.
    using DamageReporter = std::function<void(const QString &text)>;
    static void setDamageReporter(const void *owner, DamageReporter reporter);
    static void clearDamageReporter(const void *owner);

    const QString &path() const { return m_path; }

    QStringList sections() const;
    QStringList keys(const QString &section) const;   // empty when the section is missing
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // A decimal number, or hex with "0x" or "$" (0x80000000-0xFFFFFFFF read as negative, as
    // Windows does); anything else, or a missing key, gives `defaultValue`.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // "0" is false, any other non-empty text true; a missing or empty value gives `defaultValue`.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Change memory only (see save()). A new section or key is added at the end. Line
    // breaks in names and values become blanks so that they cannot split a line.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);   // "1" / "0"
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);
    void clear();

    // Writes the whole file atomically: "[Section]" then "key=value" lines, an empty line
    // between sections. On failure the old file stays and `error` gets the reason.
    bool save(QString *error = nullptr) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        QHash<QString, qsizetype> index;   // folded key -> place in entries; empty for a few keys
    };

    void load();
    void parse(const QString &text);
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    Section &sectionForWrite(const QString &name);
    static qsizetype findEntry(const Section &section, const QString &key);
    static void addEntry(Section &section, const QString &key, const QString &value);
    static void reindex(Section &section);

    QString m_path;
    QString m_loadError;
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_index;   // folded section name -> place in m_sections
};

} // namespace nct
