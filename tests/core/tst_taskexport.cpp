// Task export files (".ncte"): what an export holds for each form of schedule, an import
// into another engine and another language, and the sections an import refuses.

#include "EngineFixture.h"
#include "core/TaskExport.h"
#include "core/TaskRecord.h"
#include "core/TaskRequest.h"
#include "core/TaskSetter.h"
#include "settings/PasswordLock.h"
#include "util/FixedFormat.h"
#include "util/IniFile.h"

#include <QDir>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Builds engines through a test fixture and sets tasks either through the task setter or straight
// into the task list. It writes them with ExportTasks and checks the resulting INI sections. It
// then reads hand-built or exported files back with ImportTasks into fresh engines. The helpers
// share the fixed clock kNow: request() stamps requests with it, setEveryForm() records the export
// values each task should give, and entries() flattens a list into comparable strings. Import
// checks look at the count returned, the task list, the saved configuration, posted change
// notices, log lines and the prompts shown.
const QDateTime kNow(QDate(2026, 12, 12), QTime(8, 0));   // the fixture's clock: a Saturday

// Starts from TTaskRequest::fresh(kNow), so any field not set here keeps its fresh value, then
// fills the named fields. The time field is a full date-time built from both arguments, so the
// same clock time on another date gives a different value.
TTaskRequest request(const QString &name, int kind, const QString &parameter, QDate date, QTime time)
{
    TTaskRequest r = TTaskRequest::fresh(kNow);
    r.name = name;
    r.kind = kind;
    r.parameter = parameter;
    r.date = toDateValue(date);
    r.time = toDateTimeValue(QDateTime(date, time));
    return r;
}

// The columns of every entry in list order: "name|parameter|date|time|tag|active".
QStringList entries(const TaskList &list)
{
    QStringList out;
    // The tag is written in decimal and active as on or off. A Beep task with no parameter at
    // 12/20/2026 10:00 therefore reads "Beep||12/20/2026|10:00:00|0|on", which is the form the
    // import tests compare against.
    for (const Task &t : list.tasks())
        out << QStringList{t.name, t.parameter, t.dateText, t.timeText, QString::number(t.tag),
                           t.active ? u"on"_s : u"off"_s}
                   .join(u'|');
    return out;
}

// Reads the saved configuration file back through unpackTaskRecords. A damaged read gives -1,
// which never equals a task count, so a comparison fails rather than matching an empty list.
int storedCount(const test::EngineFixture &f)
{
    const TaskRecordsRead read = unpackTaskRecords(test::readAll(f.configFile(u"Nocturo.cfg"_s)));
    return read.damaged ? -1 : int(read.records.size());
}

