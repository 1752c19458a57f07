/*
 * Loads the program's texts from language files and finds files in the language folder.
 * LanguageTexts keeps one text per slot, slot n being line n. load keeps what it could read, then
 * makes the task-kind names unique, borrowing from English.lng in the same folder. LanguageFolder
 * keeps file names inside the folder, lists languages, picks the start language and builds a
 * LanguageTranslation, which maps each line of one language file to the line at the same position
 * in another. helpFileName picks the help page for a language file.
 */
#include "settings/Language.h"

#include "settings/LanguageSlots.h"
#include "util/DamagedFile.h"
#include "util/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nct {

namespace {
// Lines end with CR LF or a bare LF; a lone CR belongs to its line.
QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // the end of the last line is no line of its own
    return lines;
}

std::optional<QStringList> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // readAtMost gives nothing for a file over the limit, so a translation treats an oversized
    // file like an unreadable one.
    const std::optional<QByteArray> bytes = readAtMost(file, LanguageTexts::kMaxFileSize);
    if (!bytes)
        return std::nullopt;
    return splitLines(decodeTextFile(*bytes));
}
} // namespace

LanguageTexts::LanguageTexts()
{
    // Every slot exists from the start, empty, so later code can index any slot from 1 to kCount.
    m_texts.resize(slot::kCount);
}

LanguageTexts LanguageTexts::fromBytes(const QByteArray &bytes)
{
    LanguageTexts t;
    const QStringList lines = splitLines(decodeTextFile(bytes));
    // Line i fills slot i + 1; lines beyond kCount are ignored, and slots without a line stay
    // empty.
    for (int i = 0; i < slot::kCount && i < lines.size(); ++i)
        t.m_texts[i] = lines[i];
    return t;
}

bool LanguageTexts::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A file this big is no language file: it is refused whole, and the texts stay.
    const std::optional<QByteArray> contents = readAtMost(file, kMaxFileSize);
    if (!contents) {
        if (error)
            *error = QFileInfo(path).fileName() + QStringLiteral(" is damaged: larger than 1 MiB");
        return false;
    }
    const QByteArray &bytes = *contents;
    // The read may stop early on an error; ok tells a complete read from a partial one.
    const bool ok = file.error() == QFileDevice::NoError;
    if (!ok && error)
        *error = file.errorString();
    // What was read before an error stays; the rest keeps its old text.
    const LanguageTexts read = fromBytes(bytes);
    const qsizetype lines = splitLines(decodeTextFile(bytes)).size();
    // On success every slot is replaced, so slots past the file's last line become empty. After an
    // error, only slots that got a line are replaced; for example, an error after 40 lines keeps
    // the old texts of slots 41 and up.
    for (int i = 0; i < slot::kCount; ++i)
        if (ok || i < lines)
            m_texts[i] = read.m_texts[i];
    if (!ok)
        return false;

    // Task kinds are known by their names: each needs one of its own.
    const QFileInfo info(path);
    const QString english = info.dir().filePath(QStringLiteral("English.lng"));
    LanguageTexts fallback;
    // When the file loaded is English.lng itself, the fallback stays empty, so empty or repeated
    // task names are reported rather than filled; a failed fallback load is ignored.
    if (QFileInfo(english) != info)
        fallback.load(english);
    const QString problem = completeTaskKindNames(fallback);
    if (problem.isEmpty())
        return true;
    if (error)
        *error = info.fileName() + QStringLiteral(" is incomplete: ") + problem;
    return false;
}

