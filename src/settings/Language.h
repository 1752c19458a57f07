#pragma once
// Language files: 227 numbered texts, one per line, read in line order. Tasks are
// stored and sent by their names in the current language, so names are translated
// between two files by line position.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace nct {

class Log;

class LanguageTexts {
public:
    LanguageTexts();
    // Reads the first 227 lines of a file (CR LF or LF, UTF-8 or Windows-1252), each
    // exactly as it stands; missing lines are empty. On a read error the texts read
    // so far stay and `error` says why. A file whose task kind names (slots 51..78)
    // are not 28 distinct names gets the missing ones from "English.lng" beside it;
    // the answer is then false too, and `error` names the slots.
    bool load(const QString &path, QString *error = nullptr);
    // A file over this size is refused whole (load() gives false and keeps the texts).
    static constexpr qint64 kMaxFileSize = 1024 * 1024;
    static LanguageTexts fromBytes(const QByteArray &bytes);

    // Gives every task kind slot that is empty, or repeats an earlier kind's name
    // (ignoring case), the name of `english` for that slot, unless that one is empty or
    // already taken. Returns what was wrong, empty when the names were complete.
    QString completeTaskKindNames(const LanguageTexts &english);

    // Slot 1..227; "" outside.
    QString text(int slot) const;
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};

// Names from one language into another by line position: at the first line of the
// source that equals a text ignoring case, the target's line of the same number. Built
// once from both files' lines, so translating many names reads no file.
class LanguageTranslation {
public:
    LanguageTranslation() = default;   // knows no line: every text stays as it is
    LanguageTranslation(const QStringList &sourceLines, const QStringList &targetLines);

    // The target's line ("" when the target is shorter); nullopt when no source line matches.
    std::optional<QString> lookup(const QString &text) const;
    // The target's line, or the text unchanged when no source line matches.
    QString translate(const QString &text) const { return lookup(text).value_or(text); }

private:
    QHash<QString, qsizetype> m_source;   // case-folded line -> its first position
    QStringList m_target;
};

// The folder of ".lng" files.
class LanguageFolder {
public:
    explicit LanguageFolder(QString folder);

    const QString &path() const { return m_folder; }
    // True only for a plain file name: not empty, no path separator, not "." or "..".
    // Names that come from files or peers are checked with it before any file is opened.
    static bool isPlainFileName(const QString &fileName);
    bool contains(const QString &fileName) const;
    QString filePath(const QString &fileName) const;

    // The languages offered: names without ".lng", sorted.
    QStringList languages() const;

    // The file chosen at start: the setting when it names an existing file, else
    // "English.lng" when that exists; nullopt when there is no language at all.
    std::optional<QString> startLanguage(const QString &setting) const;

    // Maps a text from one language file to another by line position: at the first
    // line of the source that equals the text ignoring case, the target's line of the
    // same number ("" when the target is shorter). A missing file, a name that is no
    // plain file name of this folder, or a text found nowhere gives the text unchanged.
    QString TranslateTaskName(const QString &text, const QString &sourceFile,
                              const QString &targetFile) const;
    // The same for many texts: both files read once. A missing file or a name that is no
    // plain file name of this folder gives a translation that knows no line.
    LanguageTranslation translation(const QString &sourceFile, const QString &targetFile) const;

private:
    QString m_folder;
};

// The help files live in the folder "help" beside the language folder (bin/help in the
// build tree, share/nocturo/help when installed). The file of the language,
// "help_" + language name + ".html", when it exists there, else "help.html".
QString helpFileName(const QString &languageFolder, const QString &languageFile);

} // namespace nct
