/*
 * Turns nctcmd's single command-line string into a ParsedCommandLine, builds the task or idle
 * request it describes, and drives one whole run against a TNCTController. parseCommandLine cuts
 * off the program name, splits the rest with splitWords and hands the words to parseWords, which
 * records the first error code in `result`. runCommandLine then applies the password, idle and
 * parameter checks and the parse result, starts the main program if needed, and turns the
 * controller's numeric answer into at most one printed line through the message tables.
 */
#include "cmd/CommandLine.h"

#include "cmd/NCTController.h"
#include "util/FixedFormat.h"

#include <QHash>

#include <cmath>

namespace nct {

namespace {

// Names, parameters and targets are cut to this many characters before they go into a request.
constexpr int kMaxText = 255;
// The week-day mask of a daily request: every day of the week.
constexpr qint32 kEveryDay = 127;

// Thrown only by countAfter and caught in parseCommandLine, where it becomes result 0.
class UnexpectedError {};

// Case-insensitive, and only the first match counts: "--TASK a --task b" takes "a".
qsizetype indexOfOption(const QStringList &words, const QString &option)
{
    const QString wanted = option.toUpper();
    for (qsizetype i = 0; i < words.size(); ++i)
        if (words[i].toUpper() == wanted)
            return i;
    return -1;
}

// Only a word alone asks for help, so "--param -h" stays a parameter.
bool isHelpWord(const QString &word)
{
    return word.compare(QLatin1String("--help"), Qt::CaseInsensitive) == 0
           || word.compare(QLatin1String("-h"), Qt::CaseInsensitive) == 0;
}

bool isOptionWord(const QString &word)
{
    return word.startsWith(QLatin1String("--"));
}

// The words after the option up to the next option word, joined by single spaces.
QString optionValue(const QStringList &words, qsizetype at)
{
    QStringList value;
    // Starts one past the option itself, so an option that is last, or is followed at once by
    // another option, gives an empty text.
    for (qsizetype i = at + 1; i < words.size() && !isOptionWord(words[i]); ++i)
        value << words[i];
    return value.join(QLatin1Char(' '));
}

// "date", "date time" or "time" alone; a time alone has date 0. The value is the
// date-time number: whole days plus the time of day as a fraction.
std::optional<double> parseDateTime(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;
    double day = 0.0;
    QString timeText;
    // The first part is tried as a date. When it is not one, it is accepted as a time only if it
    // stands alone, so two parts must be a date and then a time.
    if (const auto date = parseFixedDate(parts[0])) {
        day = toDateValue(*date);
        if (parts.size() == 2)
            timeText = parts[1];
    } else if (parts.size() == 1) {
        timeText = parts[0];
    } else {
        return std::nullopt;
    }
    double fraction = 0.0;
    if (!timeText.isEmpty()) {
        const auto time = parseFixedTime(timeText);
        if (!time)
            return std::nullopt;
        // For example, 22:30 is 81,000,000 ms, and 81,000,000 / 86,400,000 = 0.9375, so "22:30"
        // alone returns 0.9375.
        fraction = time->msecsSinceStartOfDay() / 86400000.0;
    }
    return day + fraction;
}

// The word after `at` as a count: nullopt when missing or not all digits.
std::optional<qint32> countAfter(const QStringList &words, qsizetype at)
{
    // Only plain digits pass, so a sign or an empty word is a bad value (-2), not an unexpected
    // error.
    if (at + 1 >= words.size())
        return std::nullopt;
    const QString &word = words[at + 1];
    if (word.isEmpty())
        return std::nullopt;
    for (QChar c : word)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint32 value = word.toInt(&ok);
    // All digits can still overflow qint32, as "99999999999" does. toInt then fails, and the throw
    // makes the whole parse result 0 instead of -2.
    if (!ok)
        throw UnexpectedError{};
    return value;
}

void parseWords(const QStringList &words, ParsedCommandLine &p)
{
    // The task is read first: a missing or blank --task stops parsing with -1 before any other
    // option is read.
    const qsizetype taskAt = indexOfOption(words, QStringLiteral("--task"));
    if (taskAt >= 0)
        p.task = optionValue(words, taskAt).trimmed();
    if (p.task.isEmpty()) {
        p.result = -1;
        return;
    }

    const qsizetype paramAt = indexOfOption(words, QStringLiteral("--param"));
    if (paramAt >= 0)
        p.parameter = optionValue(words, paramAt).trimmed();

    const qsizetype last = words.size() - 1;
    QString dateTimeText;
    const qsizetype atAt = indexOfOption(words, QStringLiteral("--at"));
    if (atAt >= 0) {
        // An --at that is the last word has no value at all and is rejected at once.
        if (atAt == last) {
            p.result = -2;
            return;
        }
        dateTimeText = optionValue(words, atAt).trimmed();
        const auto value = parseDateTime(dateTimeText);
        if (!value) {
            p.result = -2;
            return;
        }
        // With a date, floor splits the number into whole days and the time fraction. A time alone
        // gives date 0, the same date that --daily sets.
        p.date = std::floor(*value);
        p.time = *value - p.date;
        ++p.timeOptions;
    }

    const qsizetype dailyAt = indexOfOption(words, QStringLiteral("--daily"));
    if (dailyAt >= 0) {
        if (dailyAt == last) {
            p.result = -2;
            return;
        }
        // Both options gather into one text.
        dateTimeText = QString(dateTimeText + QLatin1Char(' ') + optionValue(words, dailyAt)).trimmed();
        const auto value = parseDateTime(dateTimeText);
        if (!value) {
            p.result = -2;
            return;
        }
        p.date = 0.0;
        p.time = *value - std::floor(*value);
        ++p.timeOptions;
    }

    const qsizetype inAt = indexOfOption(words, QStringLiteral("--in"));
    if (inAt >= 0) {
        const auto seconds = countAfter(words, inAt);
        if (!seconds) {
            p.result = -2;
            return;
        }
        // --in and --idle share `interval`; only the idle flag tells seconds from minutes.
        p.interval = *seconds;
        ++p.timeOptions;
    }

    const qsizetype idleAt = indexOfOption(words, QStringLiteral("--idle"));
    if (idleAt >= 0) {
        const auto minutes = countAfter(words, idleAt);
        if (!minutes) {
            p.result = -2;
            return;
        }
        p.interval = *minutes;
        p.idle = true;
        ++p.timeOptions;
    }

    const qsizetype targetAt = indexOfOption(words, QStringLiteral("--target"));
    // The target is a single word, unlike the other text options, and --target is ignored when it
    // is the last word.
    if (targetAt >= 0 && targetAt < last)
        p.target = words[targetAt + 1];

    const qsizetype passwordAt = indexOfOption(words, QStringLiteral("--password"));
    if (passwordAt >= 0)
        p.password = optionValue(words, passwordAt);

    // This check comes last, so a bad value in any time option reports -2 ahead of the -3 for
    // giving several.
    if (p.timeOptions > 1)
        p.result = -3;
}

} // namespace

QString rawCommandLine(const QStringList &arguments)
{
    QStringList parts = arguments;
    // Without arguments the name "nctcmd" is used, so parseCommandLine finds no space and reports
    // usage.
    if (parts.isEmpty())
        parts << QStringLiteral("nctcmd");
    parts[0].remove(QLatin1Char(' '));
    return parts.join(QLatin1Char(' '));
}

QStringList splitWords(const QString &argumentText)
{
    QStringList words;
    // The appended space means every word, the last one included, is followed by a space, so
    // indexOf always finds one. "a  b" gives "a", skips the second space and gives "b"; an empty
    // text gives one empty word.
    QString rest = argumentText + QLatin1Char(' ');
    while (!rest.isEmpty()) {
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        words << rest.left(space).trimmed();
        qsizetype next = space + 1;
        while (next < rest.size() && rest[next] == QLatin1Char(' '))
            ++next;
        rest = rest.mid(next);
    }
    return words;
}

ParsedCommandLine parseCommandLine(const QString &rawCommandLine)
{
    ParsedCommandLine parsed;
    const QString line = rawCommandLine.trimmed();
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space < 0) {
        parsed.usage = true;
        return parsed;
    }
    try {
        const QStringList words = splitWords(line.mid(space + 1));
        // Help is recognised only as the sole word; anywhere else "--help" is read like any other
        // word.
        if (words.size() == 1 && isHelpWord(words[0])) {
            parsed.help = true;
            return parsed;
        }
        parseWords(words, parsed);
    } catch (const UnexpectedError &) {
        parsed.result = 0;
    }
    return parsed;
}

