#include "util/FixedFormat.h"

#include <QStringList>

#include <cmath>

namespace nct {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86'400'000;
// Day numbers of 1 January 0001 and of 1 January 10000 (the first day past the range).
constexpr double kMinValue = -693593.0;
constexpr double kMaxValue = 2958466.0;

std::optional<int> toNumber(const QString &part)
{
    const QString t = part.trimmed();
    if (t.isEmpty() || t.size() > 4)
        return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    return t.toInt();
}
} // namespace

QString fixedDateText(QDate date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

QString fixedTimeText(QTime time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString fixedDateTimeText(const QDateTime &at)
{
    return fixedDateText(at.date()) + QLatin1Char(' ') + fixedTimeText(at.time());
}

std::optional<QDate> parseFixedDate(const QString &text, QDate today)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto month = toNumber(parts[0]);
    const auto day = toNumber(parts[1]);
    auto year = toNumber(parts[2]);
    if (!month || !day || !year)
        return std::nullopt;
    if (parts[2].trimmed().size() <= 2) {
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
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    const auto h = toNumber(parts[0]);
    const auto m = toNumber(parts[1]);
    const auto s = parts.size() == 3 ? toNumber(parts[2]) : std::optional<int>(0);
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
    return static_cast<double>(kEpoch.daysTo(date));
}

double toDateTimeValue(const QDateTime &at)
{
    const double days = toDateValue(at.date());
    const double fraction = static_cast<double>(at.time().msecsSinceStartOfDay()) / kMsPerDay;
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
    return kEpoch.addDays(static_cast<qint64>(std::trunc(value)));
}

QTime timeOfValue(double value)
{
    if (!isValidDateTimeValue(value))
        return {};
    const double fraction = std::fabs(value - std::trunc(value));
    qint64 ms = std::llround(fraction * kMsPerDay);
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
