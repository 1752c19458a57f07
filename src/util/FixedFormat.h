#pragma once
// The fixed date and time format of everything stored, sent and logged: "MM/dd/yyyy"
// and "hh:nn:ss", whatever the user's locale; and the date-time doubles of records
// and files (days since 30 December 1899, the fraction being the time of day).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace nct {

QString fixedDateText(QDate date);          // "MM/dd/yyyy"
QString fixedTimeText(QTime time);          // "hh:mm:ss", 24-hour clock
QString fixedDateTimeText(const QDateTime &at); // "MM/dd/yyyy hh:mm:ss"

// Reads a date written month/day/year with "/"; one- or two-digit month and day are
// accepted, and a two-digit year falls in the 50-year window around `today`'s year
// (the current date when none is given).
std::optional<QDate> parseFixedDate(const QString &text, QDate today = QDate());
// Reads "h:m" or "h:m:s" on a 24-hour clock.
std::optional<QTime> parseFixedTime(const QString &text);
bool isValidFixedDate(const QString &text);

// Date-time values: whole part = days since 30 December 1899, fraction = time of day.
// A negative value keeps its fraction as a positive time of day, as the format does.
double toDateTimeValue(const QDateTime &at);
double toDateValue(QDate date);
QDateTime fromDateTimeValue(double value);
QDate dateOfValue(double value);
QTime timeOfValue(double value);
// False for NaN, infinities and values outside the years 1..9999.
bool isValidDateTimeValue(double value);

} // namespace nct