TTaskRequest buildTaskRequest(const ParsedCommandLine &parsed)
{
    TTaskRequest request = TNCTController::initTaskRequest();
    request.name = parsed.task.left(kMaxText);
    request.parameter = parsed.parameter.left(kMaxText);
    // Date -1 (no --at or --daily) gives kind 2, date 0 (a time of day alone) gives kind 5 with
    // every week day, and a real date gives kind 0. The exact comparisons work because -1 and 0
    // are assigned directly or come from floor.
    if (parsed.date == -1.0)
        request.kind = 2;
    else if (parsed.date == 0.0)
        request.kind = 5;
    else
        request.kind = 0;
    if (request.kind == 5)
        request.weekDay = kEveryDay;
    request.time = parsed.time;
    request.date = parsed.date;
    request.hours = 0;
    request.minutes = 0;
    // With no interval, or --in 0, one second is sent.
    request.seconds = parsed.interval > 0 ? parsed.interval : 1;
    request.target = parsed.target.left(kMaxText);
    request.active = true;
    return request;
}

TIdleTaskRequest buildIdleRequest(const ParsedCommandLine &parsed)
{
    TIdleTaskRequest request = TNCTController::initIdleRequest();
    request.name = parsed.task.left(kMaxText);
    request.parameter = parsed.parameter.left(kMaxText);
    request.period = parsed.interval;
    request.active = true;
    return request;
}