QString LanguageTexts::completeTaskKindNames(const LanguageTexts &english)
{
    // Slot numbers start at 1, so slot s lives at index s - 1; nameOf returns a reference, so a
    // replacement changes the texts in place.
    auto nameOf = [this](int s) -> QString & { return m_texts[s - 1]; };
    auto isUsed = [&](const QString &name, int except) {
        for (int s = slot::FirstTaskKind; s <= slot::LastTaskKind; ++s)
            if (s != except && nameOf(s).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    auto isTakenBefore = [&](const QString &name, int s) {
        for (int earlier = slot::FirstTaskKind; earlier < s; ++earlier)
            if (nameOf(earlier).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList replaced, unresolved;
    // A name is kept when it is set and no earlier task slot has it, ignoring case, so the first
    // of a repeated pair keeps its name. Otherwise English's text for that slot is taken, unless
    // it is empty or any other slot, as changed so far, already uses it. For example, with "Off"
    // then "off", the second slot gets English's name, or is reported unresolved when that name is
    // empty or taken.
    for (int s = slot::FirstTaskKind; s <= slot::LastTaskKind; ++s) {
        if (!nameOf(s).isEmpty() && !isTakenBefore(nameOf(s), s))
            continue;
        const QString candidate = english.text(s);
        if (!candidate.isEmpty() && !isUsed(candidate, s)) {
            nameOf(s) = candidate;
            replaced << QString::number(s);
        } else {
            unresolved << QString::number(s);
        }
    }
    // Borrowed slots and unresolved slots each add a part, joined by "; "; an empty result means
    // every task name was set and unique.
    QString problem;
    if (!replaced.isEmpty())
        problem = QStringLiteral("task names of slots ") + replaced.join(QStringLiteral(", "))
                  + QStringLiteral(" taken from English.lng");
    if (!unresolved.isEmpty())
        problem += (problem.isEmpty() ? QString() : QStringLiteral("; "))
                   + QStringLiteral("task names of slots ") + unresolved.join(QStringLiteral(", "))
                   + QStringLiteral(" empty or repeated");
    return problem;
}

QString LanguageTexts::text(int slotNumber) const
{
    // Slot 0, negative numbers and numbers above kCount give an empty text rather than an error.
    if (slotNumber < 1 || slotNumber > slot::kCount)
        return {};
    return m_texts[slotNumber - 1];
}

LanguageFolder::LanguageFolder(QString folder) : m_folder(std::move(folder))
{
    // An empty folder gets no '/', so file paths then stay relative to the working folder.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

bool LanguageFolder::isPlainFileName(const QString &fileName)
{
    // Rejects names that could leave the folder or cut the path short: separators of either kind,
    // "." and "..", and NUL.
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..")
           && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'))
           && !fileName.contains(QChar(0));
}

QString LanguageFolder::filePath(const QString &fileName) const
{
    return m_folder + fileName;
}

bool LanguageFolder::contains(const QString &fileName) const
{
    return isPlainFileName(fileName) && QFileInfo(filePath(fileName)).isFile();
}

QStringList LanguageFolder::languages() const
{
    QStringList names;
    // Names are the base names without the last suffix, sorted ignoring case: "Deutsch.lng" gives
    // "Deutsch".
    const QFileInfoList files =
        QDir(m_folder).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : files)
        names << f.completeBaseName();
    return names;
}

std::optional<QString> LanguageFolder::startLanguage(const QString &setting) const
{
    // The stored file name wins when it is a plain name found in the folder; otherwise English.lng
    // is used, and nothing is returned when neither is there.
    if (!setting.isEmpty() && contains(setting))
        return setting;
    const QString english = QStringLiteral("English.lng");
    if (contains(english))
        return english;
    return std::nullopt;
}

QString LanguageFolder::TranslateTaskName(const QString &text, const QString &sourceFile,
                                          const QString &targetFile) const
{
    // Each call reads both files again.
    return translation(sourceFile, targetFile).translate(text);
}

LanguageTranslation LanguageFolder::translation(const QString &sourceFile, const QString &targetFile) const
{
    // A missing, unsafe or unreadable file gives an empty translation instead of a failure.
    if (!contains(sourceFile) || !contains(targetFile))
        return {};
    const auto source = readLines(filePath(sourceFile));
    const auto target = readLines(filePath(targetFile));
    if (!source || !target)
        return {};
    return LanguageTranslation(*source, *target);
}

LanguageTranslation::LanguageTranslation(const QStringList &sourceLines, const QStringList &targetLines)
    : m_target(targetLines)
{
    m_source.reserve(sourceLines.size());
    for (qsizetype i = 0; i < sourceLines.size(); ++i) {
        const QString key = sourceLines[i].toCaseFolded();
        // When a case-folded line occurs more than once, its first position wins: lines at
        // positions 3 and 7 that both read "Off" map to 3.
        if (!m_source.contains(key))
            m_source.insert(key, i);
    }
}

std::optional<QString> LanguageTranslation::lookup(const QString &text) const
{
    const auto found = m_source.constFind(text.toCaseFolded());
    if (found == m_source.cend())
        return std::nullopt;
    // There are three outcomes: nothing when the text is not a line of the source, an empty string
    // when it is but the target file is shorter, and otherwise the target line at that position.
    return *found < m_target.size() ? m_target[*found] : QString();
}

QString helpFileName(const QString &languageFolder, const QString &languageFile)
{
    // The help folder sits next to the language folder: "/opt/x/Language" gives "/opt/x/help".
    const QDir help(QDir::cleanPath(languageFolder + QStringLiteral("/../help")));
    const QString language = QFileInfo(languageFile).completeBaseName();
    // The base name is checked so a language file name cannot point outside the help folder;
    // "Deutsch.lng" looks for help_Deutsch.html and falls back to help.html when that file is
    // missing.
    if (LanguageFolder::isPlainFileName(language)) {
        const QString perLanguage = help.filePath(QStringLiteral("help_") + language + QStringLiteral(".html"));
        if (QFileInfo(perLanguage).isFile())
            return perLanguage;
    }
    return help.filePath(QStringLiteral("help.html"));
}

} // namespace nct
