// The rules of the entry form: the kinds offered by version, what a time setting presets
// with another weekend, and reading an entry back: its target, and columns that cannot
// be read.

#include "EngineFixture.h"
#include "core/EntryFormRules.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Fills only the columns formFillOf reads in these tests: name, parameter, the date and time
// texts, and a tag that defaults to 0.
Task task(const QString &name, const QString &parameter, const QString &date, const QString &time, quint32 tag = 0)
{
    Task t;
    t.name = name;
    t.parameter = parameter;
    t.dateText = date;
    t.timeText = time;
    t.tag = tag;
    return t;
}

// Index 0 is the local computer, index 1 has an address and a hardware address, and index 2 is a
// group (last field true); the rows expect these indexes, or -1 when nothing matches.
const QList<TargetEntry> kTargets{
    {u"This Computer"_s, QString(), QString(), false},
    {u"Office PC"_s, u"127.0.0.5"_s, u"00-11-22-33-44-55"_s, false},
    {u"Lab"_s, QString(), QString(), true},
};
} // namespace

// One fixture serves every slot: it is started once in initTestCase, and the slots only read from
// it.
class TestEntryFormRules : public QObject {
    Q_OBJECT

    test::EngineFixture f;
    const TaskNames &names() const { return f.engine->taskNames(); }
    const ScheduleLabels &labels() const { return f.engine->tasks().labels(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The two files are written before start so the engine loads two keyboard tasks, in the
        // order zip then Copy, and one custom task named Mine.
        test::writeAll(f.configFile(u"Keyboard.ini"_s), "[zip]\r\nApplication=a\r\n[Copy]\r\nApplication=b\r\n");
        test::writeAll(f.configFile(u"CustomTasks.ini"_s), "[Mine]\r\nDll=x.so\r\nMethod=f\r\n");
        QCOMPARE(f.start(), Engine::StartResult::Running);
    }

    void kindsShownByVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<int>("builtIn");
        QTest::addColumn<bool>("blockInput");
        QTest::addColumn<bool>("sendMessage");

        // Columns: version number, elevation, number of built-in kinds, and whether BlockInput and
        // SendMessage are offered; at versions 21 and 20, elevation adds two kinds (26 to 28, 22
        // to 24) and BlockInput.
        QTest::newRow("Linux") << 21 << false << 26 << false << true;
        QTest::newRow("Linux, elevated") << 21 << true << 28 << true << true;
        QTest::newRow("Windows 10") << 20 << false << 22 << false << false;
        QTest::newRow("Windows 10, elevated") << 20 << true << 24 << true << false;
        QTest::newRow("Vista") << 15 << false << 24 << true << false;
        QTest::newRow("XP") << 11 << false << 28 << true << true;
    }

    void kindsShownByVersion()
    {
        QFETCH(int, version);
        QFETCH(bool, elevated);
        QFETCH(int, builtIn);
        QFETCH(bool, blockInput);
        QFETCH(bool, sendMessage);
        // The custom list is passed explicitly, so the result is the built-in kinds plus two
        // keyboard entries plus one custom entry, builtIn + 3 in all.
        const QList<KindListEntry> entries =
            kindListEntries(names(), version, elevated, names().keyboardTaskNames(), {u"Mine"_s});
        QCOMPARE(entries.size(), builtIn + 3);
        // Each entry pairs a caption with a picture number; the first is "Turn Off" with picture
        // 2.
        QCOMPARE(entries.first(), (KindListEntry{u"Turn Off"_s, 2}));
        // Finds a kind by its caption in the loaded language, since entries carry captions rather
        // than kinds.
        const auto shown = [&](TTaskKind k) {
            return std::any_of(entries.begin(), entries.end(), [&](const KindListEntry &e) { return e.caption == names().name(k); });
        };
        QCOMPARE(shown(TTaskKind::BlockInput), blockInput);
        QCOMPARE(shown(TTaskKind::SendMessage), sendMessage);
        // Keyboard tasks sorted with picture 4, then the custom tasks with 49.
        QCOMPARE(entries.mid(builtIn), (QList<KindListEntry>{{u"Copy"_s, 4}, {u"zip"_s, 4}, {u"Mine"_s, 49}}));
    }