// An export file: an optional header line, then one section per entry of key=value lines.
QByteArray exportFile(const QString &headerLanguage, const QList<QStringList> &sections)
{
    QStringList lines;
    // Only a null string skips the header. An empty but non-null string would still write
    // "Language=" with nothing after it.
    if (!headerLanguage.isNull())
        lines << u"[Header]"_s << u"Language="_s + headerLanguage;
    // Sections are numbered from 1 in list order and every line ends in CRLF. Unlike the
    // exporter's own output, no blank line separates sections, and the imports below still read
    // the file.
    for (qsizetype i = 0; i < sections.size(); ++i)
        lines << u"[%1]"_s.arg(i + 1) << sections[i];
    return (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

// A section whose only question is its name.
QStringList entry(const QStringList &nameLines)
{
    // The name lines come first and every other key is fixed: no parameter, a one-shot at
    // 12/20/2026 10:00 (after kNow, so it is kept), period 0 and active. A test can then remove or
    // replace one key by its prefix and leave the rest intact.
    return nameLines + QStringList{u"Param="_s, u"Date=12/20/2026"_s, u"Time=10:00:00"_s, u"Period=0"_s, u"Active=1"_s};
}

// One task of every form of schedule, each told apart by its parameter, with the
// "Date", "Time", "Period" and "Active" values its export section must hold.
struct Sample {
    QString param;
    // Each value is the exact text expected in the export and is compared as a string, so
    // "09:00:00" and "9:00:00" count as different.
    QString date, time, period, active;
};

QList<Sample> setEveryForm(test::EngineFixture &f)
{
    QList<Sample> samples;
    TaskSetter &setter = f.engine->setter();
    // A refused request only logs a warning, and its sample is still recorded. The export test's
    // section count, taken from the samples, then no longer matches.
    const auto add = [&](TTaskRequest r, Sample s) {
        r.parameter = s.param;
        if (setter.SetTaskFromRequest(r) <= 0)
            qWarning("refused: %s", qPrintable(s.param));
        samples << s;
    };
    const QDate today = kNow.date();
    add(request(u"Message"_s, 0, {}, QDate(2026, 12, 20), QTime(10, 30)),
        {u"once"_s, u"12/20/2026"_s, u"10:30:00"_s, u"0"_s, u"1"_s});
    TTaskRequest off = request(u"Message"_s, 0, {}, QDate(2026, 12, 24), QTime(18, 0));
    off.active = false;
    add(off, {u"inactive"_s, u"12/24/2026"_s, u"18:00:00"_s, u"0"_s, u"0"_s});
    TTaskRequest hourly = request(u"Message"_s, 4, {}, today, {});
    hourly.minutes = 5;
    // Hourly requests carry only minutes; with minutes = 5 the sample expects Date "10" and Time
    // "0:05:00".
    add(hourly, {u"hourly"_s, u"10"_s, u"0:05:00"_s, u"0"_s, u"1"_s});
    TTaskRequest days = request(u"Message"_s, 5, {}, today, QTime(9, 0));
    // Kind 5 takes a day mask, and its sample expects Date "0" with the mask 21 exported as
    // Period.
    days.mask = 21;
    add(days, {u"week days"_s, u"0"_s, u"09:00:00"_s, u"21"_s, u"1"_s});
    TTaskRequest monthDays = request(u"Message"_s, 9, {}, today, QTime(12, 0));
    // Sets bits 0, 14 and 30; the expected Period is this same mask printed in decimal.
    monthDays.mask = 1 | (1 << 14) | (1 << 30);
    add(monthDays, {u"month days"_s, u"-50"_s, u"12:00:00"_s, QString::number(monthDays.mask), u"1"_s});
    TTaskRequest yearly = request(u"Message"_s, 10, {}, QDate(2027, 3, 15), QTime(7, 30));
    yearly.mask = 1;
    // The expected Date carries year 2026 while the request is for 2027, so the exported year does
    // not come from the requested date.
    add(yearly, {u"yearly"_s, u"3/15/2026"_s, u"07:30:00"_s, u"1"_s, u"1"_s});
    for (int day = 1; day <= 7; ++day) {
        TTaskRequest weekly = request(u"Message"_s, 8, {}, today, QTime(18, day));
        weekly.weekDay = day;
        // Each day from 1 to 7 gives one weekly entry, told apart by parameter and minute. Day 3,
        // for example, expects Date "3" and Time "18:03:00".
        add(weekly, {u"weekly %1"_s.arg(day), QString::number(day), u"18:%1:00"_s.arg(day, 2, 10, QLatin1Char('0')),
                     u"0"_s, u"1"_s});
    }

    // Entries whose Date column holds the label of time setting 6 or 7.
    const auto addLabelled = [&](const QString &label, QTime time, quint32 tag, Sample s) {
        // Built by hand and added straight to the task list rather than through the setter, so the
        // Date column can hold a time-setting label instead of a date.
        Task t;
        t.name = u"Message"_s;
        t.parameter = s.param;
        t.dateText = label;
        t.timeText = fixedTimeText(time);
        t.tag = tag;
        // The interval is worked out from the task's columns, the list's labels and kNow.
        f.engine->tasks().add(t, {true, intervalFromColumns(t, f.engine->tasks().labels(), kNow), true});
        samples << s;
    };
    // The tag is the day mask. The samples expect these label entries to export as Date "8" and
    // "9" with the mask as Period.
    addLabelled(u"Working Days"_s, QTime(6, 0), 31, {u"working days"_s, u"8"_s, u"06:00:00"_s, u"31"_s, u"1"_s});
    addLabelled(u"Weekend"_s, QTime(10, 0), 96, {u"weekend"_s, u"9"_s, u"10:00:00"_s, u"96"_s, u"1"_s});
    return samples;
}

// A second engine on the same computer: its own folders and, when asked, German.
std::unique_ptr<test::EngineFixture> freshEngine(bool german = false)
{
    auto f = std::make_unique<test::EngineFixture>();
    // The language is set before start(), as every setting in these tests is, so the engine starts
    // already in German.
    if (german)
        f->setSetting(u"Language"_s, u"German.lng"_s);
    f->start();
    return f;
}

} // namespace

class TestTaskExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Exports over a file that already holds an unrelated section. It expects only the header plus
    // one section per sample, each with its keys in a fixed order and values matching its sample.
    void exportHoldsEveryFormOfSchedule()
    {
        test::EngineFixture f;
        f.start();
        const QList<Sample> samples = setEveryForm(f);
        const QString file = f.root.file(u"tasks.ncte"_s);
        QVERIFY(test::writeAll(file, "[99]\r\nTask=Beep\r\n"));   // an older export is replaced whole
        QVERIFY(ExportTasks(file, f.engine->services()));

        const IniFile ini(file);
        QStringList expectedSections{u"Header"_s};
        for (int i = 1; i <= samples.size(); ++i)
            expectedSections << QString::number(i);
        QCOMPARE(ini.sections(), expectedSections);
        QCOMPARE(ini.readString(u"Header"_s, u"Language"_s), u"English.lng"_s);

        const TaskList &list = f.engine->tasks();
        for (int i = 0; i < list.count(); ++i) {
            const QString section = QString::number(i + 1);
            QCOMPARE(ini.readString(section, u"Task"_s), list.at(i).name);
            const QString param = ini.readString(section, u"Param"_s);
            QCOMPARE(param, list.at(i).parameter);
            // Sections follow list order, which need not match the order the tasks were added, so
            // each section's sample is looked up by its parameter.
            const auto s = std::find_if(samples.cbegin(), samples.cend(), [&](const Sample &x) { return x.param == param; });
            QVERIFY2(s != samples.cend(), qPrintable(param));
            QCOMPARE(ini.keys(section), (QStringList{u"Task"_s, u"Param"_s, u"Date"_s, u"Time"_s, u"Period"_s, u"Active"_s}));
            QCOMPARE(ini.readString(section, u"Date"_s), s->date);
            QCOMPARE(ini.readString(section, u"Time"_s), s->time);
            QCOMPARE(ini.readString(section, u"Period"_s), s->period);
            QCOMPARE(ini.readString(section, u"Active"_s), s->active);
        }
    }

    void exportedText()
    {
        test::EngineFixture f;
        f.start();
        QVERIFY(f.engine->setter().SetTaskFromRequest(
                    request(u"Message"_s, 0, u"Call Anna = urgent"_s, QDate(2026, 12, 20), QTime(10, 30)))
                > 0);
        const QString file = f.root.file(u"one.ncte"_s);
        QVERIFY(ExportTasks(file, f.engine->services()));
        // Compares exact bytes: CRLF endings, a blank line after each section, and a Param whose
        // own equals sign is written as is after the key's.
        QCOMPARE(test::readAll(file), QByteArray("[Header]\r\nLanguage=English.lng\r\n\r\n"
                                                 "[1]\r\nTask=Message\r\nParam=Call Anna = urgent\r\n"
                                                 "Date=12/20/2026\r\nTime=10:30:00\r\nPeriod=0\r\nActive=1\r\n"));
    }

    void exportThatCannotBeWritten()
    {
        test::EngineFixture f;
        f.start();
        QVERIFY(f.engine->setter().SetTaskFromRequest(
                    request(u"Beep"_s, 0, {}, QDate(2026, 12, 20), QTime(10, 30)))
                > 0);
        // The subfolder is never created, so the write must fail. The test expects no file and a
        // single log line marking the failure as handled.
        const QString file = f.root.file(u"missing/tasks.ncte"_s);
        QVERIFY(!ExportTasks(file, f.engine->services()));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(f.logLines().filter(u"ExportTasks"_s).filter(u" - handled"_s).size(), 1);
    }

    void importRestoresTheList()
    {
        test::EngineFixture from;
        from.start();
        setEveryForm(from);
        const QString file = from.root.file(u"tasks.ncte"_s);
        QVERIFY(ExportTasks(file, from.engine->services()));
        // The labels of time settings 6 and 7 come back as week days with their mask.
        QStringList expected = entries(from.engine->tasks());
        // The pipes around each label limit the replacement to a whole column, so a parameter
        // containing the same words stays untouched.
        expected.replaceInStrings(u"|Working Days|"_s, u"|Daily|"_s).replaceInStrings(u"|Weekend|"_s, u"|Daily|"_s);

        const auto to = freshEngine();
        // Calls are cleared after the second engine has started, so the filter sees only the
        // import's calls: one postChangeNotice(0) for the whole import, not one per task.
        to->sim.clearCalls();
        QCOMPARE(ImportTasks(file, to->engine->services()), int(expected.size()));
        QCOMPARE(entries(to->engine->tasks()), expected);
        QCOMPARE(storedCount(*to), int(expected.size()));
        QCOMPARE(to->sim.callTexts().filter(u"postChangeNotice"_s), QStringList{u"postChangeNotice(0)"_s});
        QCOMPARE(to->prompt.shown, QStringList{});

        // Importing the same file again adds every task a second time.
        QCOMPARE(ImportTasks(file, to->engine->services()), int(expected.size()));
        // No duplicate check is made, so the list doubles.
        QCOMPARE(to->engine->tasks().count(), 2 * expected.size());
    }

    void importUnderAnotherLanguage()
    {
        test::EngineFixture from;
        from.start();
        setEveryForm(from);
        QVERIFY(from.engine->setter().SetTaskFromRequest(
                    request(u"Turn Off"_s, 0, {}, QDate(2026, 12, 21), QTime(23, 0)))
                > 0);
        const QString file = from.root.file(u"tasks.ncte"_s);
        QVERIFY(ExportTasks(file, from.engine->services()));

        const auto to = freshEngine(true);
        QCOMPARE(ImportTasks(file, to->engine->services()), from.engine->tasks().count());
        QStringList dates;
        QStringList names;
        for (const Task &t : to->engine->tasks().tasks()) {
            names << t.name;
            // Only entries whose Date column is not a fixed date are collected, so the one-shot
            // tasks drop out and the labels appear in German. The yearly entry keeps its month and
            // day before the label.
            if (!isValidFixedDate(t.dateText))
                dates << t.parameter + u": "_s + t.dateText;
        }
        names.removeDuplicates();
        names.sort();
        // Message and Turn Off each come back under a single German name.
        QCOMPARE(names, (QStringList{u"Herunterfahren"_s, u"Nachricht"_s}));
        dates.sort();
        QCOMPARE(dates, (QStringList{u"hourly: Stündlich"_s, u"month days: Monatlich"_s, u"week days: Täglich"_s,
                                     u"weekend: Täglich"_s, u"weekly 1: Montag"_s, u"weekly 2: Dienstag"_s,
                                     u"weekly 3: Mittwoch"_s, u"weekly 4: Donnerstag"_s, u"weekly 5: Freitag"_s,
                                     u"weekly 6: Samstag"_s, u"weekly 7: Sonntag"_s, u"working days: Täglich"_s,
                                     u"yearly: 3/15/Jährlich"_s}));
    }

    // How a section's name is found: "Task" or else "Event", translated from the
    // header's language (English when there is none) into the current one.
    void importedNames_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("header");       // null: no header section
        QTest::addColumn<QStringList>("nameLines");
        QTest::addColumn<QString>("imported");     // empty: refused with `error`
        QTest::addColumn<QString>("error");

        const QString english = u"English.lng"_s;
        QTest::newRow("same language") << false << english << QStringList{u"Task=Turn Off"_s} << u"Turn Off"_s << QString();
        QTest::newRow("other letter case") << false << english << QStringList{u"Task=tURN oFF"_s} << u"Turn Off"_s
                                           << QString();
        QTest::newRow("English into German") << true << english << QStringList{u"Task=Turn Off"_s}
                                             << u"Herunterfahren"_s << QString();
        QTest::newRow("no header: English") << true << QString() << QStringList{u"Task=Turn Off"_s}
                                            << u"Herunterfahren"_s << QString();
        QTest::newRow("German into German") << true << u"German.lng"_s << QStringList{u"Task=Herunterfahren"_s}
                                            << u"Herunterfahren"_s << QString();
        QTest::newRow("Event when Task is missing") << false << english << QStringList{u"Event=Beep"_s} << u"Beep"_s
                                                    << QString();
        QTest::newRow("Event when Task is empty") << false << english << QStringList{u"Task="_s, u"Event=Beep"_s}
                                                  << u"Beep"_s << QString();
        QTest::newRow("Task before Event") << false << english << QStringList{u"Task=Beep"_s, u"Event=Turn Off"_s}
                                           << u"Beep"_s << QString();
        QTest::newRow("Event translated") << true << english << QStringList{u"Event=Turn Off"_s}
                                          << u"Herunterfahren"_s << QString();
        QTest::newRow("unknown name") << false << english << QStringList{u"Task=Frobnicate"_s} << QString()
                                      << u"Frobnicate - This feature is not available!"_s;
        QTest::newRow("no name at all") << false << english << QStringList{} << QString()
                                        << u" - This feature is not available!"_s;
        // A header language that is a path translates nothing, even when it leads to a
        // language file.
        QTest::newRow("header path to a real file") << true << u"../Language/English.lng"_s
                                                    << QStringList{u"Task=Turn Off"_s} << QString()
                                                    << u"Turn Off - Diese Funktion ist nicht verfügbar!"_s;
        QTest::newRow("header path, name kept") << true << u"../x.lng"_s << QStringList{u"Task=Herunterfahren"_s}
                                                << u"Herunterfahren"_s << QString();
    }
    void importedNames()
    {
        QFETCH(bool, german);
        QFETCH(QString, header);
        QFETCH(QStringList, nameLines);
        QFETCH(QString, imported);
        QFETCH(QString, error);

        const auto f = freshEngine(german);
        const QString file = f->root.file(u"in.ncte"_s);
        QVERIFY(test::writeAll(file, exportFile(header, {entry(nameLines)})));
        // A refused section makes the import return 0, add nothing, and show a beep followed by
        // the error text.
        QCOMPARE(ImportTasks(file, f->engine->services()), imported.isEmpty() ? 0 : 1);
        if (imported.isEmpty()) {
            QCOMPARE(f->engine->tasks().count(), 0);
            QCOMPARE(f->prompt.shown, (QStringList{u"beep"_s, u"error: "_s + error}));
        } else {
            QCOMPARE(entries(f->engine->tasks()), QStringList{imported + u"||12/20/2026|10:00:00|0|on"_s});
            QCOMPARE(f->prompt.shown, QStringList{});
        }
    }

    // A name this computer cannot perform is refused alone; the sections around it load.
    void refusedKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<bool>("downloadFolder");
        QTest::addColumn<QString>("error");
        QTest::newRow("Lock Computer on the 9x family")
            << u"Lock Computer"_s << 3 << true << u"Lock Computer - This task is not available on this system!"_s;
        QTest::newRow("Send Message on the 9x family")
            << u"Send Message"_s << 5 << true << u"Send Message - This task is not available on this system!"_s;
        QTest::newRow("Download without its folder")
            << u"Download"_s << 21 << false << u"Download - The download directory does not exist!"_s;
        QTest::newRow("unknown name") << u"Frobnicate"_s << 21 << true << u"Frobnicate - This feature is not available!"_s;
        QTest::newRow("Lock Computer on NT") << u"Lock Computer"_s << 6 << true << QString();
        QTest::newRow("Download with its folder") << u"Download"_s << 21 << true << QString();
    }
    void refusedKinds()
    {
        QFETCH(QString, name);
        QFETCH(int, versionCode);
        QFETCH(bool, downloadFolder);
        QFETCH(QString, error);

        test::EngineFixture f;
        // The simulated system version is set before start(), so the engine sees it from the
        // beginning.
        f.sim.fakes().versionCode = versionCode;
        const QString downloads = f.root.file(u"downloads"_s);
        if (downloadFolder)
            QVERIFY(QDir().mkpath(downloads));
        // The download folder is always named in settings; only whether it exists on disk varies
        // between rows.
        f.setSetting(u"DownloadDir"_s, downloads);
        f.start();
        const QString file = f.root.file(u"in.ncte"_s);
        QVERIFY(test::writeAll(file, exportFile(u"English.lng"_s, {entry({u"Task=Beep"_s}),
                                                                    entry({u"Task="_s + name}),
                                                                    entry({u"Task=Turn Off"_s})})));
        // Only the middle section decides the outcome; Beep before it and Turn Off after it load
        // either way.
        const int expected = error.isEmpty() ? 3 : 2;
        QCOMPARE(ImportTasks(file, f.engine->services()), expected);
        QCOMPARE(f.engine->tasks().count(), expected);
        QCOMPARE(storedCount(f), expected);
        const QStringList shown = error.isEmpty() ? QStringList{} : QStringList{u"beep"_s, u"error: "_s + error};
        QCOMPARE(f.prompt.shown, shown);
    }

    // An unreadable value ends the import: the tasks before it stay and are saved.
    void unreadableValueEndsTheImport_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");   // null: the key is missing
        QTest::newRow("date out of range") << u"Date"_s << u"13/45/2026"_s;
        QTest::newRow("date in words") << u"Date"_s << u"next Monday"_s;
        QTest::newRow("date missing") << u"Date"_s << QString();
        QTest::newRow("day code too large") << u"Date"_s << u"99999999999"_s;
        QTest::newRow("time out of range") << u"Time"_s << u"25:00:00"_s;
        QTest::newRow("time missing") << u"Time"_s << QString();
        QTest::newRow("period in words") << u"Period"_s << u"all"_s;
    }
    void unreadableValueEndsTheImport()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);

        QStringList broken = entry({u"Task=Beep"_s});
        // Drops the key's line by its prefix, then appends the replacement at the end of the
        // section, so a null value leaves the key missing altogether.
        broken.removeIf([&](const QString &line) { return line.startsWith(key + u'='); });
        if (!value.isNull())
            broken << key + u'=' + value;

        const auto f = freshEngine();
        const QString file = f->root.file(u"in.ncte"_s);
        // The broken section sits between two good ones, so the missing Restart entry shows that
        // reading stopped at the broken section.
        QVERIFY(test::writeAll(file, exportFile(u"English.lng"_s, {entry({u"Task=Turn Off"_s}), broken,
                                                                    entry({u"Task=Restart"_s})})));
        f->sim.clearCalls();
        QCOMPARE(ImportTasks(file, f->engine->services()), 1);
        QCOMPARE(entries(f->engine->tasks()), QStringList{u"Turn Off||12/20/2026|10:00:00|0|on"_s});
        QCOMPARE(storedCount(*f), 1);
        // The first task is saved and announced even though the import stopped partway.
        QVERIFY(f->sim.callTexts().contains(u"postChangeNotice(0)"_s));
        const QStringList logged = f->logLines().filter(u"ImportTasks"_s);
        // The stop is logged once, marked as handled, and shows no prompt to the user.
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].endsWith(u" - handled"_s), qPrintable(logged[0]));
        QCOMPARE(f->prompt.shown, QStringList{});
    }

    // Values as other writers leave them: day codes of older files, a past task, an
    // "Active" that is anything but "0".
    void importedSchedules_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("shown");   // "date|time|tag|active"; empty: dropped
        // "9:00" without seconds is accepted and shown as "09:00:00". The expected tag 16384
        // equals 1 << 14.
        QTest::newRow("monthly day code") << QStringList{u"Date=-15"_s, u"Time=9:00"_s, u"Period=0"_s}
                                          << u"Monthly|09:00:00|16384|on"_s;
        QTest::newRow("week days without a mask") << QStringList{u"Date=0"_s, u"Time=9:00:00"_s, u"Period=0"_s}
                                                  << u"Daily|09:00:00|127|on"_s;
        QTest::newRow("old working days") << QStringList{u"Date=8"_s, u"Time=9:00:00"_s, u"Period=0"_s}
                                          << u"Daily|09:00:00|31|on"_s;
        QTest::newRow("old weekend") << QStringList{u"Date=9"_s, u"Time=9:00:00"_s, u"Period=0"_s}
                                     << u"Daily|09:00:00|96|on"_s;
        QTest::newRow("hourly") << QStringList{u"Date=10"_s, u"Time=0:05:00"_s, u"Period=0"_s}
                                << u"Hourly|XX:05:00|0|on"_s;
        QTest::newRow("two-digit year") << QStringList{u"Date=12/20/26"_s, u"Time=10:00:00"_s, u"Period=0"_s}
                                        << u"12/20/2026|10:00:00|0|on"_s;
        QTest::newRow("yearly 29 February") << QStringList{u"Date=2/29/2028"_s, u"Time=10:00:00"_s, u"Period=1"_s}
                                            << u"2/29/Yearly|10:00:00|1|on"_s;
        QTest::newRow("Active other than 0") << QStringList{u"Date=3"_s, u"Time=18:00:00"_s, u"Period=0"_s,
                                                            u"Active=no"_s}
                                             << u"Wednesday|18:00:00|0|on"_s;
        QTest::newRow("Active missing") << QStringList{u"Date=3"_s, u"Time=18:00:00"_s, u"Period=0"_s}
                                        << u"Wednesday|18:00:00|0|on"_s;
        QTest::newRow("inactive") << QStringList{u"Date=3"_s, u"Time=18:00:00"_s, u"Period=0"_s, u"Active=0"_s}
                                  << u"Wednesday|18:00:00|0|off"_s;
        QTest::newRow("one-shot in the past") << QStringList{u"Date=12/01/2026"_s, u"Time=10:00:00"_s, u"Period=0"_s}
                                              << QString();
    }
    void importedSchedules()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, shown);

        const auto f = freshEngine();
        const QString file = f->root.file(u"in.ncte"_s);
        QVERIFY(test::writeAll(file, exportFile(u"English.lng"_s, {QStringList{u"Task=Beep"_s} + values})));
        QCOMPARE(ImportTasks(file, f->engine->services()), shown.isEmpty() ? 0 : 1);
        QCOMPARE(entries(f->engine->tasks()), shown.isEmpty() ? QStringList{} : QStringList{u"Beep||"_s + shown});
        // Nothing may be performed during an import, not even for the dropped past one-shot.
        QCOMPARE(f->actions.performed, QStringList{});
    }

    void lockedImportAsksForThePassword_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("imported");
        QTest::newRow("cancelled") << QStringList{} << 0;
        QTest::newRow("right password") << QStringList{u"secret"_s} << 1;
    }
    void lockedImportAsksForThePassword()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, imported);

        const auto f = freshEngine();
        // The AddTask lock is what makes the import ask for a password first.
        QVERIFY(f->engine->passwordLock().setPassword(u"secret"_s, PasswordLock::AddTask,
                                                     PasswordLock::Strength::FastForTests));
        QVERIFY(f->engine->passwordLock().isLocked());
        const QString file = f->root.file(u"in.ncte"_s);
        QVERIFY(test::writeAll(file, exportFile(u"English.lng"_s, {entry({u"Task=Beep"_s})})));
        // An empty answer list stands for cancelling the prompt, and the single answer "secret"
        // matches the password that was set.
        f->prompt.passwords = answers;
        f->sim.clearCalls();
        QCOMPARE(ImportTasks(file, f->engine->services()), imported);
        QCOMPARE(f->engine->tasks().count(), imported);
        // Exactly one password prompt appears in both rows.
        QCOMPARE(f->prompt.shown.filter(u"password: "_s).size(), 1);
        // A cancelled import posts no change notice.
        QCOMPARE(f->sim.wasCalled(u"postChangeNotice"_s), imported > 0);
    }
};

// Runs the tests under a Qt application without a GUI.
QTEST_GUILESS_MAIN(TestTaskExport)
#include "tst_taskexport.moc"