QStringList usageLines()
{
    return {QStringLiteral("Usage:"),
            QStringLiteral("  --task <task_name> [--param <param_name>] [--at <date_time>] "
                           "[--in <interval_seconds>] [--daily <time>] [--idle <interval_minutes>] "
                           "[--target <target_comp>] [--password <password>]")};
}

QStringList helpLines()
{
    return usageLines()
           + QStringList{
               QString(),
               QStringLiteral("Sets one task in the running Nocturo. When none runs, nctcmd starts \"nocturo\""),
               QStringLiteral("first: from the \"Path\" folder of the machine-wide settings, else from the folder"),
               QStringLiteral("of nctcmd, else from PATH; never from the current folder."),
               QStringLiteral("Warning: the program started this way runs without --simulate, so its tasks"),
               QStringLiteral("really act on this computer (turn it off, restart it, ...). Set NOCTURO_SIMULATE=1"),
               QStringLiteral("to start a simulated one."),
               QStringLiteral("Errors print one line \"Error - ...\"; the exit code is 0 except when the"),
               QStringLiteral("program's socket cannot be trusted (then nothing is sent)."),
           };
}

QString parseErrorMessage(int result)
{
    switch (result) {
    case 0: return QStringLiteral("Error - Unkown error.");
    case -1: return QStringLiteral("Error - Task not found.");
    case -2: return QStringLiteral("Error - Invalid date, time or interval.");
    case -3: return QStringLiteral("Error - Cannot use --at/--in/--daily/--idle in the same time.");
    default: return {};
    }
}

QString taskResultMessage(int result)
{
    static const QHash<int, QString> messages = {
        {0, QStringLiteral("Error - Unkown error.")},
        {-1, QStringLiteral("Error - Nocturo is not running.")},
        {-2, QStringLiteral("Error - Invalid time setting parameter.")},
        {-3, QStringLiteral("Error - Invalid task.")},
        {-4, QStringLiteral("Error - Parameter is missing.")},
        {-5, QStringLiteral("Error - Feature is not available.")},
        {-6, QStringLiteral("Error - Feature available only on NT operating systems.")},
        {-7, QStringLiteral("Error - Invalid download directory.")},
        {-8, QStringLiteral("Error - Wrong password.")},
        {-9, QStringLiteral("Error - Set in the past.")},
        {-10, QStringLiteral("Error - No rights on remote computer.")},
        {-12, QStringLiteral("Error - The current windows account has no administrator rights.")},
    };
    // Any answer not listed, success 1 included, gives an empty text and so prints nothing.
    return messages.value(result);
}

QString idleResultMessage(int result)
{
    switch (result) {
    // These four answers print nothing for an idle request; every other answer uses the task
    // messages.
    case -2: case -5: case -9: case -10:
        return {};
    default:
        return taskResultMessage(result);
    }
}

QStringList runCommandLine(const QString &rawCommandLine, TNCTController &controller)
{
    const ParsedCommandLine parsed = parseCommandLine(rawCommandLine);
    if (parsed.usage)
        return usageLines();
    if (parsed.help)
        return helpLines();
    auto line = [](const QString &message) {
        return message.isEmpty() ? QStringList() : QStringList{message};
    };

    // The unlock is sent before any other check, the parse result included. A controller that
    // finds no program returns -1, which also prints this line.
    if (!parsed.password.isEmpty() && controller.sendUnlock(parsed.password) != 1)
        return line(QStringLiteral("Error - Wrong password."));
    // The idle name and the local target are checked ahead of the parse result, so these errors
    // are reported instead of a bad interval.
    if (parsed.idle) {
        if (!TNCTController::isKnownTaskName(parsed.task))
            return line(QStringLiteral("Error - Invalid idle task."));
        if (!parsed.target.trimmed().isEmpty())
            return line(QStringLiteral("Error - Idle task can be scheduled only for the local computer."));
    }
    // The missing-parameter check also comes before the parse result, so it is reported instead of
    // a date or interval error.
    if (TNCTController::taskNeedsParameter(parsed.task) && parsed.parameter.trimmed().isEmpty())
        return line(QStringLiteral("Error - Parameter is missing."));
    if (parsed.result != 1)
        return line(parseErrorMessage(parsed.result));
    // The program is started only after every local check has passed; both -1 and 0 from
    // startMainProgram print not found.
    if (!controller.isMainProgramRunning() && controller.startMainProgram() != 1)
        return line(QStringLiteral("Error - Nocturo not found."));

    if (parsed.idle)
        return line(idleResultMessage(controller.sendIdleRequest(buildIdleRequest(parsed))));
    return line(taskResultMessage(controller.sendTaskRequest(buildTaskRequest(parsed))));
}

} // namespace nct
