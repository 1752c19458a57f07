// "Nocturo.cfg" through a running engine: the bytes a task becomes, every time setting
// read back after a restart, records written by older versions or by hand, damaged
// files, 29 February in a year without it, and a save that cannot be written.

#include "EngineFixture.h"
#include "core/MessagePane.h"
#include "core/TaskExport.h"
#include "core/TaskListFile.h"
#include "core/TaskRecord.h"
#include "core/TaskRequest.h"
#include "core/TaskSetter.h"
#include "core/TaskTimer.h"
#include "util/FixedFormat.h"
#include "util/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <limits>
#include <vector>
#include <sys/resource.h>

using namespace nct;
using namespace Qt::StringLiterals;

// Runs a test engine fixture end to end to check how the task list is kept in Nocturo.cfg. The
// file is a run of fixed 368-byte records, and the tests cover what each time setting becomes in
// the list and on disk, how foreign, damaged or oversized files are read, and how saves are
// gathered, written on a writer thread and reported when they fail. Helpers build requests the way
// the console controller does and hand them to the engine's setter, which saves. Tests then read
// the file back with unpackTaskRecords, or restart the fixture with start() and compare the list's
// columns before and after. The metatype declaration lets TTaskRequest serve as a QTest data
// column.
Q_DECLARE_METATYPE(nct::TTaskRequest)

namespace {

// Every request is made fresh at this moment, and expected texts for the "in" and "now" settings
// count from it: "in" 1:30 gives 09:30 on 12/12/2026.
const QDateTime kSetAt(QDate(2026, 12, 12), QTime(8, 0));   // the fixture's clock: a Saturday

double timeValue(int h, int m, int s = 0)
{
    // Times are stored as a fraction of a day: 9:00 is 32,400,000 of 86,400,000 ms, so 0.375.
    return QTime(h, m, s).msecsSinceStartOfDay() / 86'400'000.0;
}

// A request as the console controller fills it, for the time setting `kind`.
TTaskRequest request(const QString &name, int kind, const QString &parameter = {})
{
    // Starts from TTaskRequest::fresh at kSetAt and overwrites only name, kind and parameter, so
    // any other field a time setting needs must be set by the test.
    TTaskRequest r = TTaskRequest::fresh(kSetAt);
    r.name = name;
    r.kind = kind;
    r.parameter = parameter;
    return r;
}

// The date field gets the day alone, while the time field gets the whole date and time as one
// value, not just the time of day.
TTaskRequest at(TTaskRequest r, QDate date, QTime time)
{
    r.date = toDateValue(date);
    r.time = toDateTimeValue(QDateTime(date, time));
    return r;
}

// Same as at() on kSetAt's date, 12 December 2026, with only the time chosen.
TTaskRequest withTime(TTaskRequest r, QTime time) { return at(std::move(r), kSetAt.date(), time); }

// Fields in the order TaskRecord holds them: name, parameter, day code, time, mask, active. Mask
// defaults to 0 and active to true, which is what most rows below rely on.
TaskRecord record(const QString &name, const QString &parameter, double dayCode, double time, qint32 mask = 0,
                  bool active = true)
{
    return {name, parameter, dayCode, time, mask, active};
}

// The columns of every entry in list order: "name|parameter|date|time|tag|active".
QStringList entries(const TaskList &list)
{
    // The tag is printed as a number and active as on/off, so a whole list compares as one
    // QStringList in a single QCOMPARE.
    QStringList out;
    for (const Task &t : list.tasks())
        out << QStringList{t.name, t.parameter, t.dateText, t.timeText, QString::number(t.tag),
                           t.active ? u"on"_s : u"off"_s}
                   .join(u'|');
    return out;
}

QString cfg(const test::EngineFixture &f) { return f.configFile(u"Nocturo.cfg"_s); }

QList<TaskRecord> storedRecords(const test::EngineFixture &f)
{
    // Reads the file as it is on disk now, not the engine's list. A damaged read only warns and
    // still returns read.records, so the comparison that follows shows what was lost.
    const TaskRecordsRead read = unpackTaskRecords(test::readAll(cfg(f)));
    if (read.damaged)
        qWarning("Nocturo.cfg unexpectedly damaged: %s", qPrintable(read.problem));
    return read.records;
}

int set(test::EngineFixture &f, const TTaskRequest &r)
{
    // Returns the setter's result; the tests take any value above 0 as the task having been set.
    return f.engine->setter().SetTaskFromRequest(r);
}

// Writes into the user's store that German is the language of the next start.
void chooseGerman(test::EngineFixture &f) { f.setSetting(u"Language"_s, u"German.lng"_s); }


} // namespace

class TestTaskListFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks the layout by byte offset within each 368-byte record. The name is a length-prefixed
    // Latin-1 string at 0 and the parameter one at 81. The day code is a little-endian double at
    // 344, the time a double at 352, the mask a 32-bit int at 360, and active a byte at 364.
    void recordBytesFieldByField()
    {
        test::EngineFixture f;
        f.start();
        QVERIFY(set(f, at(request(u"Message"_s, 0, u"Backup done"_s), QDate(2026, 12, 20), QTime(10, 30))) > 0);
        TTaskRequest off = at(request(u"Beep"_s, 0), QDate(2026, 12, 24), QTime(18, 0, 15));
        off.active = false;
        QVERIFY(set(f, off) > 0);

        const QByteArray bytes = test::readAll(cfg(f));
        // Two tasks give two records with no header before them: 736 bytes.
        QCOMPARE(bytes.size(), 2 * 368);
        const std::vector<char> raw(bytes.cbegin(), bytes.cend());
        // field(i, o) points at byte o of record i; field(1, 344) is byte 368 + 344 = 712 of the
        // file.
        const auto field = [&](int index, int offset) { return raw.data() + index * 368 + offset; };
        const auto text = [&](int index, int offset) {
            // The first byte is the length and the characters follow; the quint8 cast reads
            // lengths up to 255 instead of a negative char.
            return QString::fromLatin1(field(index, offset) + 1, quint8(*field(index, offset)));
        };
        const auto timeOfDay = [&](int index) {
            // Only the time of day is compared, since at() stored a full date and time in the
            // request.
            return timeOfValue(qFromLittleEndian<double>(field(index, 352)));
        };

        // In list order: the Message on the 20th, then the inactive Beep on the 24th.
        QCOMPARE(text(0, 0), u"Message"_s);
        QCOMPARE(text(0, 81), u"Backup done"_s);
        QCOMPARE(qFromLittleEndian<double>(field(0, 344)), toDateValue(QDate(2026, 12, 20)));
        QCOMPARE(timeOfDay(0), QTime(10, 30));
        QCOMPARE(qFromLittleEndian<qint32>(field(0, 360)), 0);
        // One byte: 1 for the active Message, 0 below for the Beep whose request set active to
        // false.
        QCOMPARE(int(*field(0, 364)), 1);

        QCOMPARE(text(1, 0), u"Beep"_s);
        QCOMPARE(text(1, 81), QString());
        QCOMPARE(qFromLittleEndian<double>(field(1, 344)), toDateValue(QDate(2026, 12, 24)));
        QCOMPARE(timeOfDay(1), QTime(18, 0, 15));
        QCOMPARE(qFromLittleEndian<qint32>(field(1, 360)), 0);
        QCOMPARE(int(*field(1, 364)), 0);
    }

    // One task of each time setting: its columns, the record it is stored as, and the
    // same columns after a restart.
    void timeSettingRoundTrip_data()
    {
        // Each row gives the request, the list's date and time columns and tag, then the stored
        // day code, time of day and mask.
        QTest::addColumn<TTaskRequest>("req");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<uint>("tag");
        QTest::addColumn<double>("dayCode");
        QTest::addColumn<QTime>("storedTime");
        QTest::addColumn<int>("mask");

        const QDate dec20(2026, 12, 20);
        QTest::newRow("0 at date and time") << at(request(u"Message"_s, 0, u"m"_s), dec20, QTime(10, 30))
                                            << u"12/20/2026"_s << u"10:30:00"_s << 0u << toDateValue(dec20)
                                            << QTime(10, 30) << 0;
        // Setting 1 adds the offset to the date and time: 22:00 on the 20th plus 3:15:05 is
        // 01:15:05 on the 21st, and the stored day code moves to the 21st as well.
        TTaskRequest offset = at(request(u"Turn Off"_s, 1), dec20, QTime(22, 0));
        offset.hours = 3;
        offset.minutes = 15;
        offset.seconds = 5;
        QTest::newRow("1 date and time plus offset") << offset << u"12/21/2026"_s << u"01:15:05"_s << 0u
                                                     << toDateValue(QDate(2026, 12, 21)) << QTime(1, 15, 5) << 0;
        // Setting 2 counts from the request's moment: 08:00 plus 1:30 is 09:30 today.
        TTaskRequest in = request(u"Beep"_s, 2);
        in.hours = 1;
        in.minutes = 30;
        QTest::newRow("2 in") << in << u"12/12/2026"_s << u"09:30:00"_s << 0u << toDateValue(kSetAt.date())
                              << QTime(9, 30) << 0;
        // Setting 3 takes the request's own moment, 08:00 on the 12th.
        QTest::newRow("3 now") << request(u"Beep"_s, 3) << u"12/12/2026"_s << u"08:00:00"_s << 0u
                               << toDateValue(kSetAt.date()) << QTime(8, 0) << 0;
        TTaskRequest hourly = request(u"Beep"_s, 4);
        hourly.minutes = 5;
        // Hourly is stored with day code 10 and only minutes and seconds in its time, shown with
        // XX for the hour.
        QTest::newRow("4 hourly") << hourly << u"Hourly"_s << u"XX:05:00"_s << 0u << 10.0 << QTime(0, 5) << 0;
        TTaskRequest days = withTime(request(u"Beep"_s, 5), QTime(9, 0));
        days.mask = 0b0010101;   // Monday, Wednesday, Friday
        // Week days use day code 0 and keep the mask as given, which is also the entry's tag: 21.
        QTest::newRow("5 week days") << days << u"Daily"_s << u"09:00:00"_s << 21u << 0.0 << QTime(9, 0) << 21;
        // With no mask in the request, setting 5 stores all seven day bits, 127.
        QTest::newRow("5 every day") << withTime(request(u"Beep"_s, 5), QTime(9, 0)) << u"Daily"_s << u"09:00:00"_s
                                     << 127u << 0.0 << QTime(9, 0) << 127;
        // Settings 6 and 7 carry fixed masks: the low five bits (31) and bits 5 and 6 (96).
        QTest::newRow("6 working days") << withTime(request(u"Beep"_s, 6), QTime(7, 0)) << u"Daily"_s
                                        << u"07:00:00"_s << 31u << 0.0 << QTime(7, 0) << 31;
        QTest::newRow("7 weekend") << withTime(request(u"Beep"_s, 7), QTime(11, 0)) << u"Daily"_s << u"11:00:00"_s
                                   << 96u << 0.0 << QTime(11, 0) << 96;
        TTaskRequest weekly = withTime(request(u"Beep"_s, 8), QTime(18, 0));
        weekly.weekDay = 3;
        // Weekly stores the week day number, 3, as the day code and shows its name in the date
        // column.
        QTest::newRow("8 weekly on Wednesday") << weekly << u"Wednesday"_s << u"18:00:00"_s << 0u << 3.0
                                               << QTime(18, 0) << 0;
        TTaskRequest monthDays = withTime(request(u"Beep"_s, 9), QTime(12, 0));
        // Month days use bit n-1 for day n, here days 1, 15 and 31; day code -50 marks a month-day
        // mask.
        monthDays.mask = 1 | (1 << 14) | (1 << 30);
        QTest::newRow("9 month days") << monthDays << u"Monthly"_s << u"12:00:00"_s << uint(monthDays.mask) << -50.0
                                      << QTime(12, 0) << monthDays.mask;
        TTaskRequest day31 = withTime(request(u"Beep"_s, 9), QTime(12, 0));
        // A single day of the month becomes that day's bit, so 31 gives 1 << 30, the same record
        // the mask form makes.
        day31.dayOfMonth = 31;
        QTest::newRow("9 day of month 31") << day31 << u"Monthly"_s << u"12:00:00"_s << (1u << 30) << -50.0
                                           << QTime(12, 0) << (1 << 30);
        TTaskRequest yearly = at(request(u"Beep"_s, 10), QDate(2027, 3, 15), QTime(7, 30));
        yearly.mask = 1;
        // Yearly keeps month and day but stores them in the current year: set for 15 March 2027,
        // the record holds 15 March 2026 while the list shows 3/15/Yearly.
        QTest::newRow("10 yearly") << yearly << u"3/15/Yearly"_s << u"07:30:00"_s << 1u
                                   << toDateValue(QDate(2026, 3, 15)) << QTime(7, 30) << 1;
    }
    void timeSettingRoundTrip()
    {
        QFETCH(TTaskRequest, req);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QFETCH(uint, tag);
        QFETCH(double, dayCode);
        QFETCH(QTime, storedTime);
        QFETCH(int, mask);

        test::EngineFixture f;
        f.start();
        QVERIFY(set(f, req) > 0);
        const QStringList before = entries(f.engine->tasks());
        QCOMPARE(before.size(), 1);
        QCOMPARE(f.engine->tasks().at(0).dateText, dateText);
        QCOMPARE(f.engine->tasks().at(0).timeText, timeText);
        QCOMPARE(f.engine->tasks().at(0).tag, tag);

        const QList<TaskRecord> stored = storedRecords(f);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].name, req.name);
        QCOMPARE(stored[0].dayCode, dayCode);
        QCOMPARE(timeOfValue(stored[0].time), storedTime);
        QCOMPARE(stored[0].mask, mask);
        QVERIFY(stored[0].active);

        // The restart comes a second before the moment the task was set, so that the
        // task set for "now" (performed at once in a real run) is still ahead.
        f.manualClock.set(kSetAt.addSecs(-1));
        f.start();
        QCOMPARE(entries(f.engine->tasks()), before);
        // Ids are handed out anew on load, starting at 1.
        QCOMPARE(f.engine->tasks().at(0).id, 1);
    }

    // A request's seconds are not checked: an hourly task is stored at the place in the
    // hour its minutes and seconds add up to, and later tasks are still saved.
    void hourlySecondsOutsideTheMinute_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QTime>("storedTime");
        // Seconds carry into minutes: 5 minutes plus 70 seconds lands at 6:10 past the hour. The
        // list column keeps the raw 70 until the next start rebuilds it.
        QTest::newRow("70") << 70 << u"XX:05:70"_s << QTime(0, 6, 10);
        QTest::newRow("150") << 150 << u"XX:05:150"_s << QTime(0, 7, 30);
        // A whole hour wraps around: 5:00 plus 3600 seconds is 5:00 past the hour again.
        QTest::newRow("an hour") << 3600 << u"XX:05:3600"_s << QTime(0, 5);
        // Negative seconds borrow from the minutes: 5:00 minus 5 seconds is 4:55.
        QTest::newRow("-5") << -5 << u"XX:05:-5"_s << QTime(0, 4, 55);
        QTest::newRow("-3600") << -3600 << u"XX:05:-3600"_s << QTime(0, 5);
    }
    void hourlySecondsOutsideTheMinute()
    {
        QFETCH(int, seconds);
        QFETCH(QString, timeText);
        QFETCH(QTime, storedTime);

        test::EngineFixture f;
        f.start();
        TTaskRequest hourly = request(u"Beep"_s, 4);
        hourly.minutes = 5;
        hourly.seconds = seconds;
        QVERIFY(set(f, hourly) > 0);
        QCOMPARE(f.engine->tasks().at(0).timeText, timeText);
        // A second task set after the odd one shows that saving still works.
        QVERIFY(set(f, at(request(u"Message"_s, 0, u"later"_s), QDate(2026, 12, 20), QTime(10, 30))) > 0);

        const QList<TaskRecord> stored = storedRecords(f);
        QCOMPARE(stored.size(), 2);
        // The hourly record comes first in the file and keeps day code 10.
        QCOMPARE(stored[0].dayCode, 10.0);
        QCOMPARE(timeOfValue(stored[0].time), storedTime);

        const QString file = f.root.file(u"tasks.ncte"_s);
        QVERIFY(ExportTasks(file, f.engine->services()));
        // The export writes the same place in the hour with 0 for the hour, e.g. 0:06:10 for the
        // row with 70 seconds.
        QCOMPARE(IniFile(file).readString(u"1"_s, u"Time"_s), u"0:"_s + storedTime.toString(u"mm:ss"_s));

        f.start();
        // After the restart the column is rebuilt from the record, so XX:06:10 replaces XX:05:70.
        QCOMPARE(entries(f.engine->tasks()),
                 (QStringList{u"Beep||Hourly|XX:"_s + storedTime.toString(u"mm:ss"_s) + u"|0|on"_s,
                              u"Message|later|12/20/2026|10:30:00|0|on"_s}));
    }

    // Tasks set through the entry form come back in the same order, numbered anew.
    void formTasksKeepTheirOrder()
    {
        test::EngineFixture f;
        f.start();
        // Sets only the fields every form here needs; the rest keep EntryForm's defaults.
        const auto form = [](const QString &kind, int setting, QDate date, QTime time) {
            EntryForm e;
            e.kindName = kind;
            e.timeSetting = setting;
            e.date = date;
            e.time = time;
            return e;
        };
        EntryForm weekly = form(u"Turn Off"_s, 8, {}, QTime(22, 0));
        weekly.weekDayIndex = 2;   // Wednesday
        EntryForm once = form(u"Message"_s, 0, QDate(2026, 12, 13), QTime(9, 15));
        once.parameter = u"Dentist"_s;
        EntryForm hourly = form(u"Beep"_s, 4, {}, {});
        hourly.minutes = 5;
        EntryForm days = form(u"Restart"_s, 5, {}, QTime(6, 45));
        // Bits 5 and 6, which the list shows as tag 96.
        days.weekDayMask = 0b1100000;
        for (const EntryForm &e : {weekly, once, hourly, days})
            QVERIFY(f.engine->setter().SetTask(e));
        const QStringList before = entries(f.engine->tasks());
        // In order of next run from Saturday 12 December at 08:00. The hourly task comes at 08:05,
        // the weekend task at 06:45 on Sunday the 13th, then the message at 09:15 that day, and
        // Wednesday the 16th last.
        QCOMPARE(before, (QStringList{u"Beep||Hourly|XX:05:00|0|on"_s, u"Restart||Daily|06:45:00|96|on"_s,
                                      u"Message|Dentist|12/13/2026|09:15:00|0|on"_s,
                                      u"Turn Off||Wednesday|22:00:00|0|on"_s}));

        f.start();
        QCOMPARE(entries(f.engine->tasks()), before);
        // Ids equal list positions plus one because the saved file holds the tasks in list order.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.engine->tasks().at(i).id, i + 1);
    }

    // Records as older versions wrote them, or as written by hand: what the entry shows,
    // and the record it is saved as again.
    void readsStoredRecords_data()
    {
        QTest::addColumn<double>("dayCode");
        QTest::addColumn<double>("time");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<uint>("tag");
        QTest::addColumn<double>("savedDayCode");
        QTest::addColumn<int>("savedMask");

        const double nine = timeValue(9, 0);
        // A day code from -1 to -31 names one day of the month. It reads as that day's bit (day 15
        // gives 1 << 14) and is saved again in the -50 mask form.
        QTest::newRow("day code -15: monthly on the 15th")
            << -15.0 << nine << 0 << u"Monthly"_s << u"09:00:00"_s << (1u << 14) << -50.0 << (1 << 14);
        QTest::newRow("day code -31") << -31.0 << nine << 0 << u"Monthly"_s << u"09:00:00"_s << (1u << 30) << -50.0
                                      << (1 << 30);
        QTest::newRow("month-day mask") << -50.0 << nine << 6 << u"Monthly"_s << u"09:00:00"_s << 6u << -50.0 << 6;
        // Day codes 8 and 9 read as the working-day (31) and weekend (96) masks and are saved with
        // day code 0. A mask already in the record wins over them, as in the row where 5 stays 5.
        QTest::newRow("old working days") << 8.0 << nine << 0 << u"Daily"_s << u"09:00:00"_s << 31u << 0.0 << 31;
        QTest::newRow("old weekend") << 9.0 << nine << 0 << u"Daily"_s << u"09:00:00"_s << 96u << 0.0 << 96;
        QTest::newRow("old working days with a mask") << 8.0 << nine << 5 << u"Daily"_s << u"09:00:00"_s << 5u
                                                       << 0.0 << 5;
        // Day code 0 with mask 0 reads as every day, 127.
        QTest::newRow("week days without a mask") << 0.0 << nine << 0 << u"Daily"_s << u"09:00:00"_s << 127u << 0.0
                                                  << 127;
        QTest::newRow("week-day mask") << 0.0 << nine << 65 << u"Daily"_s << u"09:00:00"_s << 65u << 0.0 << 65;
        QTest::newRow("weekly Wednesday") << 3.0 << nine << 0 << u"Wednesday"_s << u"09:00:00"_s << 0u << 3.0 << 0;
        QTest::newRow("hourly") << 10.0 << timeValue(0, 5) << 0 << u"Hourly"_s << u"XX:05:00"_s << 0u << 10.0 << 0;
        // Only minutes and seconds of an hourly time count: 13:05:30 shows XX:05:30 and is saved
        // at 0:05:30.
        QTest::newRow("hourly with an hour in its time")
            << 10.0 << timeValue(13, 5, 30) << 0 << u"Hourly"_s << u"XX:05:30"_s << 0u << 10.0 << 0;
        const double dec20 = toDateValue(QDate(2026, 12, 20));
        QTest::newRow("once") << dec20 << timeValue(10, 30) << 0 << u"12/20/2026"_s << u"10:30:00"_s << 0u << dec20 << 0;
        // A time that also carries the date still shows and saves only its time of day.
        QTest::newRow("time with a date part") << dec20 << dec20 + timeValue(18, 0) << 0 << u"12/20/2026"_s
                                               << u"18:00:00"_s << 0u << dec20 << 0;
        // Yearly records are saved in the current year, 2026, whatever year they held before.
        QTest::newRow("yearly from an older year")
            << toDateValue(QDate(2019, 3, 15)) << nine << 1 << u"3/15/Yearly"_s << u"09:00:00"_s << 1u
            << toDateValue(QDate(2026, 3, 15)) << 1;
        // 29 February does not exist in 2026, so it is saved in the next year that has it, 2028.
        QTest::newRow("yearly 29 February") << toDateValue(QDate(2024, 2, 29)) << nine << 1 << u"2/29/Yearly"_s
                                            << u"09:00:00"_s << 1u << toDateValue(QDate(2028, 2, 29)) << 1;
    }
    void readsStoredRecords()
    {
        QFETCH(double, dayCode);
        QFETCH(double, time);
        QFETCH(int, mask);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QFETCH(uint, tag);
        QFETCH(double, savedDayCode);
        QFETCH(int, savedMask);

        test::EngineFixture f;
        // Written before start(), so the engine reads this record when it starts.
        QVERIFY(test::writeAll(cfg(f), packTaskRecords({record(u"Beep"_s, {}, dayCode, time, mask)})));
        f.start();
        QCOMPARE(entries(f.engine->tasks()),
                 QStringList{u"Beep||%1|%2|%3|on"_s.arg(dateText, timeText).arg(tag)});

        QVERIFY(f.engine->taskFile().SaveTaskList(f.engine->tasks(), f.clock->now().date()));
        const QList<TaskRecord> saved = storedRecords(f);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0].dayCode, savedDayCode);
        QCOMPARE(saved[0].mask, savedMask);
        // The expected stored time is parsed from the shown text. For hourly, XX becomes 00,
        // matching the zero hour a save writes.
        const QTime shown = timeText.startsWith(u"XX"_s) ? QTime::fromString(u"00"_s + timeText.mid(2), u"HH:mm:ss"_s)
                                                         : QTime::fromString(timeText, u"HH:mm:ss"_s);
        QCOMPARE(timeOfValue(saved[0].time), shown);
    }

    void weeklyTaskShowsTheCurrentLanguagesDayName()
    {
        test::EngineFixture f;
        f.start();
        TTaskRequest weekly = withTime(request(u"Beep"_s, 8), QTime(18, 0));
        weekly.weekDay = 3;
        QVERIFY(set(f, weekly) > 0);

        // Takes effect at the next start, which reads day code 3 and names it in German.
        chooseGerman(f);
        f.start();
        QCOMPARE(entries(f.engine->tasks()), QStringList{u"Beep||Mittwoch|18:00:00|0|on"_s});
        // Saved under German, the record is the same.
        QVERIFY(f.engine->taskFile().SaveTaskList(f.engine->tasks(), f.clock->now().date()));
        // Only the shown name changed; the record still holds day code 3 and mask 0.
        QCOMPARE(storedRecords(f).value(0).dayCode, 3.0);
        QCOMPARE(storedRecords(f).value(0).mask, 0);
    }

    // Past one-shots are dropped unperformed, equal tasks both stay, ids follow the
    // file's order (not the list's), and "Turn On" gets no timer and sleeps no one.
    void loadingAFile()
    {
        test::EngineFixture f;
        const double nine = timeValue(9, 0);
        QVERIFY(test::writeAll(
            cfg(f), packTaskRecords({
                        record(u"Message"_s, u"later"_s, toDateValue(QDate(2026, 12, 30)), nine),
                        record(u"Message"_s, u"past"_s, toDateValue(QDate(2026, 12, 1)), nine),
                        record(u"Message"_s, u"soon"_s, toDateValue(QDate(2026, 12, 13)), nine),
                        record(u"Message"_s, u"soon"_s, toDateValue(QDate(2026, 12, 13)), nine),
                        record(u"Turn On"_s, {}, toDateValue(QDate(2026, 12, 20)), timeValue(7, 0)),
                        record(u"Beep"_s, {}, 1.0, timeValue(6, 0), 0, false),
                    })));
        f.start();
        // The message of 1 December is past at load and dropped, leaving 5 of the 6 records.
        QCOMPARE(f.engine->tasksLoadedAtStart(), 5);
        const TaskList &list = f.engine->tasks();
        // The list is in order of next run, and the inactive Monday Beep sits among the rest.
        QCOMPARE(entries(list), (QStringList{u"Message|soon|12/13/2026|09:00:00|0|on"_s,
                                             u"Message|soon|12/13/2026|09:00:00|0|on"_s,
                                             u"Beep||Monday|06:00:00|0|off"_s,
                                             u"Turn On||12/20/2026|07:00:00|0|on"_s,
                                             u"Message|later|12/30/2026|09:00:00|0|on"_s}));
        QList<int> ids;
        for (const Task &t : list.tasks())
            ids << t.id;
        // Ids count file positions after the drop: "later" is 1, the two "soon" are 2 and 3, Turn
        // On 4, Beep 5.
        QCOMPARE(ids, (QList<int>{2, 3, 5, 4, 1}));

        // Four timers: every entry except Turn On, id 4. The inactive Beep still gets one, under a
        // name prefix of its own.
        QCOMPARE(list.timerCount(), 4);
        QVERIFY(list.timerOf(4) == nullptr);
        QCOMPARE(list.timerOf(1)->name(), u"NoW1"_s);
        QCOMPARE(list.timerOf(5)->name(), u"PNoW5"_s);
        QVERIFY(!f.sim.wasCalled(u"suspend"_s));
        QVERIFY(!f.sim.wasCalled(u"hibernate"_s));
        // Gives anything wrongly due at load 50 ms to run before checking that nothing was
        // performed.
        QTest::qWait(50);
        QCOMPARE(f.actions.performed, QStringList{});

        // The next save no longer holds the past task.
        QVERIFY(f.engine->taskFile().SaveTaskList(list, f.clock->now().date()));
        // The save writes the five loaded entries; the dropped past task is not written back.
        QCOMPARE(storedRecords(f).size(), 5);
    }

    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("kept");   // parameters of the tasks read before the damage

        QList<TaskRecord> records;
        for (int i = 1; i <= 4; ++i)
            records << record(u"Message"_s, u"task %1"_s.arg(i), toDateValue(QDate(2026, 12, 20 + i)), timeValue(9, 0));
        // Four good records; each row damages its own copy of them.
        const QByteArray whole = packTaskRecords(records);
        const auto patched = [&](int index, int offset, double value) {
            QByteArray b = whole;
            qToLittleEndian(value, b.data() + index * 368 + offset);
            return b;
        };
        // Three whole records plus 200 stray bytes: the three are kept.
        QTest::newRow("length not a multiple of 368")
            << QByteArray(whole.left(3 * 368) + QByteArray(200, '\xAB')) << QStringList{u"task 1"_s, u"task 2"_s, u"task 3"_s};
        // Record 3 (index 2) gets a NaN day code; the two before it are kept, and neither it nor
        // the one after is.
        QTest::newRow("NaN day code in record 3")
            << patched(2, 344, std::numeric_limits<double>::quiet_NaN()) << QStringList{u"task 1"_s, u"task 2"_s};
        // Damage in the first record leaves no task at all.
        QTest::newRow("infinite time in record 1")
            << patched(0, 352, std::numeric_limits<double>::infinity()) << QStringList{};
    }
    void damagedFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, kept);

        test::EngineFixture f;
        QVERIFY(test::writeAll(cfg(f), bytes));
        // A damaged file does not stop the engine from running.
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QStringList read;
        for (const Task &t : f.engine->tasks().tasks())
            read << t.parameter;
        QCOMPARE(read, kept);
        // Exactly one handled log line reports the damage and how many tasks were read before it.
        const QStringList damageLines = f.logLines().filter(u"damaged"_s).filter(u" - handled"_s);
        QCOMPARE(damageLines.size(), 1);
        QVERIFY2(damageLines[0].contains(u"; %1 tasks read before the damage"_s.arg(kept.size())), qPrintable(damageLines[0]));
        const QString aside = f.configFile(u"Nocturo.cfg.damaged"_s);
        // The set-aside copy holds the damaged bytes unchanged.
        QCOMPARE(test::readAll(aside), bytes);

        // Started again on the same damaged file: it is not set aside a second time.
        f.start();
        // Only the one set-aside name exists after the second start.
        QCOMPARE(QDir(f.config).entryList({u"Nocturo.cfg.damaged*"_s}, QDir::Files), QStringList{u"Nocturo.cfg.damaged"_s});

        // A save with fewer tasks than the damaged file held leaves the set-aside bytes alone.
        if (!f.engine->tasks().isEmpty())
            f.engine->tasks().removeAt(0);
        QVERIFY(f.engine->taskFile().SaveTaskList(f.engine->tasks(), f.clock->now().date()));
        // The save writes the list as it now stands: kept.size() minus one, never below 0.
        QCOMPARE(storedRecords(f).size(), qMax(0, int(kept.size()) - 1));
        QCOMPARE(test::readAll(aside), bytes);

        // A second damaged start keeps the first set-aside file and the new bytes too.
        const QByteArray second = bytes + QByteArray(5, '\x01');
        QVERIFY(test::writeAll(cfg(f), second));
        f.start();
        QCOMPARE(test::readAll(aside), bytes);
        const QStringList asideFiles =
            QDir(f.config).entryList({u"Nocturo.cfg.damaged*"_s}, QDir::Files, QDir::Name);
        QCOMPARE(asideFiles.size(), 2);
        // The new copy is whichever set-aside name is not the plain one; its exact name is not
        // checked.
        const QString other = asideFiles.value(asideFiles.indexOf(u"Nocturo.cfg.damaged"_s) == 0 ? 1 : 0);
        QCOMPARE(test::readAll(f.configFile(other)), second);
    }

    // 29 February cannot be stored with the current year in 2027: the next one is used,
    // and every task keeps its record.
    // A 1 GiB file (sparse: it costs no disk) is no task list: it is set aside by a
    // rename, logged, and never read into memory.
    void hugeFileIsSetAsideUnread()
    {
        test::EngineFixture f;
        // 1 << 30 bytes is 1 GiB; resize makes the file that long without writing its data.
        constexpr qint64 kHuge = qint64(1) << 30;
        QFile huge(cfg(f));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kHuge));
        huge.close();
        // ru_maxrss is peak resident size, counted in kilobytes on Linux, so 64 * 1024 allows 64
        // MiB of growth.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QCOMPARE(f.start(), Engine::StartResult::Running);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024, qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
        QCOMPARE(f.engine->tasks().count(), 0);
        // The set-aside file has the full size, so the bytes were moved aside whole.
        QCOMPARE(QFileInfo(cfg(f) + u".damaged"_s).size(), kHuge);
        const QStringList lines = f.logLines().filter(u"larger than 64 MiB; set aside as Nocturo.cfg.damaged"_s);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith(u" - handled"_s));
    }

    void yearly29FebruaryInAYearWithoutIt()
    {
        test::EngineFixture f;
        // The clock starts in 2027, a year without 29 February.
        f.manualClock.set(QDateTime(QDate(2027, 1, 10), QTime(8, 0)));
        f.start();
        TTaskRequest daily = withTime(request(u"Beep"_s, 5), QTime(9, 0));
        TTaskRequest leap = at(request(u"Message"_s, 10, u"leap day"_s), QDate(2028, 2, 29), QTime(10, 0));
        leap.mask = 1;
        TTaskRequest once = at(request(u"Turn Off"_s, 0), QDate(2027, 1, 20), QTime(23, 0));
        for (const TTaskRequest &r : {daily, leap, once}) {
            QVERIFY(set(f, r) > 0);
            // After each set the file holds one record per entry, so no save failed on the leap
            // day.
            QCOMPARE(test::readAll(cfg(f)).size(), f.engine->tasks().count() * 368);
        }
        const QList<TaskRecord> stored = storedRecords(f);
        const auto it = std::find_if(stored.cbegin(), stored.cend(),
                                     [](const TaskRecord &r) { return r.parameter == u"leap day"_s; });
        QVERIFY(it != stored.cend());
        // The leap day is stored in 2028, the next year that has it.
        QCOMPARE(it->dayCode, toDateValue(QDate(2028, 2, 29)));
        QCOMPARE(it->mask, 1);

        const QStringList before = entries(f.engine->tasks());
        QVERIFY(before.contains(u"Message|leap day|2/29/Yearly|10:00:00|1|on"_s));
        f.start();
        QCOMPARE(entries(f.engine->tasks()), before);
    }

    // A record that is not read back says why in the log, one line each; the records
    // after it are read as usual.
    void droppedRecordsAreLogged_data()
    {
        QTest::addColumn<double>("dayCode");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("reason");
        // -32 lies past the last day of any month.
        QTest::newRow("day code -32") << -32.0 << 0 << u"day code -32 names no day of the month"_s;
        // -0.5 is not a whole day number.
        QTest::newRow("day code -0.5") << -0.5 << 0 << u"day code -0.5 names no day of the month"_s;
        QTest::newRow("month days, mask 0") << -50.0 << 0 << u"no day of the month in mask 0"_s;
        // Bit 31 alone is no day, since days use bits 0 to 30.
        QTest::newRow("month days, bit 31 only") << -50.0 << std::numeric_limits<qint32>::min()
                                                 << u"no day of the month in mask -2147483648"_s;
        // Bit 7 lies past the seven week-day bits.
        QTest::newRow("week days, bit 7 only") << 0.0 << 128 << u"no week day in mask 128"_s;
        QTest::newRow("a date that has passed") << toDateValue(QDate(2026, 12, 1)) << 0 << u"its time has passed"_s;
        QTest::newRow("the same date, yearly")
            << toDateValue(QDate(2026, 12, 1)) << 1 << QString();   // kept: next on 1 December 2027
    }
    void droppedRecordsAreLogged()
    {
        QFETCH(double, dayCode);
        QFETCH(int, mask);
        QFETCH(QString, reason);

        test::EngineFixture f;
        const double nine = timeValue(9, 0);
        // A good every-day Beep follows the bad record, to show that reading goes on after a drop.
        QVERIFY(test::writeAll(cfg(f), packTaskRecords({record(u"Message"_s, u"hello"_s, dayCode, nine, mask),
                                                         record(u"Beep"_s, {}, 0.0, nine, 127)})));
        f.start();
        const QStringList dropped = f.logLines().filter(u" - Task dropped from Nocturo.cfg: "_s);
        // An empty reason marks the row where both records stay and nothing is logged.
        if (reason.isEmpty()) {
            QCOMPARE(f.engine->tasks().count(), 2);
            QCOMPARE(dropped, QStringList{});
            return;
        }
        QCOMPARE(entries(f.engine->tasks()), QStringList{u"Beep||Daily|09:00:00|127|on"_s});
        QCOMPARE(dropped.size(), 1);
        QVERIFY2(dropped[0].endsWith(u" - Task dropped from Nocturo.cfg: Message | hello - "_s + reason),
                 qPrintable(dropped[0]));
    }

    // Every failed write is logged; the pane shows one red line while the writes keep
    // failing, and one again after a write succeeded in between.
    void failedWritesShowOnThePane_data()
    {
        QTest::addColumn<int>("gatherWindowMs");
        QTest::newRow("written at once") << 0;
        QTest::newRow("written on the writer's thread") << 30;
    }
    void failedWritesShowOnThePane()
    {
        QFETCH(int, gatherWindowMs);
        test::EngineFixture f;
        f.start();
        const test::TempFolder dir;
        const QString folder = dir.file(u"gone"_s);   // not there: no write can succeed
        MessagePane pane(*f.clock);
        // A TaskListFile of its own on the missing folder, apart from the engine's file, with
        // failures reported to this pane.
        TaskListFile file(folder, f.engine->log(), f.sim.notices());
        // With 0 the write happens inside SaveTaskList; with 30 it is left to the writer's thread
        // until flush.
        file.setGatherWindow(gatherWindowMs);
        file.showFailuresOn(&pane, &f.engine->texts());
        const auto save = [&] {
            const bool saved = file.SaveTaskList(f.engine->tasks(), kSetAt.date());
            // flush() waits for any gathered write and reports its failure, so both rows give the
            // same answer.
            return file.flush() && saved;
        };
        const auto failures = [&] { return f.logLines().filter(u" - SaveTaskList "_s).filter(u" - handled"_s).size(); };

        QVERIFY(!save());
        QVERIFY(!save());
        QCOMPARE(failures(), 2);
        // Two failures in a row give one pane line, while each still adds a log line.
        QCOMPARE(pane.lines().size(), 1);
        QCOMPARE(pane.lines()[0].color, MessagePane::Color::Red);
        QVERIFY2(pane.lines()[0].text.startsWith(u"12/12/2026, 08:00:00 : Nocturo.cfg failed - "_s),
                 qPrintable(pane.lines()[0].text));

        QVERIFY(QDir().mkpath(folder));
        // A success in between resets the pane, so the next failure adds a second red line.
        QVERIFY(save());
        QCOMPARE(pane.lines().size(), 1);
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(!save());
        QCOMPARE(pane.lines().size(), 2);
        QCOMPARE(failures(), 3);
    }

    void saveThatCannotBeWrittenKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("unreadableEntry");
        QTest::newRow("an entry that is no record") << true;
        QTest::newRow("the file cannot be written") << false;
    }
    void saveThatCannotBeWrittenKeepsTheOldFile()
    {
        QFETCH(bool, unreadableEntry);

        test::EngineFixture f;
        f.start();
        QVERIFY(set(f, at(request(u"Message"_s, 0, u"kept"_s), QDate(2026, 12, 20), QTime(10, 30))) > 0);
        const QByteArray old = test::readAll(cfg(f));
        // One task, one record: the file the failing save must leave untouched.
        QCOMPARE(old.size(), 368);

        const TTaskRequest next = withTime(request(u"Beep"_s, 5), QTime(9, 0));
        if (unreadableEntry) {
            Task broken;
            broken.name = u"Beep"_s;
            broken.dateText = u"Daily"_s;
            // Hour 25 and minute 61 cannot become a record, so the whole save fails rather than
            // writing the other entries.
            broken.timeText = u"25:61:00"_s;
            broken.tag = 127;
            f.engine->tasks().add(broken, {true, 60'000, true});
            QVERIFY(set(f, next) > 0);
            QVERIFY(!f.logLines().filter(u"SaveTaskList"_s).filter(u" - handled"_s).isEmpty());
        } else {
            // Any file longer than one record fails to be written, whoever runs the test.
            const test::BlockedWrites limit(test::BlockedWrites::FileSizeLimit, QString(), 368);
            if (!limit.active())
                QSKIP("the file size limit cannot be lowered here");
            QVERIFY(set(f, next) > 0);
        }
        // The list keeps the new task even though the file did not get it.
        QCOMPARE(f.engine->tasks().count(), unreadableEntry ? 3 : 2);
        QCOMPARE(test::readAll(cfg(f)), old);
        // Hidden files are listed too, so no temporary or partial file may remain beside
        // Nocturo.cfg.
        QCOMPARE(QDir(f.config).entryList({u"Nocturo.cfg*"_s}, QDir::Files | QDir::Hidden), QStringList{u"Nocturo.cfg"_s});

        f.start();
        QCOMPARE(entries(f.engine->tasks()), QStringList{u"Message|kept|12/20/2026|10:30:00|0|on"_s});
    }

    // Change notice 0 goes out after each save, when the file already holds the new list.
    // A save packs only entries that changed since the last one: whatever changes an
    // entry (its check box, its name, a shown date label, the labels, removal, the year a
    // yearly date is read in) makes the next save write the entry as it is now.
    void keptRecordsFollowEveryChange_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("check box") << 0;
        QTest::newRow("renamed") << 1;
        QTest::newRow("date label") << 2;
        QTest::newRow("labels") << 3;
        QTest::newRow("removed and added") << 4;
        QTest::newRow("new year") << 5;
    }
    void keptRecordsFollowEveryChange()
    {
        QFETCH(int, change);
        test::EngineFixture f;
        f.gatherWindowMs = 0;   // every save is written before it returns
        f.start();
        TaskList &list = f.engine->tasks();
        TTaskRequest yearly = at(request(u"Beep"_s, 10), QDate(2027, 3, 15), QTime(7, 30));
        yearly.mask = 1;
        QVERIFY(set(f, yearly) > 0);
        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 0))) > 0);
        QVERIFY(set(f, at(request(u"Message"_s, 0, u"m"_s), QDate(2026, 12, 20), QTime(10, 30))) > 0);
        TTaskRequest weekly = withTime(request(u"Beep"_s, 8), QTime(18, 0));
        weekly.weekDay = 3;
        QVERIFY(set(f, weekly) > 0);
        // In due order: every day at 9:00, Wednesday, 12/20, yearly.
        QCOMPARE(list.at(1).dateText, u"Wednesday"_s);
        QCOMPARE(list.at(2).dateText, u"12/20/2026"_s);
        QDate today = kSetAt.date();
        QVERIFY(f.engine->taskFile().SaveTaskList(list, today));   // every record is kept now

        switch (change) {
        case 0: list.setActive(1, false); break;
        case 1: list.setName(1, u"Message"_s); break;
        case 2: list.setDateText(2, u"12/21/2026"_s); break;
        case 3: {
            ScheduleLabels labels = list.labels();
            labels.weekDays.swapItemsAt(0, 2);   // "Wednesday" now names day 1
            list.setLabels(labels);
            break;
        }
        case 4:
            list.removeAt(0);
            QVERIFY(set(f, withTime(request(u"Beep"_s, 6), QTime(7, 0))) > 0);
            break;
        // A later "today" puts the yearly date in 2027, so the record changes though the entry did
        // not.
        case 5: today = QDate(2027, 1, 2); break;
        }
        QVERIFY(f.engine->taskFile().SaveTaskList(list, today));
        QList<TaskRecord> expected;
        for (const Task &task : list.tasks())
            expected << recordOf(task, list.labels(), today);
        QCOMPARE(storedRecords(f), expected);
        // Read on 2 January 2027, the yearly record carries 15 March 2027.
        if (change == 5)
            QCOMPARE(expected.last().dayCode, toDateValue(QDate(2027, 3, 15)));
    }

    void changeNoticeFollowsEachSave()
    {
        test::EngineFixture f;
        f.start();
        QList<qint64> sizeAtNotice;
        // The reporter sees each simulated call as it happens, so the file's size is taken at the
        // moment the notice goes out.
        f.sim.setReporter([&](const QString &line) {
            if (line.contains(u"postChangeNotice(0)"_s))
                sizeAtNotice << QFileInfo(cfg(f)).size();
        });
        f.sim.clearCalls();
        QVERIFY(set(f, at(request(u"Beep"_s, 0), QDate(2026, 12, 20), QTime(10, 30))) > 0);
        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 0))) > 0);
        f.sim.setReporter({});
        QCOMPARE(f.sim.callTexts().filter(u"postChangeNotice"_s),
                 (QStringList{u"postChangeNotice(0)"_s, u"postChangeNotice(0)"_s}));
        // 368 then 736 bytes: each notice came after its save was already on disk.
        QCOMPARE(sizeAtNotice, (QList<qint64>{368, 736}));
    }

    // A burst of changes is written once, at the end of the gathering window, with the
    // list as it stands then; a change after a quiet spell is written at once; entries
    // dropped wholesale, reading the file and the end of the program never lose a
    // pending change.
    void burstOfChangesIsWrittenOnce()
    {
        test::EngineFixture f;
        f.gatherWindowMs = 60'000;   // a window that cannot end by itself during the test
        f.start();
        f.sim.clearCalls();
        const auto notices = [&] { return f.sim.callTexts().filter(u"postChangeNotice(0)"_s).size(); };

        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 0))) > 0);   // after a quiet spell
        QTRY_COMPARE_WITH_TIMEOUT(notices(), 1, 5000);   // written on the writer's thread
        QCOMPARE(QFileInfo(cfg(f)).size(), 368);
        // These two fall inside the gathering window, so the file still holds one record.
        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 1))) > 0);
        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 2))) > 0);
        QCOMPARE(QFileInfo(cfg(f)).size(), 368);
        QVERIFY(f.engine->taskFile().hasPendingWrite());

        // The clock was set: the list is read anew from the file, which must hold all three.
        f.engine->scheduler().reloadAfterClockChange();
        QCOMPARE(f.engine->tasks().count(), 3);
        QCOMPARE(QFileInfo(cfg(f)).size(), 3 * 368);
        QCOMPARE(notices(), 2);

        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 3))) > 0);
        f.destroy();   // the program ends with a change still gathered
        // Ending the engine wrote the last gathered change: four records.
        QCOMPARE(QFileInfo(cfg(f)).size(), 4 * 368);
    }

    void gatheringWindowEndsByItself()
    {
        test::EngineFixture f;
        f.gatherWindowMs = 30;
        f.start();
        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 0))) > 0);
        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 1))) > 0);
        // The 30 ms window ends by itself, both tasks reach the disk, and nothing stays pending.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(cfg(f)).size(), 2 * 368, 5000);
        QVERIFY(!f.engine->taskFile().hasPendingWrite());
    }

    // On the writer's thread a write that fails is logged on the main thread, keeps the
    // old file whole, and makes the next flush answer false.
    void failedBackgroundWriteIsLogged()
    {
        test::EngineFixture f;
        f.gatherWindowMs = 30;
        f.start();
        QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 0))) > 0);
        // Flushed first, so that the file read next is the one-record file.
        QVERIFY(f.engine->taskFile().flush());
        const QByteArray before = test::readAll(cfg(f));
        // The log is a file too: emptied, so that the lines below fit under the limit.
        QVERIFY(QFile::resize(f.configFile(u"nct.log"_s), 0));
        {
            // Any file longer than one record fails to be written, on every thread.
            const test::BlockedWrites limit(test::BlockedWrites::FileSizeLimit, QString(), 368);
            if (!limit.active())
                QSKIP("the file size limit cannot be lowered here");
            QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 1))) > 0);
            // Lets the 30 ms window end, so the first blocked write runs on the writer's thread.
            QTest::qWait(60);
            QVERIFY(set(f, withTime(request(u"Beep"_s, 5), QTime(9, 2))) > 0);
            // This flush reports the failure that happened on the writer's thread.
            QVERIFY(!f.engine->taskFile().flush());
        }
        // The old one-record file stays whole.
        QCOMPARE(test::readAll(cfg(f)), before);
        QVERIFY2(!f.logLines().filter(u" - SaveTaskList "_s).filter(u" - handled"_s).isEmpty(),
                 qPrintable(f.logLines().join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestTaskListFile)
#include "tst_tasklistfile.moc"
