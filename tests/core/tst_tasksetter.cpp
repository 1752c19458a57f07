// Setting tasks on a started engine: the entry form, the short form and task request
// records. What is checked is what a person or a peer sees: the answer, the task list's
// entries and timers, the log line, "Nocturo.cfg", the boxes shown and the platform calls.

#include "EngineFixture.h"
#include "core/DueTime.h"
#include "core/RemoteForwarder.h"
#include "core/TaskRecord.h"
#include "core/TaskRequest.h"
#include "core/TaskTimer.h"
#include "settings/PasswordLock.h"
#include "util/FixedFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <ctime>
#include <limits>

using namespace nct;
using namespace Qt::StringLiterals;

// Makes these types usable as columns in the QTest data tables below.
Q_DECLARE_METATYPE(nct::TTaskRequest)
Q_DECLARE_METATYPE(nct::EntryForm)

namespace {

// The fixture's clock: Saturday, 12 December 2026, 08:00.
const QDateTime kNow(QDate(2026, 12, 12), QTime(8, 0));

// Builds a local date-time, in 2026 unless another year is given.
QDateTime at(int month, int day, int hour, int minute = 0, int second = 0, int year = 2026)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Milliseconds, the unit of the timers' intervals; kDay is 86,400,000.
constexpr quint32 kMinute = 60'000;
constexpr quint32 kHour = 60 * kMinute;
constexpr quint32 kDay = 24 * kHour;

// The text the entry form shows, after "error: ", for a time that is already over.
const QString kTimePassed = u"The chosen time has already passed or the interval is zero."_s;

// A peer's view of the other computers: records what it is handed.
class FakeForwarder final : public RemoteForwarder {
public:
    // Pairs each forwarded record with the address text it was sent to; a group's members arrive
    // joined by ';'.
    struct Sent {
        TTaskRequest request;
        QString addresses;
    };
    QList<Sent> sent;
    QStringList oldSent;             // "name|parameter|interval|address"
    QStringList failingAddresses;    // old-format sends to these fail
    // Maps a group name to its member addresses; "Empty" exists but has none, and an unknown name
    // gives an empty list.
    QHash<QString, QStringList> groups;
    // Maps a target to its MAC text; the two entries differ in form, bare hex versus dashes.
    QHash<QString, QString> macs;

    // Only records the request; nothing leaves the process.
    void sendTaskRequest(const TTaskRequest &request, const QString &addresses) override
    {
        sent.append({request, addresses});
    }
    // Records the send as one '|'-joined line and reports failure for any address in
    // failingAddresses, so the setter's failure handling can be checked.
    bool sendOldTaskRequest(const QString &name, const QString &parameter, quint32 intervalMs,
                            const QString &address) override
    {
        oldSent << name + u'|' + parameter + u'|' + QString::number(intervalMs) + u'|' + address;
        return !failingAddresses.contains(address);
    }
    QStringList groupMembers(const QString &group) const override { return groups.value(group); }
    QString clientMac(const QString &target) const override { return macs.value(target); }
};

// Runs a test under another local time zone.
class LocalZone {
public:
    // Remembers whether TZ was set and its value, then sets the zone and calls tzset so the C
    // library's local-time functions pick up the new zone.
    explicit LocalZone(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Puts TZ back, or removes it if it was not set before, and calls tzset again so later tests
    // see the machine's own zone.
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    // Not copyable, so the restore in the destructor runs exactly once.
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    bool m_had;
    QByteArray m_saved;
};

// Each value names the one setting or fake that a Harness changes before the engine starts.
enum Setup { Plain, NotAdmin, Win95, NoDownloadDir, Locked, RemoteOff, Forwarder, German };

struct Harness {
    test::EngineFixture f;
    FakeForwarder remote;

    // Settings and fakes are changed before f.start(), because the engine reads them at start.
    // RemoteOff also gets the recording forwarder, so the tests can see that nothing is sent even
    // though a way out exists.
    explicit Harness(Setup setup = Plain, const QString &reProtocol = QString())
    {
        remote.groups.insert(u"Empty"_s, {});
        remote.groups.insert(u"Lab"_s, {u"127.0.0.2"_s, u"127.0.0.3"_s});
        remote.macs.insert(u"127.0.0.5"_s, u"001122334455"_s);
        remote.macs.insert(u"127.0.0.6"_s, u"00-11-22-33-44-55"_s);
        switch (setup) {
        case NotAdmin: f.sim.fakes().administrator = false; break;
        case Win95: f.sim.fakes().versionCode = 4; break;
        case NoDownloadDir: f.setSetting(u"DownloadDir"_s, f.root.file(u"no such folder"_s)); break;
        case Locked: f.setSetting(u"Passw"_s, PasswordLock::hashPassword(u"secret"_s)); break;
        case RemoteOff: f.setSetting(u"Remote"_s, u"0"_s); break;
        case German: f.setSetting(u"Language"_s, u"German.lng"_s); break;
        case Plain:
        case Forwarder: break;
        }
        if (!reProtocol.isEmpty())
            f.setSetting(u"REProtocol"_s, reProtocol);
        // After this start, the setup switch cannot change settings any more; only the forwarder
        // is swapped in afterwards.
        f.start();
        // The program's own way to other computers is replaced: by a recording one, or
        // by none at all.
        f.engine->setRemoteForwarder(setup == Forwarder || setup == RemoteOff ? &remote : nullptr);
    }

    TaskSetter &setter() { return f.engine->setter(); }
    TaskList &tasks() { return f.engine->tasks(); }
    int request(const TTaskRequest &r) { return setter().SetTaskFromRequest(r); }
    // The log lines of tasks that were actually set; a refusal adds none.
    QStringList setTaskLines() const { return f.logLines().filter(u" - Set Task: "_s); }
    QString cfg() const { return f.configFile(u"Nocturo.cfg"_s); }
    // Parses the bytes of Nocturo.cfg into task records, as the next start would read them.
    QList<TaskRecord> stored() const { return unpackTaskRecords(test::readAll(cfg())).records; }
    // The pane's lines without the "Startup" line of the start.
    QStringList paneLines() const
    {
        // The pane lists its newest line first, so the start's own line is the last one.
        QStringList lines = f.engine->pane().texts();
        lines.removeLast();
        return lines;
    }
};

// Builds task request records as a peer would fill them.
struct Req {
    // Starting from fresh(kNow), fields that are not set keep fresh's values: weekDay 1,
    // dayOfMonth 50, zero offsets and mask, active true.
    TTaskRequest r = TTaskRequest::fresh(kNow);
    Req(const QString &name, int kind) { r.name = name; r.kind = kind; }
    Req &param(const QString &p) { r.parameter = p; return *this; }
    // Sets time to the full date-time value and date to the day alone, as fresh does.
    Req &when(const QDateTime &t) { r.time = toDateTimeValue(t); r.date = toDateValue(t.date()); return *this; }
    Req &offset(int h, int m, int s) { r.hours = h; r.minutes = m; r.seconds = s; return *this; }
    Req &weekDay(int d) { r.weekDay = d; return *this; }
    Req &dayOfMonth(int d) { r.dayOfMonth = d; return *this; }
    Req &mask(int m) { r.mask = m; return *this; }
    Req &target(const QString &t) { r.target = t; return *this; }
    Req &inactive() { r.active = false; return *this; }
    operator TTaskRequest() const { return r; }
};

// Builds entry forms as the window hands them over.
struct Form {
    EntryForm e;
    // Date and time default to the fixture's clock, so a Form for "in" needs only an offset.
    Form(const QString &kind, int timeSetting) { e.kindName = kind; e.timeSetting = timeSetting; e.date = kNow.date(); e.time = kNow.time(); }
    Form &param(const QString &p) { e.parameter = p; return *this; }
    Form &when(const QDateTime &t) { e.date = t.date(); e.time = t.time(); return *this; }
    Form &offset(int h, int m, int s) { e.hours = h; e.minutes = m; e.seconds = s; return *this; }
    Form &weekDays(quint32 m) { e.weekDayMask = m; return *this; }
    Form &monthDays(quint32 m) { e.monthDayMask = m; return *this; }
    Form &weekDayIndex(int i) { e.weekDayIndex = i; return *this; }
    // Marks the target as a single computer; an empty MAC is used for this computer and for
    // clients without one.
    Form &computer(const QString &caption, const QString &address, const QString &mac = QString())
    {
        e.targetCaption = caption; e.targetAddress = address; e.targetMac = mac; e.targetIsGroup = false; return *this;
    }
    // Sets only the caption and the group flag; any address or MAC set earlier stays.
    Form &group(const QString &caption) { e.targetCaption = caption; e.targetIsGroup = true; return *this; }
    operator EntryForm() const { return e; }
};

// Keeps, in call order, only the platform calls for the shutdown privilege, hibernate and suspend,
// so a test can check the sleep sequence without the rest of the call log.
QStringList powerCalls(const platform::SimPlatform &sim)
{
    QStringList power;
    for (const QString &call : sim.callTexts())
        if (call.startsWith(u"enableShutdownPrivilege"_s) || call.startsWith(u"hibernate"_s)
            || call.startsWith(u"suspend"_s))
            power << call;
    return power;
}

} // namespace

class TestTaskSetter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- SetTaskFromRequest ----

