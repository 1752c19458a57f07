/*
 * Checks the locale-independent date and time text and the numeric date-time values from
 * FixedFormat. Text is written as zero-padded MM/dd/yyyy and HH:mm:ss and is parsed back only in
 * that shape. Two-digit years are placed in a hundred-year window around a given today. A
 * date-time value counts whole days from 30 Dec 1899 in its integer part and holds the time of day
 * in the size of its fraction, valid from 1 Jan of year 1 through 31 Dec 9999. Each _data function
 * fills a table that the test of the same name runs once per row.
 */
#include "util/FixedFormat.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace nct;
using namespace Qt::StringLiterals;

// Stored dates must not follow the user's locale, so every test runs under German.
class TestFixedFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // German short dates put the day first with dots, so any leak of the default locale into the
    // fixed forms would show up as a mismatch.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void writesFixedText();
    void parsesDates_data();
    void parsesDates();
    void parsesTimes_data();
    void parsesTimes();
    void twoDigitYearWindow_data();
    void twoDigitYearWindow();
    void dateTimeValues_data();
    void dateTimeValues();
    void negativeValueKeepsPositiveTime();
    void invalidValues_data();
    void invalidValues();
};

void TestFixedFormat::writesFixedText()
{
    const QDateTime at(QDate(2024, 3, 7), QTime(14, 5, 9));
    // Single-digit month, day, minute and second all come out zero padded.
    QCOMPARE(fixedDateText(at.date()), u"03/07/2024"_s);
    QCOMPARE(fixedTimeText(at.time()), u"14:05:09"_s);
    QCOMPARE(fixedDateTimeText(at), u"03/07/2024 14:05:09"_s);
    QCOMPARE(fixedTimeText(QTime(0, 0)), u"00:00:00"_s);
    // Years below 1000 are padded to four digits, so 999 prints as 0999.
    QCOMPARE(fixedDateText(QDate(999, 12, 31)), u"12/31/0999"_s);
}

void TestFixedFormat::parsesDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // Only month/day/year with slashes is accepted, with one- or two-digit month and day and
    // blanks allowed around the text. Day-first, dotted, ISO, missing or empty parts, signs and
    // years over four digits give no date, and an impossible date like 29 Feb 2023 is refused
    // rather than rolled over.
    QTest::newRow("full") << u"03/07/2024"_s << QDate(2024, 3, 7);
    QTest::newRow("short month and day") << u"3/7/2024"_s << QDate(2024, 3, 7);
    QTest::newRow("blanks around") << u" 12/31/1999 "_s << QDate(1999, 12, 31);
    QTest::newRow("leap day") << u"02/29/2024"_s << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << u"02/29/2023"_s << QDate();
    QTest::newRow("day first") << u"31/12/1999"_s << QDate();
    QTest::newRow("German form") << u"07.03.2024"_s << QDate();
    QTest::newRow("ISO form") << u"2024-03-07"_s << QDate();
    QTest::newRow("two parts") << u"03/07"_s << QDate();
    QTest::newRow("empty part") << u"03//2024"_s << QDate();
    QTest::newRow("sign") << u"-3/07/2024"_s << QDate();
    QTest::newRow("five-digit year") << u"03/07/20240"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TestFixedFormat::parsesDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // The today argument only matters for two-digit years, which no row here uses;
    // isValidFixedDate must agree with parseFixedDate on every row.
    const auto parsed = parseFixedDate(text, QDate(2024, 6, 1));
    QCOMPARE(parsed.value_or(QDate()), date);
    QCOMPARE(isValidFixedDate(text), date.isValid());
}

void TestFixedFormat::parsesTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time");
    // Hours run 0–23 and minutes and seconds 0–59, colon separated, with seconds optional;
    // 24:00:00, an AM/PM suffix, a lone hour, four parts and the dotted form are all refused.
    QTest::newRow("full") << u"14:05:09"_s << QTime(14, 5, 9);
    QTest::newRow("no seconds") << u"7:30"_s << QTime(7, 30);
    QTest::newRow("last second") << u"23:59:59"_s << QTime(23, 59, 59);
    QTest::newRow("hour 24") << u"24:00:00"_s << QTime();
    QTest::newRow("minute 60") << u"10:60"_s << QTime();
    QTest::newRow("am/pm") << u"2:05 PM"_s << QTime();
    QTest::newRow("hour only") << u"14"_s << QTime();
    QTest::newRow("four parts") << u"1:2:3:4"_s << QTime();
    QTest::newRow("German separator") << u"14.05"_s << QTime();
}

void TestFixedFormat::parsesTimes()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    QCOMPARE(parseFixedTime(text).value_or(QTime()), time);
}

