/*
 * Converts between the Exec= values of autostart entries and lists of words, and turns a command
 * line into a resolved program. splitExec() first undoes the string escapes with unescapeString().
 * It then walks the text as a small state machine of words and double quotes, dropping field codes
 * as each word finishes. execValue() is its inverse: it quotes words that need it, then puts the
 * string escapes on top. execCommand() resolves the first word to an executable file, and
 * joinArguments() writes argument text with a different quoting rule.
 */
#include "managers/DesktopExec.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace nct {

namespace {

// The escapes of every string value of a desktop file, undone before the Exec= rules:
// "\s", "\n", "\t", "\r" and "\\". Other backslashes stay for the quoting rules.
QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value[i + 1].unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        // For any other character the backslash is kept and the next character is read on its own
        // pass, so a backslash before a quote survives for the quote rules.
        default: out += c; continue;
        }
        ++i;
    }
    return out;
}

bool isFieldCode(QChar c)
{
    return QStringLiteral("fFuUdDnNickvm").contains(c);
}

// "%%" becomes "%", field codes go; true when the word held nothing but field codes.
bool dropFieldCodes(QString &word)
{
    QString out;
    bool hadCode = false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        // A % at the end of the word, or before a letter that is no field code, stays a plain
        // character.
        if (word[i] == QLatin1Char('%') && i + 1 < word.size()) {
            const QChar next = word[i + 1];
            if (next == QLatin1Char('%')) {
                out += next;
                ++i;
                continue;
            }
            if (isFieldCode(next)) {
                hadCode = true;
                ++i;
                continue;
            }
        }
        out += word[i];
    }
    word = out;
    // Only a word made of nothing but codes reports true: "%U" becomes empty and true, "--file=%f"
    // becomes "--file=" and false, and "%%" becomes "%" and false.
    return hadCode && out.isEmpty();
}

bool needsQuotes(const QString &word)
{
    // An empty word must be written as two quotes, or it would vanish when read back.
    if (word.isEmpty())
        return true;
    for (QChar c : word)
        if (c.isSpace() || QStringLiteral("\"'\\><~|&;$*?#()`").contains(c))
            return true;
    return false;
}

} // namespace

std::optional<QStringList> splitExec(const QString &value)
{
    const QString text = unescapeString(value);
    QStringList words;
    QString word;
    bool inWord = false, quoted = false, wasQuoted = false;
    const auto finish = [&] {
        // A word made only of field codes is dropped unless it was quoted: a quoted %f leaves an
        // empty word, while a bare %f disappears. When inWord is false, for example between runs
        // of blanks, nothing is added.
        if (inWord && !(dropFieldCodes(word) && !wasQuoted))
            words << word;
        word.clear();
        inWord = wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                // Inside quotes a final backslash cannot be completed, so the whole value is
                // rejected.
                if (i + 1 == text.size())
                    return std::nullopt;
                const QChar next = text[i + 1];
                // Only these four characters can be escaped inside quotes; before any other
                // character the backslash stays literal.
                if (QStringLiteral("\"`$\\").contains(next)) {
                    word += next;
                    ++i;
                } else {
                    word += c;
                }
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote also opens a word, so two quotes alone give an empty word. Quoted and plain
            // parts join, so a"b c" reads as the single word ab c.
            quoted = wasQuoted = inWord = true;
        } else if (c.isSpace()) {
            finish();
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    finish();
    return words;
}

QString execValue(const QStringList &words)
{
    QStringList out;
    for (QString word : words) {
        // Percent signs are doubled first so that no word is read back as a field code.
        word.replace(QLatin1Char('%'), QLatin1String("%%"));
        if (needsQuotes(word)) {
            QString quoted;
            for (QChar c : std::as_const(word)) {
                if (QStringLiteral("\"`$\\").contains(c))
                    quoted += QLatin1Char('\\');
                quoted += c;
            }
            word = QLatin1Char('"') + quoted + QLatin1Char('"');
        }
        // The string escapes come on top: a backslash is written twice, a line break as "\n".
        word.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        word.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        word.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        word.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        out << word;
    }
    return out.join(QLatin1Char(' '));
}

std::optional<ExecCommand> execCommand(const QString &commandLine)
{
    const auto words = splitExec(commandLine);
    if (!words || words->isEmpty())
        return std::nullopt;
    const QString &first = words->first();
    QString program;
    // A relative path that contains a slash, such as bin/tool, is neither checked nor searched, so
    // it gives no command.
    if (first.startsWith(QLatin1Char('/'))) {
        const QFileInfo info(first);
        if (info.isFile() && info.isExecutable())
            program = first;
    } else if (!first.contains(QLatin1Char('/'))) {
        // A bare name is looked up on PATH; the result is empty when nothing is found.
        program = QStandardPaths::findExecutable(first);
    }
    if (program.isEmpty())
        return std::nullopt;
    return ExecCommand{program, words->mid(1)};
}

QString joinArguments(const QStringList &words)
{
    QStringList out;
    for (const QString &word : words) {
        // A word with no blank and no quote is written as it is. An empty word is quoted so that
        // it survives.
        if (!word.isEmpty() && !word.contains(QLatin1Char('"'))
            && std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isSpace(); })) {
            out << word;
            continue;
        }
        QString quoted = word;
        // Inside quotes each double quote is written three times: a"b becomes "a"""b".
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\"\""));
        out << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return out.join(QLatin1Char(' '));
}

} // namespace nct
