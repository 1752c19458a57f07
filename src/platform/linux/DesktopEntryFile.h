#pragma once
// One autostart file (a Desktop Entry file) held as its lines, so that a change touches
// only the lines it means and every other byte stays as it was. Only the keys of the
// [Desktop Entry] group are read and written; other groups, comments, line ends and
// localised keys pass through untouched.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace nct::platform {

class DesktopEntryFile {
public:
    // Autostart entries are small; a bigger file is no entry.
    static constexpr qint64 kMaxSize = 256 * 1024;

    // Reads and checks the file; false with `error` set when it is no entry we can edit.
    bool load(const QString &path, QString *error);
    // The same for bytes already read: UTF-8 text without NUL with a [Desktop Entry] group.
    bool parse(const QByteArray &bytes, QString *error);
    // A new file: the least an autostart entry needs.
    void create(const QString &name);

    // The key's value in the group, blanks around it removed.
    std::optional<QByteArray> value(const QByteArray &key) const;
    bool isTrue(const QByteArray &key) const { return value(key).value_or(QByteArray()) == "true"; }
    // Replaces the key's line, or adds one at the end of the group; a line that already
    // holds the value is left as it is. `text` holds no line break.
    void set(const QByteArray &key, const QByteArray &text);
    // Removes every line of the key from the group.
    void remove(const QByteArray &key);

    QByteArray bytes() const;

private:
    qsizetype find(const QByteArray &key) const;

    QList<QByteArray> m_lines;
    bool m_finalNewline = true;
    qsizetype m_start = -1;   // the group's header line
    qsizetype m_end = -1;     // the line after the group
};

} // namespace nct::platform