    void requestResults_data()
    {
        QTest::addColumn<TTaskRequest>("request");
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("expected");
        // When this is true, a positive answer means the record went to another computer: nothing
        // may appear in the local list, and exactly one record must have been sent.
        QTest::addColumn<bool>("forwarded");   // a positive answer that added nothing here

        // A Turn Off in 15 minutes, which the Plain setup accepts as the first task and so answers
        // with id 1.
        const Req good = Req(u"Turn Off"_s, 2).offset(0, 15, 0);
        // The administrator check comes first: this otherwise good request answers -12.
        QTest::newRow("not administrator") << TTaskRequest(good) << int(NotAdmin) << -12 << false;
        // Kind -1 is out of range and answers -2 although the name is also unknown, so the kind is
        // checked before the name.
        QTest::newRow("kind -1, before an unknown name") << TTaskRequest(Req(u"Fly Away"_s, -1)) << int(Plain) << -2 << false;
        // Kind 11 is refused just as kind -1 is; the accepted rows use kinds 0 to 10 only.
        QTest::newRow("kind 11, before the lock") << TTaskRequest(Req(u"Turn Off"_s, 11)) << int(Locked) << -2 << false;
        QTest::newRow("unknown name") << TTaskRequest(Req(u"Fly Away"_s, 2).offset(0, 15, 0)) << int(Plain) << -3 << false;
        // A target can only be served while remote control is on and a forwarder exists; otherwise
        // the answer is -3, the same as for an unknown name.
        QTest::newRow("target while remote control is off")
            << TTaskRequest(Req(good).target(u"127.0.0.2"_s)) << int(RemoteOff) << -3 << false;
        QTest::newRow("target without a way to other computers")
            << TTaskRequest(Req(good).target(u"127.0.0.2"_s)) << int(Plain) << -3 << false;
        // A parameter of only blanks counts as missing.
        QTest::newRow("Message with blanks only")
            << TTaskRequest(Req(u"Message"_s, 2).offset(0, 15, 0).param(u"   "_s)) << int(Plain) << -4 << false;
        QTest::newRow("missing parameter, before the lock")
            << TTaskRequest(Req(u"Start_Application"_s, 2).offset(0, 15, 0)) << int(Locked) << -4 << false;
        QTest::newRow("Wake On LAN, neither target nor parameter")
            << TTaskRequest(Req(u"Wake On LAN"_s, 2).offset(0, 15, 0)) << int(Plain) << -4 << false;
        // For Wake On LAN, a parameter does not replace a target.
        QTest::newRow("Wake On LAN, a parameter but no target")
            << TTaskRequest(Req(u"Wake On LAN"_s, 2).offset(0, 15, 0).param(u"001122334455"_s)) << int(Plain) << -4 << false;
        QTest::newRow("Lock Computer on the 9x family")
            << TTaskRequest(Req(u"Lock Computer"_s, 2).offset(0, 15, 0)) << int(Win95) << -6 << false;
        QTest::newRow("Send Message on the 9x family")
            << TTaskRequest(Req(u"Send Message"_s, 2).offset(0, 15, 0).param(u"bob hi"_s)) << int(Win95) << -6 << false;
        QTest::newRow("Download without its folder")
            << TTaskRequest(Req(u"Download"_s, 2).offset(0, 15, 0).param(u"http://127.0.0.1/f"_s)) << int(NoDownloadDir) << -7 << false;
        QTest::newRow("locked") << TTaskRequest(good) << int(Locked) << -8 << false;
        // The lock answers -8 before the time is looked at, so a locked program never reveals -9.
        QTest::newRow("locked, before a passed time")
            << TTaskRequest(Req(u"Turn Off"_s, 0).when(kNow.addSecs(-1))) << int(Locked) << -8 << false;
        QTest::newRow("once, one second ago") << TTaskRequest(Req(u"Turn Off"_s, 0).when(kNow.addSecs(-1))) << int(Plain) << -9 << false;
        QTest::newRow("once, now") << TTaskRequest(Req(u"Turn Off"_s, 0).when(kNow)) << int(Plain) << -9 << false;
        QTest::newRow("after a date, still passed")
            << TTaskRequest(Req(u"Turn Off"_s, 1).when(kNow.addSecs(-7200)).offset(1, 0, 0)) << int(Plain) << -9 << false;
        // Kind 2 with a zero offset lies at the present moment, which counts as passed.
        QTest::newRow("in 0:00:00") << TTaskRequest(Req(u"Turn Off"_s, 2)) << int(Plain) << -9 << false;
        TTaskRequest nan = Req(u"Turn Off"_s, 0);
        nan.time = std::numeric_limits<double>::quiet_NaN();
        // A NaN time gives no date-time at all and is refused as a passed time, not as a malformed
        // request.
        QTest::newRow("time that is no date-time value") << nan << int(Plain) << -9 << false;
        QTest::newRow("group without members")
            << TTaskRequest(Req(good).target(u"Empty"_s)) << int(Forwarder) << -10 << false;
        // Week days run from 1 to 7; both 0 and 8 give -13.
        QTest::newRow("week day 8") << TTaskRequest(Req(u"Turn Off"_s, 8).weekDay(8)) << int(Plain) << -13 << false;
        QTest::newRow("week day 0") << TTaskRequest(Req(u"Turn Off"_s, 8).weekDay(0)) << int(Plain) << -13 << false;
        // dayOfMonth 50 leaves the choice to the mask, and a mask of 0 names no day. Day 32 is
        // refused even with a mask set.
        QTest::newRow("month days: none") << TTaskRequest(Req(u"Turn Off"_s, 9).dayOfMonth(50).mask(0)) << int(Plain) << -14 << false;
        QTest::newRow("day of month 32") << TTaskRequest(Req(u"Turn Off"_s, 9).dayOfMonth(32).mask(4)) << int(Plain) << -14 << false;
        // An hourly task needs its minute in 0..59.
        QTest::newRow("hourly at minute 60") << TTaskRequest(Req(u"Turn Off"_s, 4).offset(0, 60, 0)) << int(Plain) << -15 << false;
        QTest::newRow("hourly at minute -1") << TTaskRequest(Req(u"Turn Off"_s, 4).offset(0, -1, 0)) << int(Plain) << -15 << false;
        // A negative part of the offset gives -17 for kinds 1 and 2, even when another part (90
        // minutes) would make the total positive.
        QTest::newRow("negative hours, kind 1")
            << TTaskRequest(Req(u"Turn Off"_s, 1).when(kNow).offset(-1, 0, 0)) << int(Plain) << -17 << false;
        QTest::newRow("negative hours, kind 2") << TTaskRequest(Req(u"Turn Off"_s, 2).offset(-1, 90, 0)) << int(Plain) << -17 << false;
        // Two billion hours point past the year 9999; this is refused as -9, without overflowing
        // into another answer.
        QTest::newRow("in, past the year 9999") << TTaskRequest(Req(u"Turn Off"_s, 2).offset(2'000'000'000, 0, 0)) << int(Plain) << -9 << false;
        QTest::newRow("after a date, past the year 9999")
            << TTaskRequest(Req(u"Turn Off"_s, 1).when(kNow).offset(2'000'000'000, 0, 0)) << int(Plain) << -9 << false;
        QTest::newRow("negative seconds, kind 2") << TTaskRequest(Req(u"Turn Off"_s, 2).offset(0, 5, -1)) << int(Plain) << -17 << false;
        QTest::newRow("a good request: its id") << TTaskRequest(good) << int(Plain) << 1 << false;
        // The blanks around the address are trimmed before it is handed to the forwarder.
        QTest::newRow("forwarded to an address") << TTaskRequest(Req(good).target(u" 127.0.0.2 "_s)) << int(Forwarder) << 1 << true;
    }
    void requestResults()
    {
        QFETCH(TTaskRequest, request);
        QFETCH(int, setup);
        QFETCH(int, expected);
        QFETCH(bool, forwarded);
        // Each row builds its own engine, so ids and files start fresh.
        Harness h(static_cast<Setup>(setup));

        QCOMPARE(h.request(request), expected);
        // A request never shows anything to the person at this computer.
        QCOMPARE(h.f.prompt.shown, QStringList{});
        // For a task kept here, the answer is its id, the task is stored, and nothing is
        // forwarded.
        if (expected > 0 && !forwarded) {
            QCOMPARE(h.tasks().count(), 1);
            QCOMPARE(h.tasks().at(0).id, expected);
            QCOMPARE(h.stored().size(), 1);
            QCOMPARE(h.remote.sent.size(), 0);
            return;
        }
        // Refused or sent away: nothing changes here.
        QCOMPARE(h.tasks().count(), 0);
        QCOMPARE(h.tasks().timerCount(), 0);
        QCOMPARE(h.setTaskLines(), QStringList{});
        QVERIFY(!QFile::exists(h.cfg()));
        QCOMPARE(h.remote.sent.size(), forwarded ? 1 : 0);
        if (forwarded)
            QCOMPARE(h.remote.sent.at(0).addresses, u"127.0.0.2"_s);
    }

    void requestColumns_data()
    {
        QTest::addColumn<TTaskRequest>("request");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<quint32>("tag");
        // kDueNever marks a task due beyond what the timer can hold: the timer exists but is not
        // running.
        QTest::addColumn<quint32>("interval");   // kDueNever: the timer waits disabled
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("keptOverRestart");

        const QString off = u"Turn Off"_s;
        // The last two columns default to an active task that is also kept over a restart.
        auto row = [&](const char *tag, const Req &r, const QString &name, const QString &param, const QString &date,
                       const QString &time, quint32 mask, quint32 interval, bool active = true, bool kept = true) {
            QTest::newRow(tag) << TTaskRequest(r) << name << param << date << time << mask << interval << active << kept;
        };
        // From Saturday 08:00 to 24 December 20:30 is 12 days, 12 hours and 30 minutes.
        row("once", Req(off, 0).when(at(12, 24, 20, 30)), off, {}, u"12/24/2026"_s, u"20:30:00"_s, 0, 12 * kDay + 12 * kHour + 30 * kMinute);
        // 2^32 milliseconds is about 49.71 days, the most a 32-bit interval holds; 1 March 2027
        // lies further off, so the timer is left stopped.
        row("once, beyond 49.71 days", Req(off, 0).when(at(3, 1, 8, 0, 0, 2027)), off, {}, u"03/01/2027"_s, u"08:00:00"_s, 0, kDueNever);
        // 07:00 plus 1:30:15 gives 08:30:15, which is 30 minutes and 15 seconds after the clock's
        // 08:00.
        row("after a date and time", Req(off, 1).when(at(12, 12, 7)).offset(1, 30, 15), off, {}, u"12/12/2026"_s,
            u"08:30:15"_s, 0, 30 * kMinute + 15'000);
        // 23:00 plus two hours crosses midnight to 01:00 on the 13th, 17 hours from now.
        row("after a date and time, past midnight", Req(off, 1).when(at(12, 12, 23)).offset(2, 0, 0), off, {},
            u"12/13/2026"_s, u"01:00:00"_s, 0, 17 * kHour);
        // 65537 hours are taken in full, with no cut to 16 bits. From 07:30 that lands on 4 June
        // 2034 at 00:30, far past the timer's range.
        row("after a date, offset past 16 bits", Req(off, 1).when(at(12, 12, 7, 30)).offset(65537, 0, 0), off, {},
            u"06/04/2034"_s, u"00:30:00"_s, 0, kDueNever);
        row("in", Req(off, 2).offset(1, 0, 30), off, {}, u"12/12/2026"_s, u"09:00:30"_s, 0, kHour + 30'000);
        // "Now" runs after 2 ms and is not checked after a restart.
        row("now", Req(off, 3), off, {}, u"12/12/2026"_s, u"08:00:00"_s, 0, 2, true, false);
        // Hourly keeps only the minute and second. The next 08:05 is 5 minutes away, and the hour
        // shows as XX.
        row("hourly", Req(off, 4).offset(0, 5, 0), off, {}, u"Hourly"_s, u"XX:05:00"_s, 0, 5 * kMinute);
        // Seconds 70 are shown as typed, but the interval counts 5 minutes and 70 seconds, which
        // is 370,000 ms. The restart below shows it as XX:06:10.
        row("hourly, seconds past 59", Req(off, 4).offset(0, 5, 70), off, {}, u"Hourly"_s, u"XX:05:70"_s, 0, 370'000);
        // Kind 5 without a mask fills in all seven days (127); 09:00 today is one hour away.
        row("daily, no mask", Req(off, 5).when(at(12, 12, 9)), off, {}, u"Daily"_s, u"09:00:00"_s, 127, kHour);
        // Kind 6 fills in the five working days (31). Today is Saturday, so the next run is Monday
        // 09:00, two days and one hour away.
        row("working days, no mask", Req(off, 6).when(at(12, 12, 9)), off, {}, u"Daily"_s, u"09:00:00"_s, 31, 2 * kDay + kHour);
        // Kind 7 fills in the weekend (96), which includes today, Saturday, so the run is in one
        // hour.
        row("weekend, no mask", Req(off, 7).when(at(12, 12, 9)), off, {}, u"Daily"_s, u"09:00:00"_s, 96, kHour);
        // A given mask wins over the kind. Mask 4 is bit 2, Wednesday, which is four days and one
        // hour after Saturday 08:00.
        row("daily, Wednesday only", Req(off, 5).when(at(12, 12, 9)).mask(4), off, {}, u"Daily"_s, u"09:00:00"_s, 4, 4 * kDay + kHour);
        // weekDay 1 is Monday, two days from Saturday at the same 08:00.
        row("weekly on Monday", Req(off, 8).when(at(12, 12, 8)).weekDay(1), off, {}, u"Monday"_s, u"08:00:00"_s, 0, 2 * kDay);
        // weekDay 6 is Saturday, but 07:00 has passed today, so the run is next Saturday: 7 days
        // less 1 hour.
        row("weekly on Saturday, passed today", Req(off, 8).when(at(12, 12, 7)).weekDay(6), off, {}, u"Saturday"_s,
            u"07:00:00"_s, 0, 7 * kDay - kHour);
        // A day of month of 31 wins over mask 5 and becomes bit 30. 31 December 08:00 is 19 days
        // away.
        row("day of month 31 over the mask", Req(off, 9).when(at(12, 12, 8)).dayOfMonth(31).mask(5), off, {}, u"Monthly"_s,
            u"08:00:00"_s, 1u << 30, 19 * kDay);
        // dayOfMonth 50 takes the mask. Mask 2 is bit 1, the 2nd, and 2 January is 21 days away.
        row("month days by the mask", Req(off, 9).when(at(12, 12, 8)).dayOfMonth(50).mask(2), off, {}, u"Monthly"_s,
            u"08:00:00"_s, 2, 21 * kDay);
        // -13 is taken as day 13 (bit 12), which is tomorrow.
        row("negative day of month", Req(off, 9).when(at(12, 12, 8)).dayOfMonth(-13), off, {}, u"Monthly"_s, u"08:00:00"_s,
            1u << 12, kDay);
        // Yearly keeps month and day. 25 December is 13 days away, and the date column shows the
        // month and day followed by Yearly.
        row("yearly", Req(off, 10).when(at(12, 25, 8)).mask(1), off, {}, u"12/25/Yearly"_s, u"08:00:00"_s, 1, 13 * kDay);
        // An inactive task still gets a running timer; only the timer's name changes, from NoW to
        // PNoW, as checked below.
        row("inactive", Req(off, 2).offset(0, 15, 0).inactive(), off, {}, u"12/12/2026"_s, u"08:15:00"_s, 0, 15 * kMinute, false);
        row("parameter dropped", Req(off, 2).offset(0, 15, 0).param(u"now!"_s), off, {}, u"12/12/2026"_s, u"08:15:00"_s, 0,
            15 * kMinute);
        // Eject CD-ROM keeps its parameter, while Turn Off drops one.
        row("Eject CD-ROM keeps its drive", Req(u"Eject CD-ROM"_s, 2).offset(0, 15, 0).param(u"E"_s), u"Eject CD-ROM"_s,
            u"E"_s, u"12/12/2026"_s, u"08:15:00"_s, 0, 15 * kMinute);
        row("Message keeps its text", Req(u"Message"_s, 2).offset(0, 15, 0).param(u"Backup done"_s), u"Message"_s,
            u"Backup done"_s, u"12/12/2026"_s, u"08:15:00"_s, 0, 15 * kMinute);
        // The name is matched in any letter case but stored exactly as sent.
        row("name in other letter case", Req(u"tURN oFF"_s, 2).offset(0, 15, 0), u"tURN oFF"_s, {}, u"12/12/2026"_s,
            u"08:15:00"_s, 0, 15 * kMinute);
        // With Send Message, the target goes into the parameter as "target text" instead of
        // causing a forward, so the task stays here.
        row("Send Message with a target", Req(u"Send Message"_s, 2).offset(0, 15, 0).param(u"Lunch"_s).target(u"127.0.0.7"_s),
            u"Send Message"_s, u"127.0.0.7 Lunch"_s, u"12/12/2026"_s, u"08:15:00"_s, 0, 15 * kMinute);
        // A known client's MAC, a star and the target make up the Wake On LAN parameter.
        row("Wake On LAN, known client", Req(u"Wake On LAN"_s, 2).offset(0, 15, 0).target(u"127.0.0.5"_s), u"Wake On LAN"_s,
            u"001122334455*127.0.0.5"_s, u"12/12/2026"_s, u"08:15:00"_s, 0, 15 * kMinute);
        // The MAC and star are cut to 13 characters before the target is added.
        // "00-11-22-33-44-55*" becomes "00-11-22-33-4".
        row("Wake On LAN, MAC and star cut to 13", Req(u"Wake On LAN"_s, 2).offset(0, 15, 0).target(u"127.0.0.6"_s),
            u"Wake On LAN"_s, u"00-11-22-33-4127.0.0.6"_s, u"12/12/2026"_s, u"08:15:00"_s, 0, 15 * kMinute);
        // Without a known MAC only "*target" remains, and the request's own parameter is not used.
        row("Wake On LAN, unknown target, own parameter dropped",
            Req(u"Wake On LAN"_s, 2).offset(0, 15, 0).param(u"AABBCCDDEEFF"_s).target(u"Lab"_s), u"Wake On LAN"_s,
            u"*Lab"_s, u"12/12/2026"_s, u"08:15:00"_s, 0, 15 * kMinute);
    }
    void requestColumns()
    {
        QFETCH(TTaskRequest, request);
        QFETCH(QString, name);
        QFETCH(QString, parameter);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QFETCH(quint32, tag);
        QFETCH(quint32, interval);
        QFETCH(bool, active);
        QFETCH(bool, keptOverRestart);
        // The recording forwarder is present, so the check that nothing was sent shows these rows
        // are kept here, including those with a target.
        Harness h(Forwarder);

        const int id = h.request(request);
        QCOMPARE(id, 1);
        QCOMPARE(h.remote.sent.size(), 0);
        QCOMPARE(h.tasks().count(), 1);
        const Task &task = h.tasks().at(0);
        QCOMPARE(task.name, name);
        QCOMPARE(task.parameter, parameter);
        QCOMPARE(task.dateText, dateText);
        QCOMPARE(task.timeText, timeText);
        QCOMPARE(task.tag, tag);
        QCOMPARE(task.active, active);

        const TaskTimer *timer = h.tasks().timerOf(id);
        QVERIFY(timer);
        // The timer's name is NoW or PNoW followed by the id, depending on whether the task is
        // active.
        QCOMPARE(timer->name(), (active ? u"NoW"_s : u"PNoW"_s) + QString::number(id));
        if (interval == kDueNever) {
            QVERIFY(!timer->isActive());
        } else {
            QVERIFY(timer->isActive());
            QCOMPARE(timer->interval(), interval);
        }

        QCOMPARE(h.setTaskLines().size(), 1);
        // The log line ends with name, parameter, date and time, separated by " | ".
        const QString logged = u" - Set Task: "_s + name + u" | "_s + parameter + u" | "_s + dateText + u" | "_s + timeText;
        QVERIFY2(h.setTaskLines().at(0).endsWith(logged), qPrintable(h.setTaskLines().at(0)));

        // What was written is read back as the same entry by the next start.
        if (!keptOverRestart)
            return;
        QCOMPARE(h.stored().size(), 1);
        // Seconds past 59 come back as the minutes and seconds they add up to.
        const QString timeAfterRestart =
            QByteArray(QTest::currentDataTag()) == "hourly, seconds past 59" ? u"XX:06:10"_s : timeText;
        // A second start reads the tasks back from Nocturo.cfg.
        h.f.start();
        QCOMPARE(h.tasks().count(), 1);
        const Task &again = h.tasks().at(0);
        QCOMPARE(again.name, name);
        QCOMPARE(again.parameter, parameter);
        QCOMPARE(again.dateText, dateText);
        QCOMPARE(again.timeText, timeAfterRestart);
        QCOMPARE(again.active, active);
    }

    // Keyboard and custom tasks are names like the built-in ones, any letter case.
    void keyboardAndCustomTasks()
    {
        test::EngineFixture f;
        // The files are written before start, so their task names are known when requests arrive.
        QVERIFY(test::writeAll(f.configFile(u"Keyboard.ini"_s), "[Save All]\r\nKey=83\r\n"));
        QVERIFY(test::writeAll(f.configFile(u"CustomTasks.ini"_s), "[Backup Job]\r\nMethod=0\r\n"));
        f.start();
        TaskSetter &setter = f.engine->setter();
        // A keyboard task name is matched in any letter case and kept as sent.
        QCOMPARE(setter.SetTaskFromRequest(Req(u"save all"_s, 2).offset(0, 5, 0)), 1);
        // A custom task gets the next id, and its parameter is dropped, as the check on its
        // parameter below shows.
        QCOMPARE(setter.SetTaskFromRequest(Req(u"Backup Job"_s, 2).offset(0, 6, 0).param(u"dropped"_s)), 2);
        // A name found in neither file nor in the built-in list is refused with -3.
        QCOMPARE(setter.SetTaskFromRequest(Req(u"Restore Job"_s, 2).offset(0, 6, 0)), -3);
        const TaskList &list = f.engine->tasks();
        QCOMPARE(list.at(0).name, u"save all"_s);
        QCOMPARE(list.at(1).parameter, QString());
        // Keyboard and custom tasks each show their own picture index in the task column.
        QCOMPARE(list.data(list.index(0, TaskList::ColTask), TaskList::ImageIndexRole).toInt(), 4);
        QCOMPARE(list.data(list.index(1, TaskList::ColTask), TaskList::ImageIndexRole).toInt(), 49);
        // A built-in name shows its kind's picture.
        QVERIFY(setter.SetTask(u"Beep"_s, QString(), 1000));
        QCOMPARE(list.data(list.index(list.indexOfId(3), TaskList::ColTask), TaskList::ImageIndexRole).toInt(), 19);
    }

    // An English name works under another language and is stored in that language.
    void requestUnderGerman_data()
    {
        QTest::addColumn<TTaskRequest>("request");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dateText");
        // Under the German language file, an English name is taken and stored as the German name.
        // The date column is written in German too.
        QTest::newRow("English name") << TTaskRequest(Req(u"Turn Off"_s, 5).when(at(12, 12, 9))) << 1 << u"Herunterfahren"_s << u"Täglich"_s;
        QTest::newRow("English name, other case") << TTaskRequest(Req(u"tURN oFF"_s, 8).when(at(12, 12, 9)))
                                                  << 1 << u"Herunterfahren"_s << u"Montag"_s;
        QTest::newRow("German name") << TTaskRequest(Req(u"Herunterfahren"_s, 2).offset(0, 15, 0)) << 1
                                     << u"Herunterfahren"_s << u"12/12/2026"_s;
        QTest::newRow("English name with a parameter")
            << TTaskRequest(Req(u"Start_Application"_s, 2).offset(0, 15, 0).param(u"/bin/true"_s)) << 1
            << u"Programm_starten"_s << u"12/12/2026"_s;
        QTest::newRow("unknown in both") << TTaskRequest(Req(u"Fly Away"_s, 2).offset(0, 15, 0)) << -3 << QString() << QString();
        // The parameter rule still applies after the name is translated: Message without a text
        // gives -4.
        QTest::newRow("English parameter check after translation")
            << TTaskRequest(Req(u"Message"_s, 2).offset(0, 15, 0)) << -4 << QString() << QString();
    }
    void requestUnderGerman()
    {
        QFETCH(TTaskRequest, request);
        QFETCH(int, expected);
        QFETCH(QString, name);
        QFETCH(QString, dateText);
        Harness h(German);
        // Makes sure the setting really switched the language, so the rows test translation and
        // not plain English.
        QCOMPARE(h.f.engine->currentLanguage(), u"German.lng"_s);

        QCOMPARE(h.request(request), expected);
        if (expected < 0) {
            QCOMPARE(h.tasks().count(), 0);
            return;
        }
        QCOMPARE(h.tasks().at(0).name, name);
        QCOMPARE(h.tasks().at(0).dateText, dateText);
        // The German name is what reaches Nocturo.cfg as well.
        QCOMPARE(h.stored().value(0).name, name);
    }

    void forwardedRecords_data()
    {
        QTest::addColumn<TTaskRequest>("request");
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<qint32>("mask");
        QTest::addColumn<qint32>("weekDay");
        QTest::addColumn<QString>("parameter");
        // When forwarding, kind 6's empty mask is filled with the working days (31). An inactive
        // request is still sent as active, and the target is cleared.
        QTest::newRow("address, daily mask filled in")
            << TTaskRequest(Req(u"Turn Off"_s, 6).when(at(12, 12, 9)).target(u"127.0.0.2"_s).inactive()) << u"127.0.0.2"_s
            << 31 << 1 << QString();
        // A group is expanded to its members joined by ';'. Day of month 31 is sent as mask bit
        // 30.
        QTest::newRow("group, day of month as mask")
            << TTaskRequest(Req(u"Turn Off"_s, 9).when(at(12, 12, 9)).dayOfMonth(31).target(u"Lab"_s)) << u"127.0.0.2;127.0.0.3"_s
            << qint32(1u << 30) << 1 << QString();
        // Message keeps its parameter. A weekly request keeps its week day, and its mask stays 0.
        QTest::newRow("parameter kept, weekly day kept")
            << TTaskRequest(Req(u"Message"_s, 8).when(at(12, 12, 9)).weekDay(3).param(u"Hello"_s).target(u"127.0.0.4"_s))
            << u"127.0.0.4"_s << 0 << 3 << u"Hello"_s;
        // Restart takes no parameter, so the junk is dropped from the forwarded record.
        QTest::newRow("parameter of a kind without one dropped")
            << TTaskRequest(Req(u"Restart"_s, 2).offset(0, 5, 0).param(u"junk"_s).target(u"127.0.0.4"_s)) << u"127.0.0.4"_s
            << 0 << 1 << QString();
    }
    void forwardedRecords()
    {
        QFETCH(TTaskRequest, request);
        QFETCH(QString, addresses);
        QFETCH(qint32, mask);
        QFETCH(qint32, weekDay);
        QFETCH(QString, parameter);
        Harness h(Forwarder);

        // A forwarded request answers 1 and adds nothing to the local list.
        QCOMPARE(h.request(request), 1);
        QCOMPARE(h.tasks().count(), 0);
        QCOMPARE(h.remote.sent.size(), 1);
        QCOMPARE(h.remote.sent.at(0).addresses, addresses);
        const TTaskRequest &out = h.remote.sent.at(0).request;
        QCOMPARE(out.name, request.name);
        QCOMPARE(out.parameter, parameter);
        QCOMPARE(out.kind, request.kind);
        QCOMPARE(out.time, request.time);
        QCOMPARE(out.mask, mask);
        QCOMPARE(out.weekDay, weekDay);
        // The forwarded record carries no target, and it is always marked active, as every row
        // checks.
        QCOMPARE(out.target, QString());
        QVERIFY(out.active);
    }

    void oldRequestFormat()
    {
        // Format 0: the name, parameter and interval to each member; a failed send is
        // told in the pane and the log and makes the answer -10.
        Harness h(Forwarder, u"0"_s);
        h.remote.failingAddresses << u"127.0.0.3"_s;
        // Ten minutes are sent as 600000 ms to each group member. One failed member makes the
        // answer -10, although the other send succeeded.
        QCOMPARE(h.request(Req(u"Turn Off"_s, 2).offset(0, 10, 0).target(u"Lab"_s)), -10);
        QCOMPARE(h.remote.oldSent, (QStringList{u"Turn Off||600000|127.0.0.2"_s, u"Turn Off||600000|127.0.0.3"_s}));
        // A failed send is told in the pane by its address.
        QCOMPARE(h.paneLines(), QStringList{u"12/12/2026, 08:00:00 : 127.0.0.3: Connection failed"_s});
        QCOMPARE(h.f.engine->pane().lines().first().color, MessagePane::Color::Green);
        QCOMPARE(h.f.logLines().filter(u"127.0.0.3"_s).size(), 1);

        // With every send succeeding, the answer is 1 and nothing is kept here.
        QCOMPARE(h.request(Req(u"Turn Off"_s, 2).offset(0, 10, 0).target(u"127.0.0.2"_s)), 1);
        QCOMPARE(h.tasks().count(), 0);
        QCOMPARE(h.remote.sent.size(), 0);

        // Any other format: the task stays here.
        Harness other(Forwarder, u"7"_s);
        QCOMPARE(other.request(Req(u"Turn Off"_s, 2).offset(0, 10, 0).target(u"127.0.0.2"_s)), 1);
        QCOMPARE(other.tasks().count(), 1);
        QCOMPARE(other.remote.sent.size() + other.remote.oldSent.size(), 0);
    }

    void idsCountOnAndAreNotReused()
    {
        Harness h;
        const TTaskRequest r = Req(u"Beep"_s, 2).offset(0, 15, 0);
        QCOMPARE(h.request(r), 1);
        // A refusal does not use up an id, so the next good request gets 2.
        QCOMPARE(h.request(Req(u"Fly Away"_s, 2).offset(0, 15, 0)), -3);   // a refusal takes no id
        QCOMPARE(h.request(r), 2);
        QVERIFY(h.setter().SetTask(u"Beep"_s, QString(), 1000));
        QVERIFY(h.tasks().indexOfId(3) >= 0);
        h.tasks().removeAt(h.tasks().indexOfId(3));
        h.tasks().removeAt(h.tasks().indexOfId(2));
        // Ids 2 and 3 are gone, yet the entry form gets 4, so ids are never handed out twice.
        QVERIFY(h.setter().SetTask(Form(u"Beep"_s, 2).offset(0, 1, 0)));
        QCOMPARE(h.request(r), 5);
        QCOMPARE(h.tasks().timerOf(4)->name(), u"NoW4"_s);
        QCOMPARE(h.tasks().timerOf(5)->name(), u"NoW5"_s);
        // Three timers remain, for ids 1, 4 and 5.
        QCOMPARE(h.tasks().timerCount(), 3);
        // The same task can be set twice; every one is stored.
        QCOMPARE(h.stored().size(), 3);
    }

    // ---- SetTask, window form ----

    void formRefusals_data()
    {
        QTest::addColumn<EntryForm>("form");
        QTest::addColumn<int>("setup");
        QTest::addColumn<QStringList>("shown");
        const QStringList none;
        // Every error box follows a beep; rows that expect no lines at all are refused silently.
        const QStringList passed{u"beep"_s, u"error: "_s + kTimePassed};
        const QStringList noParameter{u"beep"_s, u"error: Parameter?"_s};

        // Without a task kind, "Task?" is shown before any other check.
        QTest::newRow("no kind") << EntryForm(Form(QString(), 2).offset(0, 5, 0)) << int(Plain)
                                 << QStringList{u"beep"_s, u"error: Task?"_s};
        // The missing kind is found before the empty week-day list would be.
        QTest::newRow("no kind, before an empty week-day list") << EntryForm(Form(QString(), 5)) << int(Plain)
                                                                << QStringList{u"beep"_s, u"error: Task?"_s};
        // Kinds 5, 7 and 9 without any days are refused without a beep or a box.
        QTest::newRow("daily without days") << EntryForm(Form(u"Turn Off"_s, 5)) << int(Plain) << none;
        QTest::newRow("weekend without days") << EntryForm(Form(u"Turn Off"_s, 7)) << int(Plain) << none;
        QTest::newRow("month days without days") << EntryForm(Form(u"Turn Off"_s, 9)) << int(Plain) << none;
        // The empty week-day list is found before the missing Message text, so nothing is shown.
        QTest::newRow("empty week days, before the parameter") << EntryForm(Form(u"Message"_s, 6)) << int(Plain) << none;
        QTest::newRow("Message with blanks only") << EntryForm(Form(u"Message"_s, 2).offset(0, 5, 0).param(u"  "_s))
                                                  << int(Plain) << noParameter;
        QTest::newRow("Start_Application without a path") << EntryForm(Form(u"Start_Application"_s, 2).offset(0, 5, 0))
                                                           << int(Plain) << noParameter;
        QTest::newRow("Defragmenter without a drive") << EntryForm(Form(u"Defragmenter"_s, 2).offset(0, 5, 0)) << int(Plain)
                                                      << noParameter;
        QTest::newRow("Send Message to a computer without text")
            << EntryForm(Form(u"Send Message"_s, 2).offset(0, 5, 0).computer(u"Office"_s, u"127.0.0.2"_s)) << int(Plain)
            << noParameter;
        // The missing sound file is reported rather than the passed time, so the parameter is
        // checked first.
        QTest::newRow("missing parameter, before a passed time") << EntryForm(Form(u"Sound"_s, 0).when(kNow.addSecs(-1)))
                                                                 << int(Plain) << noParameter;
        // Wake On LAN aimed at this computer needs a MAC; without one the box asks "Remote IP?".
        QTest::newRow("Wake On LAN here without a MAC") << EntryForm(Form(u"Wake On LAN"_s, 2).offset(0, 5, 0)) << int(Plain)
                                                       << QStringList{u"beep"_s, u"error: Remote IP?"_s};
        // The caption is trimmed and matched in any letter case to recognise this computer.
        QTest::newRow("Wake On LAN, this computer in other case")
            << EntryForm(Form(u"Wake On LAN"_s, 2).offset(0, 5, 0).computer(u" this COMPUTER "_s, QString())) << int(Plain)
            << QStringList{u"beep"_s, u"error: Remote IP?"_s};
        QTest::newRow("Lock Computer on the 9x family") << EntryForm(Form(u"Lock Computer"_s, 2).offset(0, 5, 0)) << int(Win95)
                                                        << QStringList{u"beep"_s, u"error: This task is not available on this system"_s};
        QTest::newRow("Download without its folder")
            << EntryForm(Form(u"Download"_s, 2).offset(0, 5, 0).param(u"http://127.0.0.1/f"_s)) << int(NoDownloadDir)
            << QStringList{u"beep"_s, u"error: The download directory does not exist"_s};
        QTest::newRow("once, one second ago") << EntryForm(Form(u"Turn Off"_s, 0).when(kNow.addSecs(-1))) << int(Plain) << passed;
        QTest::newRow("once, now") << EntryForm(Form(u"Turn Off"_s, 0).when(kNow)) << int(Plain) << passed;
        // 08:00 on 11 December plus 23:59:59 gives 07:59:59 today, one second before the clock.
        QTest::newRow("after a date, still passed")
            << EntryForm(Form(u"Turn Off"_s, 1).when(at(12, 11, 8)).offset(23, 59, 59)) << int(Plain) << passed;
        QTest::newRow("in 0:00:00") << EntryForm(Form(u"Turn Off"_s, 2)) << int(Plain) << passed;
        // The time is checked here even when the task is meant for another computer.
        QTest::newRow("passed time, for another computer")
            << EntryForm(Form(u"Turn Off"_s, 0).when(kNow.addSecs(-1)).computer(u"Office"_s, u"127.0.0.2"_s)) << int(Forwarder)
            << passed;
    }
    void formRefusals()
    {
        QFETCH(EntryForm, form);
        QFETCH(int, setup);
        QFETCH(QStringList, shown);
        Harness h(static_cast<Setup>(setup));

        // A refused form returns false, shows exactly the listed boxes, and writes, logs and sends
        // nothing.
        QVERIFY(!h.setter().SetTask(form));
        QCOMPARE(h.f.prompt.shown, shown);
        QCOMPARE(h.tasks().count(), 0);
        QCOMPARE(h.setTaskLines(), QStringList{});
        QVERIFY(!QFile::exists(h.cfg()));
        QCOMPARE(h.remote.sent.size(), 0);
    }

    void formColumns_data()
    {
        QTest::addColumn<EntryForm>("form");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<quint32>("tag");
        QTest::addColumn<quint32>("interval");
        const QString off = u"Turn Off"_s;
        auto row = [](const char *name, const Form &f, const QString &date, const QString &time, quint32 tag, quint32 interval) {
            QTest::newRow(name) << EntryForm(f) << date << time << tag << interval;
        };
        row("0 at date and time", Form(off, 0).when(at(12, 24, 20, 30)), u"12/24/2026"_s, u"20:30:00"_s, 0,
            12 * kDay + 12 * kHour + 30 * kMinute);
        row("1 after date and time", Form(off, 1).when(at(12, 12, 7)).offset(1, 30, 15), u"12/12/2026"_s, u"08:30:15"_s, 0,
            30 * kMinute + 15'000);
        row("1 past midnight", Form(off, 1).when(at(12, 12, 23)).offset(2, 0, 0), u"12/13/2026"_s, u"01:00:00"_s, 0, 17 * kHour);
        // As with requests, the full 65537 hours are added, and the result lies past the timer's
        // range.
        row("1 offset past 16 bits", Form(off, 1).when(at(12, 12, 7, 30)).offset(65537, 0, 0), u"06/04/2034"_s,
            u"00:30:00"_s, 0, kDueNever);
        row("2 in", Form(off, 2).offset(0, 15, 0), u"12/12/2026"_s, u"08:15:00"_s, 0, 15 * kMinute);
        // A plain offset also moves the date past midnight: 08:00 plus 17 hours is 01:00 on the
        // 13th.
        row("2 in, past midnight", Form(off, 2).offset(17, 0, 0), u"12/13/2026"_s, u"01:00:00"_s, 0, 17 * kHour);
        // "Now" ignores the form's date and time; the clock's moment is shown, and the timer waits
        // 2 ms.
        row("3 now", Form(off, 3).when(at(1, 1, 5)), u"12/12/2026"_s, u"08:00:00"_s, 0, 2);
        // Hourly ignores the hours of the offset; only minute 5 counts.
        row("4 hourly", Form(off, 4).offset(3, 5, 0), u"Hourly"_s, u"XX:05:00"_s, 0, 5 * kMinute);
        row("5 daily", Form(off, 5).when(at(12, 12, 9)).weekDays(127), u"Daily"_s, u"09:00:00"_s, 127, kHour);
        row("6 working days", Form(off, 6).when(at(12, 12, 9)).weekDays(31), u"Daily"_s, u"09:00:00"_s, 31, 2 * kDay + kHour);
        row("7 weekend", Form(off, 7).when(at(12, 12, 9)).weekDays(96), u"Daily"_s, u"09:00:00"_s, 96, kHour);
        // The form's week-day index counts from 0 for Monday, whereas a request's weekDay counts
        // from 1.
        row("8 weekly on Monday", Form(off, 8).when(at(12, 12, 8)).weekDayIndex(0), u"Monday"_s, u"08:00:00"_s, 0, 2 * kDay);
        // Index 6 is Sunday. From Saturday 08:00 to Sunday 07:00 is 23 hours.
        row("8 weekly on Sunday", Form(off, 8).when(at(12, 12, 7)).weekDayIndex(6), u"Sunday"_s, u"07:00:00"_s, 0, 23 * kHour);
        // The month-day mask is taken as is; bit 12 is the 13th, which is tomorrow.
        row("9 month days", Form(off, 9).when(at(12, 12, 8)).monthDays(1u << 12), u"Monthly"_s, u"08:00:00"_s, 1u << 12, kDay);
        // Yearly forms always get tag 1.
        row("10 yearly", Form(off, 10).when(at(12, 25, 8)), u"12/25/Yearly"_s, u"08:00:00"_s, 1, 13 * kDay);
        // Only month and day of the form's date count: 13 December of 2019 means tomorrow.
        row("10 yearly, date of another year", Form(off, 10).when(at(12, 13, 8, 0, 0, 2019)), u"12/13/Yearly"_s,
            u"08:00:00"_s, 1, kDay);
        // This date column has no leading zeros (3/1), unlike the once-only dates. Since the date
        // is more than 49.71 days away, the timer stays stopped.
        row("10 yearly, beyond 49.71 days", Form(off, 10).when(at(3, 1, 8, 0, 0, 2027)), u"3/1/Yearly"_s, u"08:00:00"_s, 1,
            kDueNever);
    }
    void formColumns()
    {
        QFETCH(EntryForm, form);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QFETCH(quint32, tag);
        QFETCH(quint32, interval);
        Harness h;

        QVERIFY(h.setter().SetTask(form));
        QCOMPARE(h.f.prompt.shown, QStringList{});
        QCOMPARE(h.tasks().count(), 1);
        const Task &task = h.tasks().at(0);
        QCOMPARE(task.name, u"Turn Off"_s);
        QCOMPARE(task.dateText, dateText);
        QCOMPARE(task.timeText, timeText);
        QCOMPARE(task.tag, tag);
        QVERIFY(task.active);
        const TaskTimer *timer = h.tasks().timerOf(task.id);
        QVERIFY(timer);
        QCOMPARE(timer->name(), u"NoW1"_s);
        QCOMPARE(timer->isActive(), interval != kDueNever);
        if (interval != kDueNever)
            QCOMPARE(timer->interval(), interval);
        QCOMPARE(h.setTaskLines().size(), 1);
        QVERIFY(h.setTaskLines().at(0).endsWith(u" - Set Task: Turn Off |  | "_s + dateText + u" | "_s + timeText));
        const QList<TaskRecord> stored = h.stored();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).name, u"Turn Off"_s);
        // Setting a task also sends the platform's change notice.
        QVERIFY(h.f.sim.wasCalled(u"postChangeNotice"_s));
    }

    void formParameters_data()
    {
        QTest::addColumn<EntryForm>("form");
        QTest::addColumn<QString>("parameter");
        // The blanks around the text are trimmed before it is joined with the target.
        const Form sm = Form(u"Send Message"_s, 2).offset(0, 5, 0).param(u"  Lunch  "_s);
        const Form wol = Form(u"Wake On LAN"_s, 2).offset(0, 5, 0);
        QTest::newRow("Send Message to a computer") << EntryForm(Form(sm).computer(u"Office"_s, u"127.0.0.2"_s)) << u"127.0.0.2 Lunch"_s;
        // The group's caption is trimmed as well.
        QTest::newRow("Send Message to a group") << EntryForm(Form(sm).group(u" Lab "_s)) << u"Lab Lunch"_s;
        QTest::newRow("Wake On LAN to a computer") << EntryForm(Form(wol).computer(u"Office"_s, u"127.0.0.2"_s, u"001122334455"_s))
                                                   << u"001122334455*127.0.0.2"_s;
        QTest::newRow("Wake On LAN to a group") << EntryForm(Form(wol).group(u"Lab"_s)) << u"*Lab"_s;
        // Wake On LAN for this computer keeps its own trimmed MAC as the whole parameter.
        QTest::newRow("Wake On LAN here") << EntryForm(Form(wol).param(u" 001122334455 "_s).computer(u"This Computer"_s, {}))
                                          << u"001122334455"_s;
        QTest::newRow("Eject CD-ROM keeps its drive") << EntryForm(Form(u"Eject CD-ROM"_s, 2).offset(0, 5, 0).param(u"E"_s)) << u"E"_s;
        QTest::newRow("Turn Off drops its parameter") << EntryForm(Form(u"Turn Off"_s, 2).offset(0, 5, 0).param(u"x"_s)) << QString();
    }
    void formParameters()
    {
        QFETCH(EntryForm, form);
        QFETCH(QString, parameter);
        Harness h(Forwarder);
        QVERIFY(h.setter().SetTask(form));
        QCOMPARE(h.remote.sent.size(), 0);
        QCOMPARE(h.tasks().count(), 1);
        QCOMPARE(h.tasks().at(0).parameter, parameter);
        QCOMPARE(h.stored().value(0).parameter, parameter);
    }

    void formForOtherComputers()
    {
        // Mixes settings of several kinds (a mask, a week-day index and an offset) to see which of
        // them reach the forwarded record.
        const Form off = Form(u"Turn Off"_s, 5).when(at(12, 12, 9)).weekDays(31).weekDayIndex(2).offset(1, 2, 3);

        // No way to other computers, or remote control off: told in red, nothing sent.
        for (Setup setup : {Plain, RemoteOff}) {
            Harness h(setup);
            // Without a forwarder, or with remote control off, the form is refused and a red pane
            // line is shown instead of a box.
            QVERIFY(!h.setter().SetTask(Form(off).computer(u"Office"_s, u"127.0.0.2"_s)));
            QCOMPARE(h.paneLines(), QStringList{u"12/12/2026, 08:00:00 : This feature is not available"_s});
            QCOMPARE(h.f.engine->pane().lines().first().color, MessagePane::Color::Red);
            QCOMPARE(h.remote.sent.size(), 0);
            QCOMPARE(h.tasks().count(), 0);
        }

        Harness h(Forwarder);
        // SetTask returns false once the task has been sent away, even if the send succeeded. Turn
        // Off's parameter is not sent.
        QVERIFY(!h.setter().SetTask(Form(off).param(u"ignored"_s).computer(u"Office"_s, u"127.0.0.2"_s)));
        QVERIFY(!h.setter().SetTask(Form(off).group(u"Lab"_s)));
        // An empty group sends nothing and shows nothing, which is why only two records were sent.
        QVERIFY(!h.setter().SetTask(Form(off).group(u"Empty"_s)));
        QCOMPARE(h.tasks().count(), 0);
        QCOMPARE(h.f.prompt.shown, QStringList{});
        QCOMPARE(h.remote.sent.size(), 2);
        QCOMPARE(h.remote.sent.at(0).addresses, u"127.0.0.2"_s);
        QCOMPARE(h.remote.sent.at(1).addresses, u"127.0.0.2;127.0.0.3"_s);
        const TTaskRequest &r = h.remote.sent.at(0).request;
        QCOMPARE(r.name, u"Turn Off"_s);
        QCOMPARE(r.parameter, QString());
        QCOMPARE(r.kind, 5);
        QCOMPARE(timeOfValue(r.time), QTime(9, 0));
        QCOMPARE(dateOfValue(r.date), QDate(2026, 12, 12));
        // The form's index 2 becomes weekDay 3 in the record; dayOfMonth keeps 50.
        QCOMPARE(r.weekDay, 3);
        QCOMPARE(r.dayOfMonth, 50);
        QCOMPARE(r.hours, 1);
        QCOMPARE(r.minutes, 2);
        QCOMPARE(r.seconds, 3);
        QCOMPARE(r.mask, 31);
        QCOMPARE(r.target, QString());
        QVERIFY(r.active);

        // The old format sends the interval; a failed send is told in green.
        Harness old(Forwarder, u"0"_s);
        old.remote.failingAddresses << u"127.0.0.3"_s;
        QVERIFY(!old.setter().SetTask(Form(u"Beep"_s, 2).offset(0, 10, 0).group(u"Lab"_s)));
        QCOMPARE(old.remote.oldSent, (QStringList{u"Beep||600000|127.0.0.2"_s, u"Beep||600000|127.0.0.3"_s}));
        QCOMPARE(old.paneLines(), QStringList{u"12/12/2026, 08:00:00 : 127.0.0.3: Connection failed"_s});
        QCOMPARE(old.f.engine->pane().lines().first().color, MessagePane::Color::Green);
        // A single computer is named by its caption; every failure is logged.
        QVERIFY(!old.setter().SetTask(Form(u"Beep"_s, 2).offset(0, 10, 0).computer(u"Office"_s, u"127.0.0.3"_s)));
        QCOMPARE(old.paneLines().value(0), u"12/12/2026, 08:00:00 : Office: Connection failed"_s);
        QCOMPARE(old.f.logLines().filter(u"127.0.0.3"_s).size(), 2);
        QCOMPARE(old.tasks().count(), 0);
    }

    void formPassword()
    {
        Harness h(Locked);
        const EntryForm form = Form(u"Turn Off"_s, 2).offset(0, 15, 0);
        // No password is queued, so the dialog behaves as cancelled and the task is refused.
        QVERIFY(!h.setter().SetTask(form));   // the dialog is cancelled
        QCOMPARE(h.f.prompt.shown, QStringList{u"password: Password"_s});
        QCOMPARE(h.tasks().count(), 0);

        h.f.prompt.shown.clear();
        // The queued passwords are used in order: the wrong case is refused with a box, then the
        // right one is accepted.
        h.f.prompt.passwords = {u"Secret"_s, u"secret"_s};
        QVERIFY(h.setter().SetTask(form));
        QCOMPARE(h.f.prompt.shown, (QStringList{u"password: Password"_s, u"error: Wrong password."_s, u"password: Password"_s}));
        QCOMPARE(h.tasks().count(), 1);
        // The right password unlocked the program: requests are taken again.
        QCOMPARE(h.request(Req(u"Turn Off"_s, 2).offset(0, 15, 0)), 2);

        // A password set while running locks at once; the short form asks too.
        h.f.engine->passwordLock().setPassword(u"other"_s, PasswordLock::AddTask);
        h.f.prompt.shown.clear();
        QVERIFY(!h.setter().SetTask(u"Turn Off"_s, QString(), 900'000));
        QCOMPARE(h.f.prompt.shown, QStringList{u"password: Password"_s});
        QCOMPARE(h.request(Req(u"Turn Off"_s, 2).offset(0, 15, 0)), -8);
        QCOMPARE(h.tasks().count(), 2);
    }

    // ---- SetTask, short form ----

    void shortForm()
    {
        Harness h;
        // Turn Off drops the parameter; the interval of 900,000 ms puts the task at 08:15:00
        // today.
        QVERIFY(h.setter().SetTask(u"Turn Off"_s, u"dropped"_s, 900'000));
        QCOMPARE(h.f.prompt.shown, QStringList{});
        QCOMPARE(h.tasks().count(), 1);
        const Task &task = h.tasks().at(0);
        QCOMPARE(task.name, u"Turn Off"_s);
        QCOMPARE(task.parameter, QString());
        QCOMPARE(task.dateText, u"12/12/2026"_s);
        QCOMPARE(task.timeText, u"08:15:00"_s);
        QCOMPARE(task.tag, 0u);
        QCOMPARE(h.tasks().timerOf(task.id)->name(), u"NoW1"_s);
        QCOMPARE(h.tasks().timerOf(task.id)->interval(), 900'000u);
        QVERIFY(h.setTaskLines().value(0).endsWith(u" - Set Task: Turn Off |  | 12/12/2026 | 08:15:00"_s));
        QCOMPARE(h.stored().size(), 1);

        // A kind with a parameter keeps it; an interval past midnight moves the date.
        QVERIFY(h.setter().SetTask(u"Message"_s, u"Tea"_s, 16 * kHour + 500));
        const Task &message = h.tasks().at(h.tasks().indexOfId(2));
        QCOMPARE(message.parameter, u"Tea"_s);
        QCOMPARE(message.dateText, u"12/13/2026"_s);
        QCOMPARE(message.timeText, u"00:00:00"_s);
    }

    // Offsets count on the wall clock, as the timers do: the Date and Time columns show
    // the wall-clock time the task fires at, also across a change to summer time.
    void offsetsAcrossDaylightSaving_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("short form") << 0;
        QTest::newRow("entry form, in") << 1;
        QTest::newRow("entry form, after date and time") << 2;
        QTest::newRow("request, in") << 3;
        QTest::newRow("request, after date and time") << 4;
    }
    void offsetsAcrossDaylightSaving()
    {
        QFETCH(int, way);
        // Europe/Berlin moves from 02:00 to 03:00 in the night to 29 March 2026.
        LocalZone berlin("Europe/Berlin");
        Harness h;
        const QDateTime before(QDate(2026, 3, 29), QTime(0, 30));   // 02:00 becomes 03:00 that night
        h.f.manualClock.set(before);
        const QString off = u"Turn Off"_s;
        bool ok = false;
        switch (way) {
        // Each way asks for 03:30 on the wall clock. It is either three hours from 00:30, or 3:30
        // from midnight.
        case 0: ok = h.setter().SetTask(off, QString(), 3 * kHour); break;
        case 1: ok = h.setter().SetTask(Form(off, 2).offset(3, 0, 0)); break;
        case 2: ok = h.setter().SetTask(Form(off, 1).when(QDateTime(before.date(), QTime(0, 0))).offset(3, 30, 0)); break;
        case 3: ok = h.request(Req(off, 2).offset(3, 0, 0)) > 0; break;
        case 4: ok = h.request(Req(off, 1).when(QDateTime(before.date(), QTime(0, 0))).offset(3, 30, 0)) > 0; break;
        }
        QVERIFY(ok);
        const Task &task = h.tasks().at(0);
        QCOMPARE(task.dateText, u"03/29/2026"_s);
        QCOMPARE(task.timeText, u"03:30:00"_s);
        QCOMPARE(task.dueAtMs, QDateTime(QDate(2026, 3, 29), QTime(3, 30)).toMSecsSinceEpoch());
        // Since the hour from 02:00 to 03:00 is skipped, the task is due only two real hours after
        // 00:30.
        QCOMPARE(task.dueAtMs - before.toMSecsSinceEpoch(), qint64(2 * kHour));
    }

    // A language file without task kind names must not make "" the name of a kind: a
    // request with an empty name is refused as an unknown task, and the start logs the
    // file as incomplete.
    void emptyNameIsNoKind()
    {
        test::EngineFixture f;
        test::TempFolder languages;
        // A language file with just two lines, holding no task names.
        QVERIFY(test::writeAll(languages.file(u"Short.lng"_s), "Time\r\nDate\r\n"));
        // The previous value is put back right after start, so later tests use their usual
        // language folder.
        const QByteArray shipped = qgetenv("NOCTURO_LANGUAGE_DIR");
        qputenv("NOCTURO_LANGUAGE_DIR", QFile::encodeName(languages.path()));
        f.setSetting(u"Language"_s, u"Short.lng"_s);
        f.start();
        qputenv("NOCTURO_LANGUAGE_DIR", shipped);

        // The empty name must match no built-in kind.
        QVERIFY(!f.engine->taskNames().builtInKind(QString()));
        QCOMPARE(f.engine->setter().SetTaskFromRequest(Req(QString(), 2).offset(0, 15, 0)), -3);
        QVERIFY(!f.engine->setter().SetTask(QString(), QString(), 1000));
        QCOMPARE(f.engine->tasks().count(), 0);
        // The start logs the file once as incomplete, naming the slots that lack task names.
        QCOMPARE(f.logLines().filter(u" - Language Short.lng is incomplete: task names of slots 51, "_s).size(), 1);
    }

    // A fresh account has no Downloads folder yet: Download tasks are still taken, the
    // folder being made when it is needed (here, simulated, only logged).
    void downloadWithoutTheDefaultFolderYet()
    {
        test::EngineFixture f;
        const test::TempFolder home;
        const QByteArray realHome = qgetenv("HOME");
        const QByteArray realConfigHome = qgetenv("XDG_CONFIG_HOME");
        // With HOME pointing to an empty folder and XDG_CONFIG_HOME removed, the default download
        // folder is derived from that home and does not exist yet.
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        f.start();
        // The environment is restored right after start, because the engine has read it by then.
        qputenv("HOME", realHome);
        if (!realConfigHome.isEmpty())
            qputenv("XDG_CONFIG_HOME", realConfigHome);
        // The setting keeps a trailing slash.
        const QString downloads = home.file(u"Downloads/"_s);
        QCOMPARE(f.engine->settings().downloadDir, downloads);

        const int id = f.engine->setter().SetTaskFromRequest(
            Req(u"Download"_s, 2).offset(0, 15, 0).param(u"http://127.0.0.1:1/file"_s));
        QVERIFY2(id > 0, qPrintable(QString::number(id)));
        QVERIFY(f.engine->setter().SetTask(Form(u"Download"_s, 2).offset(0, 5, 0).param(u"http://127.0.0.1:1/f"_s)));
        // Each Download task logs the simulated folder creation once, two in all, and the folder
        // is still not made.
        QCOMPARE(f.logLines().filter(u" - Simulated: create the download folder "_s + downloads).size(), 2);
        QVERIFY(!QFileInfo::exists(downloads));
    }

    // ---- "Turn On" ----

    void turnOnSleepsInsteadOfATimer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<int>("acLine");
        QTest::addColumn<bool>("hibernationAllowed");
        QTest::addColumn<QString>("sleep");
        // Each row gives a version code, an AC line status and whether hibernation is allowed,
        // together with the sleep call those lead to.
        QTest::newRow("version 21") << u"Turn On"_s << 21 << 255 << true << u"hibernate()"_s;
        QTest::newRow("other letter case") << u"tURN oN"_s << 21 << 0 << true << u"hibernate()"_s;
        QTest::newRow("version 16 on battery") << u"Turn On"_s << 16 << 0 << true << u"hibernate()"_s;
        QTest::newRow("version 14 on AC") << u"Turn On"_s << 14 << 1 << true << u"hibernate()"_s;
        QTest::newRow("version 14 on battery") << u"Turn On"_s << 14 << 0 << true << u"suspend()"_s;
        QTest::newRow("ME on AC") << u"Turn On"_s << 5 << 1 << true << u"hibernate()"_s;
        QTest::newRow("NT 4 on AC") << u"Turn On"_s << 9 << 1 << true << u"suspend()"_s;
        QTest::newRow("version 21 without hibernation") << u"Turn On"_s << 21 << 1 << false << u"suspend()"_s;
        QTest::newRow("version 14 on AC without hibernation") << u"Turn On"_s << 14 << 1 << false << u"suspend()"_s;
    }
    void turnOnSleepsInsteadOfATimer()
    {
        QFETCH(QString, name);
        QFETCH(int, versionCode);
        QFETCH(int, acLine);
        QFETCH(bool, hibernationAllowed);
        QFETCH(QString, sleep);
        Harness h;
        h.f.sim.fakes().versionCode = versionCode;
        h.f.sim.fakes().powerStatus.acLineStatus = static_cast<quint8>(acLine);
        h.f.sim.setResult(u"hibernateAllowed"_s, hibernationAllowed);
        // Forgets the calls made during start, so only those of the request are checked.
        h.f.sim.clearCalls();

        // A Turn On is set for 06:00 tomorrow. It gets an id but no timer; the computer goes to
        // sleep instead.
        const int id = h.request(Req(name, 0).when(at(12, 13, 6)));
        QCOMPARE(id, 1);
        QCOMPARE(h.tasks().count(), 1);
        QCOMPARE(h.tasks().at(0).name, name);
        QVERIFY(!h.tasks().timerOf(id));
        QCOMPARE(h.tasks().timerCount(), 0);
        // A request never asks and writes nothing to the pane; the list is saved before the sleep.
        QCOMPARE(h.f.prompt.shown, QStringList{});
        QCOMPARE(h.paneLines(), QStringList{});
        // The privilege is switched on first and off last. Whether hibernation is allowed is asked
        // only when hibernation is chosen or turns out not to be allowed.
        QStringList expected{u"enableShutdownPrivilege(true)"_s};
        if (sleep == u"hibernate()"_s || !hibernationAllowed)
            expected << u"hibernateAllowed()"_s;
        expected << sleep << u"enableShutdownPrivilege(false)"_s;
        QCOMPARE(powerCalls(h.f.sim), expected);
        // Falling back from hibernation to standby is logged once.
        QCOMPARE(h.f.logLines().filter(u" - Turn On: hibernation is not allowed here, standby instead"_s).size(),
                 hibernationAllowed ? 0 : 1);
        const QStringList calls = h.f.sim.callTexts();
        QVERIFY(calls.indexOf(u"postChangeNotice(0)"_s) >= 0);
        // The list is saved, with its change notice, before the computer sleeps.
        QVERIFY(calls.indexOf(u"postChangeNotice(0)"_s) < calls.indexOf(sleep));
        QCOMPARE(h.stored().value(0).name, name);
    }

    void turnOnFromTheWindowAsksFirst()
    {
        const EntryForm form = Form(u"Turn On"_s, 0).when(at(12, 13, 6));
        {
            // The prompt has no answers queued, which counts as No. The task is still kept, and no
            // sleep call is made.
            Harness h;   // the answer is No: the task stays, the computer stays awake
            QVERIFY(h.setter().SetTask(form));
            QCOMPARE(h.f.prompt.shown, QStringList{u"confirm: Nocturo: Do you want to hibernate the computer?"_s});
            QCOMPARE(h.tasks().count(), 1);
            QCOMPARE(h.tasks().timerCount(), 0);
            QVERIFY(!h.f.sim.wasCalled(u"hibernate"_s));
            QVERIFY(!h.f.sim.wasCalled(u"suspend"_s));
            QCOMPARE(h.paneLines(), QStringList{});
        }
        {
            Harness h;
            h.f.prompt.answers = {true};
            QVERIFY(h.setter().SetTask(form));
            QVERIFY(h.f.sim.wasCalled(u"hibernate"_s));
            QCOMPARE(h.paneLines(), QStringList{u"12/12/2026, 08:00:00 : Hibernate"_s});
            QCOMPARE(h.f.engine->pane().lines().first().color, MessagePane::Color::Blue);
            // The pane's line is logged, then the sleep handling arms the wake-up alarm.
            const QStringList log = h.f.logLines();
            // The pane's text is the second-to-last log line; the sleep handling then logs its own
            // line with a full stop.
            QVERIFY(log.value(log.size() - 2).endsWith(u" - Hibernate"_s));
            QVERIFY(log.last().endsWith(u" - Hibernate."_s));
        }
        {
            Harness h;   // no hibernation here: the question is about standby
            h.f.sim.setResult(u"hibernateAllowed"_s, false);
            h.f.prompt.answers = {true};
            QVERIFY(h.setter().SetTask(form));
            // When hibernation is not allowed, the question and the pane line speak of standby.
            QCOMPARE(h.f.prompt.shown, QStringList{u"confirm: Nocturo: Do you want to put the computer into standby?"_s});
            QVERIFY(h.f.sim.wasCalled(u"suspend"_s));
            QVERIFY(!h.f.sim.wasCalled(u"hibernate"_s));
            QCOMPARE(h.paneLines(), QStringList{u"12/12/2026, 08:00:00 : Standby"_s});
        }
        {
            Harness h;   // on battery before version 16: stand by
            h.f.sim.fakes().versionCode = 14;
            h.f.sim.fakes().powerStatus.acLineStatus = 0;
            h.f.prompt.answers = {true};
            QVERIFY(h.setter().SetTask(form));
            QCOMPARE(h.f.prompt.shown, QStringList{u"confirm: Nocturo: Do you want to put the computer into standby?"_s});
            QVERIFY(h.f.sim.wasCalled(u"suspend"_s));
            QVERIFY(!h.f.sim.wasCalled(u"hibernate"_s));
            QCOMPARE(h.paneLines(), QStringList{u"12/12/2026, 08:00:00 : Standby"_s});
        }
    }

    void turnOnSleepFailureIsLogged_data()
    {
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("logged");
        QTest::newRow("hibernate") << 21 << u"hibernate"_s << u"Hibernate/Standby before Turn On failed"_s;
        QTest::newRow("standby") << 14 << u"suspend"_s << u"Standby before Turn On failed"_s;
    }
    void turnOnSleepFailureIsLogged()
    {
        QFETCH(int, versionCode);
        QFETCH(QString, call);
        QFETCH(QString, logged);
        Harness h;
        h.f.sim.fakes().versionCode = versionCode;
        h.f.sim.fakes().powerStatus.acLineStatus = 0;
        // Makes the chosen sleep call report failure.
        h.f.sim.setResult(call, false);
        // The request still succeeds and the task is kept; only one failure line is logged.
        QCOMPARE(h.request(Req(u"Turn On"_s, 0).when(at(12, 13, 6))), 1);
        QCOMPARE(h.tasks().count(), 1);
        const QStringList failures = h.f.logLines().filter(u"before Turn On failed"_s);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.at(0).contains(u" - "_s + logged), qPrintable(failures.at(0)));
    }

    // ---- Parameter history ----

    void parameterHistory()
    {
        Harness h;
        ParameterHistory &history = h.f.engine->history();
        const QString file = h.f.configFile(u"History.txt"_s);
        QCOMPARE(history.lines(), QStringList{});

        // A blank line is not added, so no file is written.
        history.add(u"   "_s);
        QVERIFY(!QFile::exists(file));
        // Lines are trimmed. A line that is already there is not moved, so "Grüße" stays on top.
        history.add(u"  /bin/backup --all  "_s);
        history.add(u"Grüße"_s);
        history.add(u"/bin/backup --all"_s);   // already there: stays where it is
        QCOMPARE(history.lines(), (QStringList{u"Grüße"_s, u"/bin/backup --all"_s}));
        // The file is UTF-8 with CRLF line ends, newest line first.
        QCOMPARE(test::readAll(file), QByteArray("Gr\xC3\xBC\xC3\x9F" "e\r\n/bin/backup --all\r\n"));

        // After these 15 there are 17 lines in all; the cap of 15 drops the two oldest,
        // "/bin/backup --all" and "Grüße".
        for (int i = 1; i <= 15; ++i)
            history.add(u"line "_s + QString::number(i));
        QCOMPARE(history.lines().size(), 15);
        QCOMPARE(history.lines().first(), u"line 15"_s);
        QCOMPARE(history.lines().last(), u"line 1"_s);   // the two older lines fell off
        QCOMPARE(test::readLines(file), history.lines());

        // Indexes outside the list are ignored; only the first removal changes anything.
        history.removeAt(0);
        history.removeAt(99);
        history.removeAt(-1);
        QCOMPARE(history.lines().first(), u"line 14"_s);
        QCOMPARE(test::readLines(file), history.lines());

        // The next start offers the same lines.
        const QStringList kept = history.lines();
        h.f.start();
        QCOMPARE(h.f.engine->history().lines(), kept);

        // Clearing also deletes the file.
        h.f.engine->history().clear();
        QCOMPARE(h.f.engine->history().lines(), QStringList{});
        QVERIFY(!QFile::exists(file));
    }

    void parameterHistoryLoadKeepsFifteen()
    {
        test::EngineFixture f;
        QByteArray bytes;
        for (int i = 1; i <= 18; ++i)
            bytes += (i == 3 ? QByteArray() : "p" + QByteArray::number(i)) + "\r\n";
        QVERIFY(test::writeAll(f.configFile(u"History.txt"_s), bytes));
        f.start();
        const QStringList lines = f.engine->history().lines();
        // Empty lines are skipped and only the first 15 others are kept in file order: p1, p2, p4
        // up to p16.
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines.first(), u"p1"_s);
        QVERIFY(!lines.contains(QString()));
        QCOMPARE(lines.last(), u"p16"_s);
    }
};

QTEST_GUILESS_MAIN(TestTaskSetter)
#include "tst_tasksetter.moc"