    void weekDayPresetsFollowTheWeekend()
    {
        // Weekend days are a bitmask: 16 | 32 = 48, and 127 has all seven bits set.
        const quint32 fridaySaturday = 16 | 32;
        QCOMPARE(timeSettingFields(5, fridaySaturday).weekDayPreset, std::optional<quint32>(127));
        // Setting 5 presets every day; setting 6 presets the days outside the weekend, 127 & ~48 =
        // 79; setting 7 presets the weekend itself, 48; setting 8 presets nothing.
        QCOMPARE(timeSettingFields(6, fridaySaturday).weekDayPreset, std::optional<quint32>(127 & ~fridaySaturday));
        QCOMPARE(timeSettingFields(7, fridaySaturday).weekDayPreset, std::optional<quint32>(fridaySaturday));
        QVERIFY(!timeSettingFields(8, fridaySaturday).weekDayPreset);
        // Setting 3 places its date in the date picker and shows no time field.
        QVERIFY(timeSettingFields(3, 96).place == DatePlace::DatePicker);
        QVERIFY(!timeSettingFields(3, 96).time);
    }

    void targetIsPickedOutOfTheParameter_data()
    {
        QTest::addColumn<TTaskKind>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("parameter");

        // For SendMessage the first word of the column names the target by address or by caption
        // in any case, and is cut from the parameter; an unknown first word gives -1 and the text
        // stays whole.
        QTest::newRow("message to a computer by address")
            << TTaskKind::SendMessage << u"127.0.0.5 Lunch is ready"_s << 1 << u"Lunch is ready"_s;
        QTest::newRow("message to a group by caption") << TTaskKind::SendMessage << u"lab Go home"_s << 2 << u"Go home"_s;
        QTest::newRow("message to an unknown target keeps the text")
            << TTaskKind::SendMessage << u"bob Hello there"_s << -1 << u"bob Hello there"_s;
        // For WakeOnLan the part after '*' names the target; when it matches, the parameter is
        // left empty, and an unmatched address keeps the whole column as typed.
        QTest::newRow("wake a known client") << TTaskKind::WakeOnLan << u"00-11-22-33-*127.0.0.5"_s << 1 << QString();
        QTest::newRow("wake a group") << TTaskKind::WakeOnLan << u"*LAB"_s << 2 << QString();
        QTest::newRow("wake by a typed address")
            << TTaskKind::WakeOnLan << u"001122334455*127.0.0.9"_s << -1 << u"001122334455*127.0.0.9"_s;
        // Other kinds are not searched for a target, even when the column starts with a known
        // address.
        QTest::newRow("another kind keeps its parameter") << TTaskKind::Message << u"127.0.0.5 x"_s << -1
                                                          << u"127.0.0.5 x"_s;
    }

    void targetIsPickedOutOfTheParameter()
    {
        QFETCH(TTaskKind, kind);
        QFETCH(QString, column);
        QFETCH(int, target);
        QFETCH(QString, parameter);
        // The due date 12/24/2026 at 20:00:00, read against today 12 December 2026, gives time
        // setting 0 and the date 24 December.
        const FormFill fill = formFillOf(task(names().name(kind), column, u"12/24/2026"_s, u"20:00:00"_s), names(),
                                         labels(), kTargets, QDate(2026, 12, 12));
        QCOMPARE(fill.targetIndex, target);
        QCOMPARE(fill.parameter, parameter);
        QCOMPARE(fill.timeSetting, 0);
        QCOMPARE(fill.date, std::optional<QDate>(QDate(2026, 12, 24)));
    }

    void unreadableColumnsAreReported_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("error");

        // An unreadable time gives setting 0 with an error naming the text; "Hourly" gives setting
        // 4; an unknown date word gives -1.
        QTest::newRow("time") << u"12/24/2026"_s << u"25:99"_s << 0 << u"'25:99' is not a valid time"_s;
        QTest::newRow("hourly") << u"Hourly"_s << u"XX:ab:00"_s << 4 << u"'XX:ab:00' is not a valid time"_s;
        QTest::newRow("no week day") << u"Someday"_s << u"07:00:00"_s << -1 << u"'Someday' is not a valid date"_s;
        // "2/29/Yearly" is read as setting 10 in today's year, and 29 February 2026 does not exist
        // because 2026 is not a leap year.
        QTest::newRow("29 February in a common year")
            << u"2/29/Yearly"_s << u"07:00:00"_s << 10 << u"'2/29/2026' is not a valid date"_s;
    }

    void unreadableColumnsAreReported()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(int, setting);
        QFETCH(QString, error);
        const FormFill fill =
            formFillOf(task(u"Beep"_s, QString(), date, time), names(), labels(), kTargets, QDate(2026, 12, 12));
        QCOMPARE(fill.timeSetting, setting);
        QCOMPARE(fill.error, error);
        // In each of these rows no time is filled in once an error is reported.
        QVERIFY(!fill.time);
    }
};

QTEST_GUILESS_MAIN(TestEntryFormRules)
#include "tst_entryformrules.moc"
