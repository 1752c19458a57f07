// How the task list shows its entries: red or black by the weekend rule, the weekend
// label of a week-day task that runs on weekend days only, and the hint of an entry.

#include "EngineFixture.h"
#include "core/TaskListPresentation.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Builds a task named "Beep" from the given schedule fields, so every hint below starts with
// "Beep" followed by the parameter.
Task task(const QString &date, const QString &time, quint32 tag = 0, const QString &parameter = QString())
{
    Task t;
    t.name = u"Beep"_s;
    t.parameter = parameter;
    t.dateText = date;
    t.timeText = time;
    t.tag = tag;
    return t;
}
} // namespace

class TestTaskListPresentation : public QObject {
    Q_OBJECT

    test::EngineFixture f;

private Q_SLOTS:
    // The engine starts once for the whole class, and the label and text tables given to entryLook
    // and entryHint come from it.
    void initTestCase() { QCOMPARE(f.start(), Engine::StartResult::Running); }

    // The rows set the week-day bits from Monday at 1 up to Sunday at 64, so 96 is Saturday and
    // Sunday, 16 is Friday and 127 is every day. A week-day label becomes "Weekend" only when its
    // mask is non-empty and lies inside the weekend: 64 qualifies, but 97 does not because of its
    // Monday bit. A date that already reads "Weekend" gives an empty relabel.
    void colourByTheWeekend_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<quint32>("tag");
        QTest::addColumn<quint32>("weekend");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("relabel");

        QTest::newRow("once on a Saturday") << u"12/12/2026"_s << 0u << 96u << true << QString();
        QTest::newRow("once on a Monday") << u"12/14/2026"_s << 0u << 96u << false << QString();
        QTest::newRow("once on a Friday, Friday weekend") << u"12/18/2026"_s << 0u << 16u << true << QString();
        QTest::newRow("weekly on Sunday") << u"Sunday"_s << 0u << 96u << true << QString();
        QTest::newRow("weekly on Sunday, no weekend") << u"Sunday"_s << 0u << 0u << false << QString();
        QTest::newRow("daily on Saturday and Sunday") << u"Daily"_s << 96u << 96u << true << u"Weekend"_s;
        QTest::newRow("daily on Sunday only") << u"Daily"_s << 64u << 96u << true << u"Weekend"_s;
        QTest::newRow("working days label, weekend mask") << u"Working Days"_s << 96u << 96u << true << u"Weekend"_s;
        QTest::newRow("already labelled weekend") << u"Weekend"_s << 96u << 96u << true << QString();
        QTest::newRow("daily with a working day") << u"Daily"_s << 97u << 96u << false << QString();
        QTest::newRow("daily without any day") << u"Daily"_s << 0u << 96u << false << QString();
        // Hourly, monthly and yearly entries stay black even when every day counts as weekend.
        QTest::newRow("hourly") << u"Hourly"_s << 0u << 127u << false << QString();
        QTest::newRow("month days") << u"Monthly"_s << 1u << 127u << false << QString();
        QTest::newRow("yearly on a Saturday") << u"12/12/Yearly"_s << 1u << 127u << false << QString();
    }

    void colourByTheWeekend()
    {
        QFETCH(QString, date);
        QFETCH(quint32, tag);
        QFETCH(quint32, weekend);
        QFETCH(bool, red);
        QFETCH(QString, relabel);
        // Every row uses the same time, so only the date, the mask and the weekend decide the
        // look.
        const EntryLook look = entryLook(task(date, u"07:00:00"_s, tag), f.engine->tasks().labels(), weekend);
        QCOMPARE(look.red, red);
        QCOMPARE(look.relabelledDate, relabel);
    }

    void relabellingChangesOnlyTheRowsAsked()
    {
        TaskList &list = f.engine->tasks();
        // Rows 0 and 2 run on Saturday and Sunday only and row 1 runs every day, so only rows 0
        // and 2 can become "Weekend".
        for (quint32 mask : {96u, 127u, 96u}) {
            Task t = task(u"Daily"_s, u"07:00:00"_s, mask);
            list.add(t, {true, 3'600'000, true});
        }
        // The result counts the rows whose label changed. Limiting the check to row 1 changes
        // nothing, while limiting it to row 0 changes only that row and leaves row 2 as "Daily".
        QCOMPARE(relabelWeekendEntries(list, 96, 1, 1), 0);
        QCOMPARE(relabelWeekendEntries(list, 96, 0, 0), 1);
        QCOMPARE(list.at(0).dateText, u"Weekend"_s);
        QCOMPARE(list.at(2).dateText, u"Daily"_s);
        // With no limits every row is checked. Row 0 is already relabelled and row 1 has working
        // days, so only row 2 changes and the count is 1.
        QCOMPARE(relabelWeekendEntries(list, 96), 1);
        QCOMPARE(list.at(1).dateText, u"Daily"_s);
        QCOMPARE(list.at(2).dateText, u"Weekend"_s);
        // All test functions share the engine fixture, so the added rows are removed here.
        list.clear();
    }

    void hintOfAnEntry_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<quint32>("tag");
        QTest::addColumn<QString>("hint");

        QTest::newRow("once") << u"12/24/2026"_s << u"20:00:00"_s << 0u
                              << u"Beep Bell - Date: 12/24/2026 - Time: 20:00:00"_s;
        QTest::newRow("weekly") << u"Friday"_s << u"18:15:00"_s << 0u << u"Beep Bell - Date: Friday - Time: 18:15:00"_s;
        QTest::newRow("yearly") << u"12/24/Yearly"_s << u"20:00:00"_s << 1u
                                << u"Beep Bell - Yearly, Date: 12/24/Yearly - Time: 20:00:00"_s;
        // Bit n-1 stands for month day n, so bits 0, 14 and 30 list days 1, 15 and 31. Each listed
        // day ends in "; ", which leaves that separator just before " - Time".
        QTest::newRow("month days") << u"Monthly"_s << u"07:30:00"_s << (1u | 1u << 14 | 1u << 30)
                                    << u"Beep Bell - Monthly, days: 1; 15; 31;  - Time: 07:30:00"_s;
        // 31 sets the five bits from Monday to Friday.
        QTest::newRow("week days") << u"Daily"_s << u"07:30:00"_s << 31u
                                   << u"Beep Bell - Daily, days: Monday; Tuesday; Wednesday; Thursday; Friday;  - Time: 07:30:00"_s;
    }

    void hintOfAnEntry()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(quint32, tag);
        QFETCH(QString, hint);
        QCOMPARE(entryHint(task(date, time, tag, u"Bell"_s), f.engine->tasks().labels(), f.engine->texts()), hint);
    }
};

QTEST_GUILESS_MAIN(TestTaskListPresentation)
#include "tst_tasklistpresentation.moc"
