// The "Now" menu: each item's system call between the privilege switched on and off,
// its log line and message-pane line, on success and on failure, on old and new systems.

#include "ActionFixture.h"
#include "actions/NowActions.h"
#include "settings/LanguageSlots.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
using Item = void (NowActions::*)();

// Maps each row's item text to the NowActions member that items() calls through a pointer to
// member.
Item itemNamed(const QString &name)
{
    static const QHash<QString, Item> items{
        {u"Turn Off Now"_s, &NowActions::turnOffNow},   {u"Restart Now"_s, &NowActions::restartNow},
        {u"Log Off Now"_s, &NowActions::logOffNow},     {u"Lock Workstation Now"_s, &NowActions::lockWorkstationNow},
        {u"Standby Now"_s, &NowActions::standbyNow},    {u"Hibernate Now"_s, &NowActions::hibernateNow},
    };
    return items.value(name);
}

// Every expected system call sits between enabling and disabling the shutdown privilege, e.g.
// privileged("reboot(true)") gives three entries.
QStringList privileged(const QString &call)
{
    return {u"enableShutdownPrivilege(true)"_s, call, u"enableShutdownPrivilege(false)"_s};
}
} // namespace

class TestNowActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void items_data()
    {
        QTest::addColumn<QString>("item");
        // The simulated system's version code; the row names tell which system each code plays: 3
        // Windows 98, 5 ME, 9 NT 4, 11 XP, 21 a new system.
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("works");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("pane");   // {failed}: the language's word
        // Used for rows that expect no calls, no log or no pane line.
        const QStringList none;
        QTest::newRow("Turn Off Now") << u"Turn Off Now"_s << 21 << true << privileged(u"powerOff(true)"_s)
                                      << QStringList{u"Turn Off Now"_s} << none;
        QTest::newRow("Turn Off Now fails") << u"Turn Off Now"_s << 21 << false << privileged(u"powerOff(true)"_s)
                                            << QStringList{u"Turn Off Now failed"_s} << none;
        QTest::newRow("Restart Now") << u"Restart Now"_s << 21 << true << privileged(u"reboot(true)"_s)
                                     << QStringList{u"Restart Now"_s} << none;
        QTest::newRow("Restart Now fails") << u"Restart Now"_s << 21 << false << privileged(u"reboot(true)"_s)
                                           << QStringList{u"Restart Now failed"_s} << none;
        QTest::newRow("Log Off Now") << u"Log Off Now"_s << 21 << true << privileged(u"logOff(true)"_s)
                                     << QStringList{u"Log Off Now"_s} << none;
        QTest::newRow("Log Off Now fails") << u"Log Off Now"_s << 21 << false << privileged(u"logOff(true)"_s)
                                           << QStringList{u"Log Off Now failed"_s} << none;
        // The item is "Lock Workstation Now", yet the log and pane texts say "Lock Computer".
        QTest::newRow("Lock Workstation Now") << u"Lock Workstation Now"_s << 21 << true << privileged(u"lockSession()"_s)
                                              << QStringList{u"Lock Computer Now"_s}
                                              << QStringList{u"blue: Lock Computer"_s};
        QTest::newRow("Lock Workstation Now fails")
            << u"Lock Workstation Now"_s << 21 << false << privileged(u"lockSession()"_s)
            << QStringList{u"Lock Computer Now failed"_s} << QStringList{u"red: Lock Computer {failed}"_s};
        // On Windows 98 locking does nothing at all: not even the privilege is switched.
        QTest::newRow("Lock Workstation Now on Windows 98: nothing at all")
            << u"Lock Workstation Now"_s << 3 << true << none << none << none;
        // Standby and Hibernate log a first line before the result line; Turn Off, Restart and Log
        // Off log only the result.
        QTest::newRow("Standby Now") << u"Standby Now"_s << 21 << true << privileged(u"suspend()"_s)
                                     << QStringList{u"Standby."_s, u"Standby"_s} << QStringList{u"blue: Standby"_s};
        QTest::newRow("Standby Now fails") << u"Standby Now"_s << 21 << false << privileged(u"suspend()"_s)
                                           << QStringList{u"Standby."_s, u"Standby failed"_s}
                                           << QStringList{u"red: Standby {failed}"_s};
        QTest::newRow("Standby Now on XP") << u"Standby Now"_s << 11 << true << privileged(u"suspend()"_s)
                                           << QStringList{u"Standby."_s, u"Standby"_s} << QStringList{u"blue: Standby"_s};
        // On NT 4 the success line is "Standby Now" instead of "Standby".
        QTest::newRow("Standby Now on NT 4: the standby request")
            << u"Standby Now"_s << 9 << true << privileged(u"suspend()"_s) << QStringList{u"Standby."_s, u"Standby Now"_s}
            << QStringList{u"blue: Standby"_s};
        QTest::newRow("Hibernate Now") << u"Hibernate Now"_s << 21 << true << privileged(u"hibernate()"_s)
                                       << QStringList{u"Hibernate."_s, u"Hibernate Now"_s}
                                       << QStringList{u"blue: Hibernate"_s};
        QTest::newRow("Hibernate Now fails") << u"Hibernate Now"_s << 21 << false << privileged(u"hibernate()"_s)
                                             << QStringList{u"Hibernate."_s, u"Hibernate Now failed"_s}
                                             << QStringList{u"red: Hibernate {failed}"_s};
        QTest::newRow("Hibernate Now on ME") << u"Hibernate Now"_s << 5 << true << privileged(u"hibernate()"_s)
                                             << QStringList{u"Hibernate."_s, u"Hibernate Now"_s}
                                             << QStringList{u"blue: Hibernate"_s};
        // On Windows 98 hibernating falls back to the standby request, with standby's log and pane
        // texts.
        QTest::newRow("Hibernate Now on Windows 98: the standby request")
            << u"Hibernate Now"_s << 3 << true << privileged(u"suspend()"_s)
            << QStringList{u"Standby."_s, u"Standby Now"_s} << QStringList{u"blue: Standby"_s};
        // The NT 4 fallback to standby also covers failure, with the red standby line.
        QTest::newRow("Hibernate Now on NT 4 fails")
            << u"Hibernate Now"_s << 9 << false << privileged(u"suspend()"_s)
            << QStringList{u"Standby."_s, u"Standby Now failed"_s} << QStringList{u"red: Standby {failed}"_s};
    }
    void items()
    {
        QFETCH(QString, item);
        QFETCH(int, version);
        QFETCH(bool, works);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, log);
        QFETCH(QStringList, pane);
        // Remote is switched off for every row.
        test::ActionFixture a([](test::EngineFixture &f) { f.setSetting(u"Remote"_s, u"0"_s); });
        a.f.sim.fakes().versionCode = version;
        // Every power call gets the same result, so one works flag covers whichever call the item
        // makes.
        for (const QString &call : {u"powerOff"_s, u"reboot"_s, u"logOff"_s, u"lockSession"_s, u"suspend"_s, u"hibernate"_s})
            a.f.sim.setResult(call, works);
        // Rows write {failed}; the word is taken from the fixture's language here.
        for (QString &line : pane)
            line.replace(u"{failed}"_s, a.e().texts().text(slot::WordFailed));

        (a.f.app->nowActions().*itemNamed(item))();
        QCOMPARE(a.f.sim.callTexts(), calls);
        QCOMPARE(a.logMessages(), log);
        QCOMPARE(a.paneLines(), pane);
    }

    // Lock availability follows the version code alone: ME is not in the NT family, NT 3.1 and the
    // new system are.
    void lockIsAvailableOnTheNtFamilyOnly_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("available");
        QTest::newRow("ME") << 5 << false;
        QTest::newRow("NT 3.1") << 6 << true;
        QTest::newRow("Linux") << 21 << true;
    }
    void lockIsAvailableOnTheNtFamilyOnly()
    {
        QFETCH(int, version);
        QFETCH(bool, available);
        test::ActionFixture a;
        a.f.sim.fakes().versionCode = version;
        QCOMPARE(a.f.app->nowActions().lockAvailable(), available);
    }
};

QTEST_GUILESS_MAIN(TestNowActions)
#include "tst_nowactions.moc"
