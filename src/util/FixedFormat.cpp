/*
 * Turns dates and times into the fixed "MM/dd/yyyy" and "hh:mm:ss" texts and back, and converts
 * between QDateTime and doubles counted in days from kEpoch. Formatting writes digits straight
 * into a string of the final length; parsing splits into string views, takes fields of one to four
 * digits and leaves it to QDate and QTime to reject days or times that do not exist. Every
 * conversion from a double first passes isValidDateTimeValue.
 */
#include "util/FixedFormat.h"

#include <array>

#include <cmath>

namespace nct {

namespace {
// Day number 0 of the date-time values.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86'400'000;
// Day numbers of 1 January 0001 and of 1 January 10000 (the first day past the range).
constexpr double kMinValue = -693593.0;
constexpr double kMaxValue = 2958466.0;

// Splits a text at a separator into exactly `count` parts, without allocating.
template <int N>
bool splitInto(QStringView text, QChar separator, std::array<QStringView, N> &parts, int &count)
{
    count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        // Checked before storing, so a text with too many separators fails: "1/2/3/4" stores three
        // parts, then finds a fourth and returns false.
        if (count == N)
            return false;
        parts[count++] = text.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            return true;
        from = at + 1;
    }
}

// One to four ASCII digits, blanks around them allowed.
std::optional<int> toNumber(QStringView part, qsizetype *digits = nullptr)
{
    const QStringView t = part.trimmed();
    // At most four digits keep the value at or below 9999, so the int cannot overflow.
    if (t.isEmpty() || t.size() > 4)
        return std::nullopt;
    int value = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (digits)
        *digits = t.size();
    return value;
}

void putDigits(QChar *out, int value, int width)
{
    // Fills from the right and pads with zeros: 7 with width 2 gives "07".
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = QChar(u'0' + value % 10);
}
} // namespace

QString fixedDateText(QDate date)
{
    if (!date.isValid())
        return {};
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);   // one calendar conversion, not three
    // A year outside 1..9999 does not fit the four digits, so QDate's own formatting handles it.
    if (year < 1 || year > 9999)
        return date.toString(QStringLiteral("MM/dd/yyyy"));
    QString text(10, Qt::Uninitialized);
    QChar *out = text.data();
    putDigits(out, month, 2);
    out[2] = QLatin1Char('/');
    putDigits(out + 3, day, 2);
    out[5] = QLatin1Char('/');
    putDigits(out + 6, year, 4);
    return text;
}

QString fixedTimeText(QTime time)
{
    if (!time.isValid())
        return {};
    QString text(8, Qt::Uninitialized);
    QChar *out = text.data();
    putDigits(out, time.hour(), 2);
    out[2] = QLatin1Char(':');
    putDigits(out + 3, time.minute(), 2);
    out[5] = QLatin1Char(':');
    putDigits(out + 6, time.second(), 2);
    return text;
}

QString fixedDateTimeText(const QDateTime &at)
{
    return fixedDateText(at.date()) + QLatin1Char(' ') + fixedTimeText(at.time());
}

std::optional<QDate> parseFixedDate(const QString &text, QDate today)
{
    std::array<QStringView, 3> parts;
    int count = 0;
    if (!splitInto<3>(QStringView(text).trimmed(), QLatin1Char('/'), parts, count) || count != 3)
        return std::nullopt;
    qsizetype yearDigits = 0;
    const auto month = toNumber(parts[0]);
    const auto day = toNumber(parts[1]);
    auto year = toNumber(parts[2], &yearDigits);
    if (!month || !day || !year)
        return std::nullopt;
    // Two-digit years land in the hundred years from pivot on: in 2024 the pivot is 1974, so "80"
    // gives 1980 and "30" gives 1930, moved to 2030. A year written "005" has three digits and
    // stays year 5.
    if (yearDigits <= 2) {
        if (!today.isValid())
            today = QDate::currentDate();
        const int pivot = today.year() - 50;
        int y = *year + pivot / 100 * 100;
        if (y < pivot)
            y += 100;
        year = y;
    }
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> parseFixedTime(const QString &text)
{
    std::array<QStringView, 3> parts;
    int count = 0;
    // Fewer than two parts (a bare hour) or more than three are refused.
    if (!splitInto<3>(QStringView(text).trimmed(), QLatin1Char(':'), parts, count) || count < 2)
        return std::nullopt;
    const auto h = toNumber(parts[0]);
    const auto m = toNumber(parts[1]);
    // Seconds left out count as zero.
    const auto s = count == 3 ? toNumber(parts[2]) : std::optional<int>(0);
    if (!h || !m || !s)
        return std::nullopt;
    const QTime time(*h, *m, *s);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

bool isValidFixedDate(const QString &text)
{
    return parseFixedDate(text).has_value();
}

double toDateValue(QDate date)
{
    // Whole days between the epoch and the date: 1 January 1900 gives 2, 29 December 1899 gives
    // -1.
    return static_cast<double>(kEpoch.daysTo(date));
}

double toDateTimeValue(const QDateTime &at)
{
    const double days = toDateValue(at.date());
    const double fraction = static_cast<double>(at.time().msecsSinceStartOfDay()) / kMsPerDay;
    // For a negative day the fraction is subtracted, so 06:00 on 29 December 1899 gives -1.25;
    // truncating keeps -1 as the day and the absolute remainder 0.25 as the time.
    return days >= 0 ? days + fraction : days - fraction;
}

bool isValidDateTimeValue(double value)
{
    // A negative value's fraction is the time of its day, so the whole first day of
    // year 1 lies between kMinValue - 1 and kMinValue.
    return std::isfinite(value) && value > kMinValue - 1.0 && value < kMaxValue;
}

QDate dateOfValue(double value)
{
    if (!isValidDateTimeValue(value))
        return {};
    // Truncation toward zero matches toDateTimeValue: -1.25 gives day -1.
    return kEpoch.addDays(static_cast<qint64>(std::trunc(value)));
}

QTime timeOfValue(double value)
{
    if (!isValidDateTimeValue(value))
        return {};
    const double fraction = std::fabs(value - std::trunc(value));
    qint64 ms = std::llround(fraction * kMsPerDay);
    // Rounding a fraction just below 1 can reach a whole day, which QTime cannot hold; it is held
    // at 23:59:59.999.
    if (ms >= kMsPerDay)
        ms = kMsPerDay - 1;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime fromDateTimeValue(double value)
{
    if (!isValidDateTimeValue(value))
        return {};
    return QDateTime(dateOfValue(value), timeOfValue(value));
}

} // namespace nct