void TestFixedFormat::twoDigitYearWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("year");
    // The rows trace a window from today's year minus 50 to today's year plus 49: in 2025, 75 maps
    // to 1975 and 74 to 2074; in 2000, 49 maps to 2049 and 50 to 1950. Only one or two digits are
    // windowed, so '075' stays year 75.
    QTest::newRow("window start") << u"1/1/75"_s << QDate(2025, 6, 1) << 1975;
    QTest::newRow("before window start") << u"1/1/74"_s << QDate(2025, 6, 1) << 2074;
    QTest::newRow("recent past") << u"1/1/99"_s << QDate(2025, 6, 1) << 1999;
    QTest::newRow("near future") << u"1/1/30"_s << QDate(2025, 6, 1) << 2030;
    QTest::newRow("one digit") << u"1/1/5"_s << QDate(2025, 6, 1) << 2005;
    QTest::newRow("turn of century, 49") << u"1/1/49"_s << QDate(2000, 1, 1) << 2049;
    QTest::newRow("turn of century, 50") << u"1/1/50"_s << QDate(2000, 1, 1) << 1950;
    QTest::newRow("three digits are literal") << u"1/1/075"_s << QDate(2025, 6, 1) << 75;
}

void TestFixedFormat::twoDigitYearWindow()
{
    QFETCH(QString, text);
    QFETCH(QDate, today);
    QFETCH(int, year);
    const auto date = parseFixedDate(text, today);
    // QVERIFY ends the row before the empty optional would be dereferenced.
    QVERIFY(date);
    QCOMPARE(date->year(), year);
}

void TestFixedFormat::dateTimeValues_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<double>("value");
    // Value = days since 30 Dec 1899 plus the time as a share of 24 hours, e.g. 1 Jan 1900 06:00
    // is 2 days + 6/24 = 2.25. Before the epoch the sign covers the whole value while the fraction
    // still means time after midnight: 29 Dec 1899 06:00 is day −1 with 0.25, written −1.25.
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("epoch noon") << QDateTime(QDate(1899, 12, 30), QTime(12, 0)) << 0.5;
    QTest::newRow("1 Jan 1900 06:00") << QDateTime(QDate(1900, 1, 1), QTime(6, 0)) << 2.25;
    QTest::newRow("day before epoch, 06:00") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("1 Jan 1800, 18:00") << QDateTime(QDate(1800, 1, 1), QTime(18, 0)) << -36522.75;
    QTest::newRow("2024 evening") << QDateTime(QDate(2024, 3, 7), QTime(21, 0)) << 45358.875;
    // The year 1 and year 9999 rows mark the ends of the valid range, which invalidValues_data
    // steps one day past.
    QTest::newRow("first day") << QDateTime(QDate(1, 1, 1), QTime(0, 0)) << -693593.0;
    QTest::newRow("first day, evening") << QDateTime(QDate(1, 1, 1), QTime(18, 0)) << -693593.75;
    QTest::newRow("last day") << QDateTime(QDate(9999, 12, 31), QTime(0, 0)) << 2958465.0;
}

void TestFixedFormat::dateTimeValues()
{
    QFETCH(QDateTime, at);
    QFETCH(double, value);
    QCOMPARE(toDateTimeValue(at), value);
    // The date alone maps to the value truncated toward zero, e.g. trunc(−1.25) = −1, matching the
    // day part of negative values.
    QCOMPARE(toDateValue(at.date()), std::trunc(value));
    QVERIFY(isValidDateTimeValue(value));
    QCOMPARE(fromDateTimeValue(value), at);
    QCOMPARE(dateOfValue(value), at.date());
    QCOMPARE(timeOfValue(value), at.time());

    // Seconds survive the round trip at any time of day.
    const QDateTime withSeconds = at.addSecs(3 * 3600 + 25 * 60 + 47);
    // Adding 3 h 25 min 47 s (12347 s) gives fractions of a day with no exact binary form;
    // converting there and back must still land on the same second.
    QCOMPARE(fromDateTimeValue(toDateTimeValue(withSeconds)), withSeconds);
}

// -0.25 and 0.25 are the same instant: the whole part counts days, the fraction is the time.
void TestFixedFormat::negativeValueKeepsPositiveTime()
{
    // −0.25 truncates to day 0, the epoch itself, and 0.25 of a day is 06:00.
    const QDateTime expected(QDate(1899, 12, 30), QTime(6, 0));
    QCOMPARE(fromDateTimeValue(-0.25), expected);
    QCOMPARE(fromDateTimeValue(0.25), expected);
    // −2.75 splits into day −2 (28 Dec 1899) and fraction 0.75, which is 18:00.
    QCOMPARE(timeOfValue(-2.75), QTime(18, 0));
    QCOMPARE(dateOfValue(-2.75), QDate(1899, 12, 28));
}

void TestFixedFormat::invalidValues_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    // These lie one day outside each end of the range tested in dateTimeValues_data.
    QTest::newRow("before year 1") << -693594.0;
    QTest::newRow("after year 9999") << 2958466.0;
    QTest::newRow("huge") << 1e300;
}

void TestFixedFormat::invalidValues()
{
    QFETCH(double, value);
    QVERIFY(!isValidDateTimeValue(value));
    // Every conversion, not only the validity check, must return an invalid result for these
    // inputs.
    QVERIFY(!fromDateTimeValue(value).isValid());
    QVERIFY(!dateOfValue(value).isValid());
    QVERIFY(!timeOfValue(value).isValid());
}

QTEST_GUILESS_MAIN(TestFixedFormat)
#include "tst_fixedformat.moc"
