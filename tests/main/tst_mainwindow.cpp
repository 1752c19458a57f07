// The main window over a started engine (simulated platform, scripted person, clock at
// Saturday 12 December 2026, 08:00), driven through its controls as a person would:
// what ends in the task list, the log, "Nocturo.cfg" and the boxes shown.

#include "WindowFixture.h"
#include "core/TaskTimer.h"
#include "main/MessagePaneView.h"
#include "main/TfrmWarning.h"
#include "settings/PasswordLock.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>

#include <climits>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// This is the error text the form shows when the computed time lies in the past or the offset is
// zero. It is compared verbatim after the "error: " prefix.
const QString kTimePassed = u"The chosen time has already passed or the interval is zero."_s;

// Counts the postChangeNotice calls with the given argument that reached the simulated platform,
// by matching the recorded call texts exactly. Clear the calls first to count only what one action
// caused.
int changeNotices(const test::EngineFixture &f, int wParam)
{
    return static_cast<int>(f.sim.callTexts().count(u"postChangeNotice(%1)"_s.arg(wParam)));
}

// A password is set (so the program starts locked) guarding only `protection`.
std::function<void(test::EngineFixture &)> lockedFor(quint32 protection)
{
    // Stores the hash of "secret" at the fast strength, so the program starts locked. It also
    // stores the protection mask, so only the named action asks for the password.
    return [protection](test::EngineFixture &f) {
        f.setSetting(u"Passw"_s, PasswordLock::hashPassword(u"secret"_s, PasswordLock::Strength::FastForTests));
        f.setSetting(u"PasswordProt"_s, protection);
    };
}

// Adds a task without the form (the short form needs no administrator rights).
void addShortTask(test::WindowFixture &w, TTaskKind kind, quint32 ms)
{
    // Goes straight to the setter with an empty parameter and a delay in milliseconds, so the task
    // lands in the list without the window's form. QVERIFY fails the test if the task is refused.
    QVERIFY(w.engine().setter().SetTask(w.kindName(kind), QString(), ms));
}

// Holds the date and time columns as the list displays them, plus the hidden tag column parsed as
// a number.
struct Columns {
    QString date, time;
    quint32 tag = 0;
};

// Reads the row through the view's model, so it checks what the list shows rather than the task
// objects. A tag text that is not a number becomes 0.
Columns columnsOf(const test::WindowFixture &w, int row)
{
    const QAbstractItemModel *m = w.taskView()->model();
    return {m->index(row, TaskList::ColDate).data().toString(), m->index(row, TaskList::ColTime).data().toString(),
            m->index(row, TaskList::ColTag).data().toString().toUInt()};
}

} // namespace

// This declaration lets a std::function serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::function<void(test::WindowFixture &)>)

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every control the other tests look up by name must exist, and the form starts at the fixture
    // clock's date and at 08:00.
    void controlsAreFoundByTheirNames()
    {
        test::WindowFixture w;
        for (const char *name : {"lbTask", "lvTime", "efTime", "efDate", "efHour", "efMinute", "efSecond", "cmbDays",
                                 "ccbDays", "cmbNoDays", "efParam", "btnBrowse", "efRemote", "lvTask", "btnSet",
                                 "btnEdit", "btnRemove", "btnRemoveAll", "rtMessage", "btnLoad", "btnSave", "btnLock"})
            QVERIFY2(w.find<QWidget>(name), name);
        for (const char *name : {"miFile", "miTask", "miOptions", "miNow", "miHelp", "popTray"})
            QVERIFY2(w.find<QMenu>(name), name);

        QCOMPARE(w.find<QDateEdit>("efDate")->minimumDate(), QDate(1900, 1, 7));
        QCOMPARE(w.find<QSpinBox>("efHour")->maximum(), INT_MAX);
        QCOMPARE(w.find<QSpinBox>("efMinute")->maximum(), 59);
        QCOMPARE(w.find<QSpinBox>("efSecond")->maximum(), 59);
        QCOMPARE(w.find<QComboBox>("efParam")->lineEdit()->maxLength(), 255);
        QCOMPARE(w.find<QComboBox>("efRemote")->itemText(0), u"This Computer"_s);

        // Version 21, not elevated: every kind but Block and Unblock Input.
        auto *kinds = w.find<gui::ChoiceList>("lbTask");
        // No kind is chosen at start, and choosing Block Input by its text fails because it is not
        // in the list.
        QCOMPARE(kinds->count(), 26);
        QCOMPARE(kinds->choice(), -1);
        QVERIFY(!kinds->chooseText(w.kindName(TTaskKind::BlockInput)));
        auto *times = w.find<gui::ChoiceList>("lvTime");
        // The time list has 11 settings, indexed 0 to 10, and the first one is chosen. The data
        // rows of addWithEachTimeSetting use the same indices.
        QCOMPARE(times->count(), 11);
        QCOMPARE(times->choice(), 0);
        QCOMPARE(times->item(4)->text(), u"Hourly"_s);
        QCOMPARE(times->item(10)->text(), u"Yearly"_s);
        QCOMPARE(w.find<QTimeEdit>("efTime")->time(), QTime(8, 0));
        QCOMPARE(w.find<QDateEdit>("efDate")->date(), QDate(2026, 12, 12));

        gui::TaskListView *list = w.taskView();
        QCOMPARE(list->model()->headerData(TaskList::ColRemaining, Qt::Horizontal).toString(), u"Remaining"_s);
        QCOMPARE(list->columnWidth(TaskList::ColRemaining), 95);
        QVERIFY(list->isColumnHidden(TaskList::ColId));
        QVERIFY(list->isColumnHidden(TaskList::ColTag));
        // On the simulated platform the title says that nothing is done for real.
        QCOMPARE(w.window->windowTitle(), u"Nocturo (simulating: no action is performed)"_s);
        // No password: the lock command is hidden.
        QVERIFY(!w.window->findChild<QAction *>(u"miLock"_s)->isVisible());
    }

    // Browse follows the chosen kind: it is enabled for Sound and disabled for Message.
    void kindAndTimeSettingDriveTheFields()
    {
        test::WindowFixture w;
        auto *browse = w.find<QPushButton>("btnBrowse");
        QVERIFY(w.chooseKind(TTaskKind::Sound));
        QVERIFY(browse->isEnabled());
        QVERIFY(w.chooseKind(TTaskKind::Message));
        QVERIFY(!browse->isEnabled());
        // Exactly the chosen entry is checked.
        auto *kinds = w.find<gui::ChoiceList>("lbTask");
        int checked = 0;
        for (int r = 0; r < kinds->count(); ++r)
            checked += kinds->item(r)->checkState() == Qt::Checked;
        QCOMPARE(checked, 1);
        QCOMPARE(kinds->toolTip(), w.kindName(TTaskKind::Message));

        auto *place = w.find<QStackedWidget>("pnlDatePlace");
        // Setting 6 swaps the date place to the week-day drop-down with mask 31, keeps the time
        // field and disables the hour offset. Setting 9 shows the month-day drop-down, and setting
        // 1 shows the date field with the hour offset enabled again.
        w.chooseTimeSetting(6);
        QCOMPARE(place->currentWidget(), w.find<QWidget>("ccbDays"));
        QCOMPARE(w.find<gui::CheckedDropDown>("ccbDays")->mask(), 31u);
        QVERIFY(w.find<QTimeEdit>("efTime")->isEnabled());
        QVERIFY(!w.find<QSpinBox>("efHour")->isEnabled());
        w.chooseTimeSetting(9);
        QCOMPARE(place->currentWidget(), w.find<QWidget>("cmbNoDays"));
        w.chooseTimeSetting(1);
        QCOMPARE(place->currentWidget(), w.find<QWidget>("efDate"));
        QVERIFY(w.find<QSpinBox>("efHour")->isEnabled());
    }

    void addWithEachTimeSetting_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<std::function<void(test::WindowFixture &)>>("fill");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<quint32>("tag");
        QTest::addColumn<int>("intervalSeconds");

        using F = std::function<void(test::WindowFixture &)>;
        // Every row starts from the fixture clock, Saturday 12/12/2026 at 08:00:00, so 12/14 at
        // 22:00 lies 2 days and 14 hours ahead.
        const F at2200 = [](test::WindowFixture &w) {
            w.setDate(QDate(2026, 12, 14));
            w.setTime(QTime(22, 0));
        };
        QTest::newRow("0 at date and time") << 0 << at2200 << u"12/14/2026"_s << u"22:00:00"_s << 0u << (2 * 86400 + 14 * 3600);
        // Adding the 3:00:15 offset to 12/14 22:00 crosses midnight, giving 12/15 01:00:15, which
        // is 2 days, 17 hours and 15 seconds from now.
        QTest::newRow("1 after date and time, past midnight")
            << 1 << F([at2200](test::WindowFixture &w) { at2200(w); w.setOffset(3, 0, 15); })
            << u"12/15/2026"_s << u"01:00:15"_s << 0u << (2 * 86400 + 17 * 3600 + 15);
        QTest::newRow("2 in") << 2 << F([](test::WindowFixture &w) { w.setOffset(1, 30, 0); }) << u"12/12/2026"_s
                              << u"09:30:00"_s << 0u << 5400;
        // Setting 3 needs no filling. Its interval is 0, so the interval check is skipped for this
        // row.
        QTest::newRow("3 now") << 3 << F() << u"12/12/2026"_s << u"08:00:00"_s << 0u << 0;
        // Hourly shows XX for the hour, and a 5-minute offset from 08:00 puts the next run 300
        // seconds away.
        QTest::newRow("4 hourly") << 4 << F([](test::WindowFixture &w) { w.setOffset(0, 5, 0); }) << u"Hourly"_s
                                  << u"XX:05:00"_s << 0u << 300;
        const F at0730 = [](test::WindowFixture &w) { w.setTime(QTime(7, 30)); };
        // From Saturday 08:00 the next 07:30 is on Sunday, 23.5 hours away. Daily keeps all seven
        // day bits, which gives 127 as the tag.
        QTest::newRow("5 daily") << 5 << at0730 << u"Daily"_s << u"07:30:00"_s << 127u << (23 * 3600 + 1800);
        // With the working-day mask 31, the next run skips the weekend to Monday 07:30, 47.5 hours
        // away.
        QTest::newRow("6 working days") << 6 << at0730 << u"Daily"_s << u"07:30:00"_s << 31u
                                        << (47 * 3600 + 1800);
        // Mask 96, Saturday and Sunday, is shown as "Weekend", and Sunday 07:30 is again 23.5
        // hours away.
        QTest::newRow("7 weekend shows its own label")
            << 7 << at0730 << u"Weekend"_s << u"07:30:00"_s << 96u << (23 * 3600 + 1800);
        // Index 4 of the day box is Friday. The next Friday at 18:15 is 6 days, 10 hours and 15
        // minutes after Saturday 08:00.
        QTest::newRow("8 weekly") << 8 << F([](test::WindowFixture &w) {
            w.setTime(QTime(18, 15));
            w.find<QComboBox>("cmbDays")->setCurrentIndex(4);
        }) << u"Friday"_s << u"18:15:00"_s << 0u << (6 * 86400 + 10 * 3600 + 900);
        // Bits 0 and 14 stand for the 1st and the 15th of the month. The next run is 12/15 at
        // 07:30, 2 days and 23.5 hours ahead, and the mask becomes the tag.
        QTest::newRow("9 month days") << 9 << F([](test::WindowFixture &w) {
            w.setTime(QTime(7, 30));
            w.find<gui::CheckedDropDown>("cmbNoDays")->setMask(1u | 1u << 14);
        }) << u"Monthly"_s << u"07:30:00"_s << (1u | 1u << 14) << (2 * 86400 + 23 * 3600 + 1800);
        // A yearly task shows "Yearly" in place of the year, and 12/24 at 20:00 is 12 days and 12
        // hours away.
        QTest::newRow("10 yearly") << 10 << F([](test::WindowFixture &w) {
            w.setDate(QDate(2026, 12, 24));
            w.setTime(QTime(20, 0));
        }) << u"12/24/Yearly"_s << u"20:00:00"_s << 1u << (12 * 86400 + 12 * 3600);
    }

    // Each row drives the form the same way: Message as the kind, the row's time setting, the
    // row's fill, a padded parameter, then Set.
    void addWithEachTimeSetting()
    {
        QFETCH(int, setting);
        QFETCH(std::function<void(test::WindowFixture &)>, fill);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(quint32, tag);
        QFETCH(int, intervalSeconds);

        test::WindowFixture w;
        QVERIFY(w.chooseKind(TTaskKind::Message));
        w.chooseTimeSetting(setting);
        if (fill)
            fill(w);
        // The spaces around the parameter are deliberate: the stored parameter and the history
        // line must both come out trimmed.
        w.setParameter(u"  Tea time  "_s);
        w.click("btnSet");
        QCOMPARE(w.f.prompt.shown, QStringList());
        QCOMPARE(w.tasks().count(), 1);
        const Columns c = columnsOf(w, 0);
        QCOMPARE(c.date, date);
        QCOMPARE(c.time, time);
        QCOMPARE(c.tag, tag);
        QCOMPARE(w.tasks().at(0).parameter, u"Tea time"_s);
        // The timer interval is in milliseconds, and rows with interval 0 skip this check.
        if (intervalSeconds > 0)
            QCOMPARE(w.tasks().timerOf(w.tasks().at(0).id)->interval(), quint32(intervalSeconds) * 1000u);
        // The parameter joins the history and the box offers it.
        QCOMPARE(w.engine().history().lines(), QStringList{u"Tea time"_s});
        QCOMPARE(w.find<QComboBox>("efParam")->itemText(0), u"Tea time"_s);
    }

    // Each press of Set clears the recorded prompts first, so each comparison sees only the boxes
    // that press raised.
    void errorBoxesOfTheFormComeInTheirOrder()
    {
        test::WindowFixture w;
        const auto add = [&w] {
            w.f.prompt.shown.clear();
            w.click("btnSet");
            return w.f.prompt.shown;
        };
        // Nothing chosen, no parameter, a time that has passed: the kind is asked for first.
        w.setDate(QDate(2026, 12, 11));
        // Each refusal beeps before its error box, and a single press shows only one error.
        QCOMPARE(add(), (QStringList{u"beep"_s, u"error: Task?"_s}));
        QVERIFY(w.chooseKind(TTaskKind::Message));
        QCOMPARE(add(), (QStringList{u"beep"_s, u"error: Parameter?"_s}));
        w.setParameter(u"Hello"_s);
        // The date set to the day before today makes the time check fail, once the kind and the
        // parameter are given.
        QCOMPARE(add(), (QStringList{u"beep"_s, u"error: "_s + kTimePassed}));
        // Week days without a day checked: refused without a word.
        w.chooseTimeSetting(5);
        w.find<gui::CheckedDropDown>("ccbDays")->deselectAll();
        QCOMPARE(add(), QStringList());
        // Wake On LAN for this computer needs the MAC address.
        QVERIFY(w.chooseKind(TTaskKind::WakeOnLan));
        w.chooseTimeSetting(2);
        w.setOffset(0, 10, 0);
        w.setParameter(QString());
        // With Wake On LAN for this computer, an empty parameter yields "Remote IP?". A 12-digit
        // address then lets the task through.
        QCOMPARE(add(), (QStringList{u"beep"_s, u"error: Remote IP?"_s}));
        QVERIFY(w.tasks().isEmpty());
        w.setParameter(u"001122334455"_s);
        QCOMPARE(add(), QStringList());
        QCOMPARE(w.tasks().count(), 1);
    }

    // Without administrator rights the toolbar and the File, Task and Options menus are disabled,
    // the Now menu stays enabled and the tray menu is emptied. Adding a task is then refused with
    // its own error.
    void withoutAdministratorRightsTheWindowIsLockedDown()
    {
        test::WindowFixture w([](test::EngineFixture &f) { f.sim.fakes().administrator = false; });
        QCOMPARE(w.window->windowTitle(),
                 u"Nocturo (simulating: no action is performed) - Administrative rights are required"_s);
        QVERIFY(!w.window->findChild<QToolBar *>(u"tbMain"_s)->isEnabled());
        for (const char *menu : {"miFile", "miTask", "miOptions"})
            QVERIFY2(!w.find<QMenu>(menu)->menuAction()->isEnabled(), menu);
        QVERIFY(w.find<QMenu>("miNow")->menuAction()->isEnabled());
        QVERIFY(w.find<QMenu>("popTray")->actions().isEmpty());

        w.setParameter(u"Hello"_s);
        QVERIFY(!w.addTask(TTaskKind::Message, 2));
        QCOMPARE(w.f.prompt.shown, (QStringList{u"beep"_s, u"error: Administrative rights are required"_s}));
    }

    // The columns are: administrator rights, whether modifying tasks is guarded by a password, the
    // passwords the prompt returns in turn, whether the second entry's active flag flips, and the
    // boxes expected.
    void spaceSwitchesTheActiveFlag_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("administrator") << true << false << QStringList() << true << QStringList();
        QTest::newRow("no administrator rights") << false << false << QStringList() << false << QStringList();
        // An empty password list makes the prompt count as cancelled, so the flag stays as it was.
        QTest::newRow("locked, cancelled") << true << true << QStringList() << false
                                           << QStringList{u"password: Password"_s};
        // A wrong password shows an error and asks again; the right one then unlocks the program.
        QTest::newRow("locked, wrong then right password")
            << true << true << QStringList{u"guess"_s, u"secret"_s} << true
            << QStringList{u"password: Password"_s, u"error: Wrong password."_s, u"password: Password"_s};
    }

    void spaceSwitchesTheActiveFlag()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, locked);
        QFETCH(QStringList, passwords);
        QFETCH(bool, changed);
        QFETCH(QStringList, shown);

        test::WindowFixture w([&](test::EngineFixture &f) {
            f.sim.fakes().administrator = administrator;
            if (locked)
                lockedFor(PasswordLock::ModifyTask)(f);
        });
        addShortTask(w, TTaskKind::Beep, 600'000);
        addShortTask(w, TTaskKind::Beep, 900'000);
        w.f.prompt.passwords = passwords;
        w.f.sim.clearCalls();
        // Only the second entry is selected, so the first must keep its active flag whatever
        // happens.
        w.selectRows({1});
        QTest::keyClick(w.taskView(), Qt::Key_Space);

        const Task &task = w.tasks().at(1);
        QCOMPARE(task.active, !changed);
        QCOMPARE(w.tasks().at(0).active, true);
        // The entry's timer name carries the task id behind a prefix that follows the flag: "PNoW"
        // once switched off, "NoW" while active.
        QCOMPARE(w.tasks().timerOf(task.id)->name(), (changed ? u"PNoW"_s : u"NoW"_s) + QString::number(task.id));
        QCOMPARE(w.taskView()->model()->index(1, 0).data(Qt::CheckStateRole).toInt(),
                 int(changed ? Qt::Unchecked : Qt::Checked));
        // A switched flag posts exactly one change notice with argument 0, and a refused switch
        // posts none.
        QCOMPARE(changeNotices(w.f, 0), changed ? 1 : 0);
        QCOMPARE(w.f.prompt.shown, shown);
        if (changed) {
            // And back, now without asking: the right password unlocked the program.
            QTest::keyClick(w.taskView(), Qt::Key_Space);
            QVERIFY(w.tasks().at(1).active);
            QCOMPARE(w.f.prompt.shown, shown);
        }
    }

    void weekendDailyTaskTakesTheWeekendLabel()
    {
        test::WindowFixture w;
        QVERIFY(w.chooseKind(TTaskKind::Beep));
        w.chooseTimeSetting(5);   // all days, then only Saturday and Sunday
        // 0b1100000 is 96, bits 5 and 6, which the hint below lists as Saturday and Sunday.
        w.find<gui::CheckedDropDown>("ccbDays")->setMask(0b1100000);
        w.setTime(QTime(9, 0));
        w.click("btnSet");
        QCOMPARE(w.tasks().count(), 1);
        QCOMPARE(columnsOf(w, 0).date, u"Weekend"_s);
        QCOMPARE(w.tasks().at(0).tag, 96u);
        // Its hint lists the days.
        w.selectRows({0});
        // The hint follows the selection and lists each checked day followed by "; ".
        QCOMPARE(w.taskView()->toolTip(), u"Beep  - Weekend, days: Saturday; Sunday;  - Time: 09:00:00"_s);
    }

    // With Friday and Saturday as the weekend, a Saturday-and-Sunday task is no weekend task,
    // also for a window that opens over tasks already in the list.
    void theWeekendSettingDecidesTheLabel()
    {
        // The stored weekend mask 48 decides the label: a task with exactly that mask is shown as
        // "Weekend", and 96 becomes plain "Daily".
        test::WindowFixture w([](test::EngineFixture &f) { f.setSetting(u"Weekend"_s, 48u); });
        for (quint32 mask : {96u, 48u}) {
            // Tasks are set through an EntryForm with setting 5 and a day mask, bypassing the
            // window's controls.
            EntryForm form;
            form.kindName = w.kindName(TTaskKind::Beep);
            form.timeSetting = 5;
            form.time = QTime(9, 0);
            form.weekDayMask = mask;
            QVERIFY(w.engine().setter().SetTask(form));
        }
        const auto dateOfMask = [&w](quint32 mask) {
            for (const Task &t : w.tasks().tasks())
                if (t.tag == mask)
                    return t.dateText;
            return QString();
        };
        QCOMPARE(dateOfMask(96), u"Daily"_s);
        QCOMPARE(dateOfMask(48), u"Weekend"_s);
        // Building a second window must leave the labels of tasks already in the list unchanged.
        TfrmNocturo another(*w.f.app, TfrmNocturo::Options{false});
        QCOMPARE(dateOfMask(96), u"Daily"_s);
        // Choosing the weekend setting fills the day drop-down with the configured weekend mask,
        // 48.
        w.chooseTimeSetting(7);
        QCOMPARE(w.find<gui::CheckedDropDown>("ccbDays")->mask(), 48u);
    }

    void doubleClickLoadsTheTaskBack_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("loadedAs");

        // Each pair gives the setting used to add and the setting the entry loads back as: 0, 1
        // and 2 all come back as 0, 6 comes back as 5, and the others come back as themselves.
        for (const auto &[setting, loaded] : {std::pair{0, 0}, {1, 0}, {2, 0}, {4, 4}, {5, 5}, {6, 5}, {7, 7},
                                              {8, 8}, {9, 9}, {10, 10}})
            QTest::addRow("setting %d", setting) << setting << loaded;
    }

    // Loading an entry and pressing Modify gives the same entry again.
    void doubleClickLoadsTheTaskBack()
    {
        QFETCH(int, setting);
        QFETCH(int, loadedAs);

        test::WindowFixture w;
        // The window is shown because the double click needs real cell geometry from visualRect.
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        // Every field is filled, including those the chosen setting ignores, so nothing but the
        // entry itself can supply the values loaded later.
        QVERIFY(w.chooseKind(TTaskKind::StartApplication));
        w.chooseTimeSetting(setting);
        w.setDate(QDate(2026, 12, 24));
        w.setTime(QTime(21, 45, 30));
        w.setOffset(2, 17, 9);
        w.find<QComboBox>("cmbDays")->setCurrentIndex(2);
        w.find<gui::CheckedDropDown>("cmbNoDays")->setMask(1u << 30 | 1u << 2);
        w.setParameter(u"/usr/bin/backup --all"_s);
        w.click("btnSet");
        QCOMPARE(w.tasks().count(), 1);
        const Task before = w.tasks().at(0);

        // Another form, then the double click.
        QVERIFY(w.chooseKind(TTaskKind::Beep));
        // The form is reset to different values, so the double click has to restore every field
        // itself.
        w.chooseTimeSetting(3);
        w.setParameter(QString());
        w.setOffset(0, 0, 0);
        w.find<gui::CheckedDropDown>("cmbNoDays")->deselectAll();
        w.find<gui::CheckedDropDown>("ccbDays")->deselectAll();
        w.find<QComboBox>("cmbDays")->setCurrentIndex(0);
        w.selectRows({0});
        gui::TaskListView *view = w.taskView();
        const QRect cell = view->visualRect(view->model()->index(0, TaskList::ColParameter));
        // A single click selects the cell and gives it focus first; the double click then loads
        // the entry into the form.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());

        QCOMPARE(w.find<gui::ChoiceList>("lbTask")->choiceText(), w.kindName(TTaskKind::StartApplication));
        QCOMPARE(w.find<gui::ChoiceList>("lvTime")->choice(), loadedAs);
        QCOMPARE(w.find<QComboBox>("efParam")->currentText(), u"/usr/bin/backup --all"_s);
        // Modify replaces the entry: every visible field matches the original, but the id is new.
        w.click("btnEdit");
        QCOMPARE(w.f.prompt.shown, QStringList());
        QCOMPARE(w.tasks().count(), 1);
        const Task after = w.tasks().at(0);
        QCOMPARE(after.name, before.name);
        QCOMPARE(after.parameter, before.parameter);
        QCOMPARE(after.dateText, before.dateText);
        QCOMPARE(after.timeText, before.timeText);
        QCOMPARE(after.tag, before.tag);
        QVERIFY(after.id != before.id);
    }

    void removingThreeSelectedEntriesLogsAndWritesThreeTimes()
    {
        test::WindowFixture w;
        // Four Beep tasks at 10, 20, 30 and 40 minutes make rows 0 to 3 run at 08:10, 08:20, 08:30
        // and 08:40.
        for (int minutes : {10, 20, 30, 40})
            addShortTask(w, TTaskKind::Beep, quint32(minutes) * 60'000u);
        // Rows 0, 1 and 3 are selected, which leaves the 08:30 entry.
        w.selectRows({0, 1, 3});
        w.f.sim.clearCalls();

        // The first confirmation is declined, so nothing is removed; the scripted answers are used
        // one per box.
        w.f.prompt.answers = {false};
        w.click("btnRemove");
        QCOMPARE(w.tasks().count(), 4);

        w.f.prompt.answers = {true};
        w.click("btnRemove");
        QCOMPARE(w.f.prompt.shown.last(), u"confirm: Nocturo: Do you want to remove the selected entries?"_s);
        QCOMPARE(w.tasks().count(), 1);
        QCOMPARE(w.tasks().at(0).timeText, u"08:30:00"_s);
        QCOMPARE(w.tasks().timerCount(), 1);
        // Each removed entry gets its own change notice and its own log line, rather than one for
        // the whole removal.
        QCOMPARE(changeNotices(w.f, 0), 3);
        const QStringList removed = w.f.logLines().filter(u" - Remove Task: "_s);
        QCOMPARE(removed.size(), 3);
        // From the last selected to the first.
        QVERIFY(removed[0].endsWith(u"Remove Task: Beep |  | 12/12/2026 | 08:40:00"_s));
        QVERIFY(removed[2].endsWith(u"Remove Task: Beep |  | 12/12/2026 | 08:10:00"_s));
    }

    void removingIsGuardedButRemoveAllIsNot()
    {
        // Only removing single entries is guarded; with no passwords supplied, the password prompt
        // counts as cancelled.
        test::WindowFixture w(lockedFor(PasswordLock::RemoveTask));
        addShortTask(w, TTaskKind::Beep, 600'000);
        addShortTask(w, TTaskKind::Beep, 900'000);
        w.selectRows({0});
        // Two yes answers are supplied for the confirmations. Only one password box may appear,
        // the one raised by Remove.
        w.f.prompt.answers = {true, true};
        w.click("btnRemove");   // the password dialog is cancelled
        QCOMPARE(w.tasks().count(), 2);
        w.click("btnRemoveAll");
        QVERIFY(w.tasks().isEmpty());
        QCOMPARE(w.f.prompt.shown.filter(u"password"_s).size(), 1);
        QCOMPARE(w.f.logLines().filter(u" - Remove Task: "_s).size(), 2);
    }

    // The fifteen-minute turn-off adds a Turn Off entry at 08:15 with a 900,000 ms timer, and the
    // tray and Now menus share that same action.
    void turnOffInFifteenMinutes()
    {
        test::WindowFixture w;
        w.window->findChild<QAction *>(u"miTurnOff15"_s)->trigger();
        QCOMPARE(w.tasks().count(), 1);
        const Task &task = w.tasks().at(0);
        QCOMPARE(task.name, u"Turn Off"_s);
        QCOMPARE(task.dateText, u"12/12/2026"_s);
        QCOMPARE(task.timeText, u"08:15:00"_s);
        QCOMPARE(w.tasks().timerOf(task.id)->interval(), 900'000u);
        // The same items are in the tray menu and the Now menu.
        QVERIFY(w.find<QMenu>("popTray")->actions().contains(w.window->findChild<QAction *>(u"miTurnOff15"_s)));
        QVERIFY(w.find<QMenu>("miNow")->actions().contains(w.window->findChild<QAction *>(u"miTurnOff15"_s)));
    }

    // Each Now item maps to the simulated platform call it must make. On failure, the recorded
    // calls are printed.
    void nowItemsActOnTheSimulatedComputer_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("call");
        QTest::newRow("turn off") << u"miTurnOffNow"_s << u"powerOff"_s;
        QTest::newRow("restart") << u"miRestartNow"_s << u"reboot"_s;
        QTest::newRow("log off") << u"miLogOffNow"_s << u"logOff"_s;
        QTest::newRow("lock") << u"miLockNow"_s << u"lockSession"_s;
        QTest::newRow("standby") << u"miStandbyNow"_s << u"suspend"_s;
        QTest::newRow("hibernate") << u"miHibernateNow"_s << u"hibernate"_s;
    }

    void nowItemsActOnTheSimulatedComputer()
    {
        QFETCH(QString, item);
        QFETCH(QString, call);
        test::WindowFixture w;
        w.f.sim.clearCalls();
        w.window->findChild<QAction *>(item)->trigger();
        QVERIFY2(w.f.sim.wasCalled(call), qPrintable(w.f.sim.callTexts().join(u"; "_s)));
    }

    void lockNowIsOfferedOnlyWhereTheSystemCanLock()
    {
        // The lock item's enabled state is recomputed on aboutToShow of either menu, so changing
        // the fake version code before the second emit changes the result.
        test::WindowFixture w([](test::EngineFixture &f) { f.sim.fakes().versionCode = 4; });
        Q_EMIT w.find<QMenu>("popTray")->aboutToShow();
        QVERIFY(!w.window->findChild<QAction *>(u"miLockNow"_s)->isEnabled());
        w.f.sim.fakes().versionCode = 21;
        Q_EMIT w.find<QMenu>("miNow")->aboutToShow();
        QVERIFY(w.window->findChild<QAction *>(u"miLockNow"_s)->isEnabled());
    }

    // The columns are: a task in the list, the "Always" setting, and whether closing ends the
    // program. Closing ends it only with no tasks and "Always" off.
    void closingWithoutATray_data()
    {
        QTest::addColumn<bool>("withTask");
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("ends");

        QTest::newRow("tasks, not always in memory") << true << false << false;
        QTest::newRow("no tasks, always in memory") << false << true << false;
        QTest::newRow("no tasks, not always in memory") << false << false << true;
    }

    // Offscreen there is no tray: a window that does not end is only minimised.
    void closingWithoutATray()
    {
        QFETCH(bool, withTask);
        QFETCH(bool, always);
        QFETCH(bool, ends);

        test::WindowFixture w([&](test::EngineFixture &f) { f.setSetting(u"Always"_s, always ? u"1"_s : u"0"_s); });
        // The offscreen platform has no tray, which forces the minimise path.
        QVERIFY(!w.window->trayAvailable());
        if (withTask)
            addShortTask(w, TTaskKind::Beep, 600'000);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QSignalSpy ending(w.window.get(), &TfrmNocturo::programEnds);
        w.window->close();
        // programEnds fires once when the program ends and never when the window is only
        // minimised.
        QCOMPARE(ending.size(), ends ? 1 : 0);
        if (!ends) {
            QVERIFY(w.window->isVisible());
            QVERIFY(w.window->isMinimized());
            QVERIFY(!w.window->trayIcon()->isVisible());
        }
    }

    void closingAndRestoringWithATray_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("tray icon shown") << false;
        QTest::newRow("hidden mode") << true;
    }

    void closingAndRestoringWithATray()
    {
        QFETCH(bool, hidden);
        // Options{true} gives this window a tray, so closing hides the window. The icon then shows
        // unless hidden mode is on.
        test::WindowFixture w([&](test::EngineFixture &f) {
            f.setSetting(u"Always"_s, u"0"_s);
            f.setSetting(u"Hidden"_s, hidden ? u"1"_s : u"0"_s);
        }, TfrmNocturo::Options{true});
        addShortTask(w, TTaskKind::Beep, 600'000);
        w.window->show();
        QSignalSpy ending(w.window.get(), &TfrmNocturo::programEnds);
        w.window->close();
        QCOMPARE(ending.size(), 0);
        QVERIFY(!w.window->isVisible());
        QCOMPARE(w.window->trayIcon()->isVisible(), !hidden);
        QCOMPARE(w.window->trayIcon()->toolTip(), u"Nocturo"_s);

        // A second start asks for the window.
        Q_EMIT w.engine().restoreRequested();
        // Restoring shows the window, not minimised, and removes the tray icon again.
        QVERIFY(w.window->isVisible());
        QVERIFY(!w.window->isMinimized());
        QVERIFY(!w.window->trayIcon()->isVisible());
    }

    void exitAsksForThePasswordWhenGuarded_data()
    {
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<bool>("ends");
        QTest::newRow("cancelled") << QStringList() << false;
        QTest::newRow("right password") << QStringList{u"secret"_s} << true;
    }

    // Exit is the guarded action, and Lock reads "Unlock" because the program starts locked. A
    // cancelled prompt keeps the program running and the right password ends it; either way
    // exactly one password box appears.
    void exitAsksForThePasswordWhenGuarded()
    {
        QFETCH(QStringList, passwords);
        QFETCH(bool, ends);
        test::WindowFixture w(lockedFor(PasswordLock::Exit));
        auto *lock = w.window->findChild<QAction *>(u"miLock"_s);
        QVERIFY(lock->isVisible());
        QCOMPARE(lock->text(), u"Unlock"_s);
        w.f.prompt.passwords = passwords;
        QSignalSpy ending(w.window.get(), &TfrmNocturo::programEnds);
        w.window->findChild<QAction *>(u"miExit"_s)->trigger();
        QCOMPARE(ending.size(), ends ? 1 : 0);
        QCOMPARE(w.f.prompt.shown, QStringList{u"password: Password"_s});
    }

    void pendingMessagesAreGreenAndTheReadyLineBlue()
    {
        // Messages.txt is written before start, and the program reads it and then deletes it.
        test::WindowFixture w([](test::EngineFixture &f) {
            test::writeAll(f.configFile(u"Messages.txt"_s), "Backup done\r\nDisk checked\r\n");
        });
        QVERIFY(!QFile::exists(w.f.configFile(u"Messages.txt"_s)));
        auto *pane = w.find<gui::MessagePaneView>("rtMessage");
        QVERIFY(pane->isReadOnly());
        const QStringList lines = pane->lines();
        // The pane holds the startup line plus both messages, newest at the top. "Disk checked" is
        // the later line in the file, so it comes before "Backup done".
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith(u" : Startup"_s));
        QCOMPARE(lines[1], u"12/12/2026, 08:00:00 : Disk checked"_s);
        QVERIFY(lines[2].endsWith(u" : Backup done"_s));
        // Returns the colour of the first character of the given line, walking the document's
        // blocks from the top.
        const auto colourOf = [pane](int line) {
            QTextBlock block = pane->document()->begin();
            for (int i = 0; i < line; ++i)
                block = block.next();
            return block.begin().fragment().charFormat().foreground().color();
        };
        // The startup line is blue, and the pending messages are green.
        QCOMPARE(colourOf(0), QColor(0, 0, 255));
        QCOMPARE(colourOf(1), QColor(0, 128, 0));
        QCOMPARE(colourOf(2), QColor(0, 128, 0));

        // New lines come on top; "Clear" empties the pane.
        w.engine().pane().append(u"Standby failed"_s, MessagePane::Color::Red);
        // The red line goes on top, making four lines in all.
        QCOMPARE(pane->lines().size(), 4);
        QVERIFY(pane->lines().first().endsWith(u" : Standby failed"_s));
        QCOMPARE(colourOf(0), QColor(255, 0, 0));
        w.engine().pane().clear();
        QCOMPARE(pane->lines(), QStringList());
    }

    void refreshRepaintsOnlyTheRemainingColumn()
    {
        test::WindowFixture w;
        for (int minutes : {10, 20, 30})
            addShortTask(w, TTaskKind::Beep, quint32(minutes) * 60'000u);
        w.window->resize(900, 700);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        gui::TaskListView *view = w.taskView();

        // Records the region of every paint event the viewport receives. Returning false lets the
        // painting itself go ahead.
        struct PaintSpy : QObject {
            QList<QRegion> regions;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    regions << static_cast<QPaintEvent *>(e)->region();
                return false;
            }
        } spy;
        // Paints still pending from showing the window are flushed before the filter is installed,
        // so only the refresh's repaints are recorded.
        QCoreApplication::processEvents();
        view->viewport()->installEventFilter(&spy);
        spy.regions.clear();
        w.tasks().refreshRemaining();
        QTRY_VERIFY(!spy.regions.isEmpty());
        // This is the Remaining column's rectangle in viewport coordinates; every repainted region
        // must fit inside it.
        const QRect column(view->columnViewportPosition(TaskList::ColRemaining), 0,
                           view->columnWidth(TaskList::ColRemaining), view->viewport()->height());
        for (const QRegion &r : std::as_const(spy.regions))
            QVERIFY2(column.contains(r.boundingRect()), "a cell outside the Remaining column was repainted");

        // Within the same second no text changed: nothing is repainted; a second later
        // every visible cell is.
        QCoreApplication::processEvents();
        spy.regions.clear();
        w.tasks().refreshRemaining();
        QCoreApplication::processEvents();
        QVERIFY(spy.regions.isEmpty());
        // Advancing the manual clock by one second changes every remaining time, so the cells have
        // to repaint.
        w.f.manualClock.advanceMs(1000);
        w.tasks().refreshRemaining();
        QTRY_VERIFY(!spy.regions.isEmpty());

        // Hidden in the tray, the refresh costs nothing.
        w.window->hide();
        spy.regions.clear();
        w.tasks().refreshRemaining();
        QCoreApplication::processEvents();
        QVERIFY(spy.regions.isEmpty());
    }

    void oneWarningWindowAtATime()
    {
        test::WindowFixture w;
        addShortTask(w, TTaskKind::Beep, 10'000);
        addShortTask(w, TTaskKind::Beep, 12'000);
        Scheduler &scheduler = w.engine().scheduler();
        // Two warnings arrive in a row: the second comes while the first warning window is still
        // open, and it opens no window of its own.
        Q_EMIT scheduler.warningDue(w.tasks().at(0).id, 10'000);
        Q_EMIT scheduler.warningDue(w.tasks().at(1).id, 12'000);
        const QList<TfrmWarning *> open = w.window->findChildren<TfrmWarning *>();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->taskId(), w.tasks().at(0).id);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
