// The commands of the main window on a started engine: Modify replaces a task only when
// the new one was set, the guards of Modify and of the lock command, and the admin rule.

#include "EngineFixture.h"
#include "core/WindowCommands.h"
#include "settings/PasswordLock.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Each test gets its own started engine. The administrator flag and any password protection are
// set before f.start(). WindowCommands is built afterwards on *f.engine. Every Commands begins
// with exactly one task, Beep, which the tests reach through tasks().at(0).
struct Commands {
    test::EngineFixture f;
    std::unique_ptr<WindowCommands> commands;

    explicit Commands(bool administrator = true, quint32 protection = 0)
    {
        f.sim.fakes().administrator = administrator;
        if (protection) {
            // The lock password is "secret", hashed with the fast test strength so setup stays
            // quick. It is only stored when a protection flag is given.
            f.setSetting(u"Passw"_s, PasswordLock::hashPassword(u"secret"_s, PasswordLock::Strength::FastForTests));
            f.setSetting(u"PasswordProt"_s, protection);
        }
        f.start();
        commands = std::make_unique<WindowCommands>(*f.engine);
        // QVERIFY here only ends the constructor early, so a failed SetTask leaves a Commands with
        // no task and firstId() out of range.
        QVERIFY(f.engine->setter().SetTask(u"Beep"_s, QString(), 600'000));
    }
    int firstId() const { return f.engine->tasks().at(0).id; }

    // The form's parameter carries the message text; an empty text is what the first test expects
    // modify to refuse.
    static EntryForm messageIn(int minutes, const QString &text)
    {
        EntryForm form;
        form.kindName = u"Message"_s;
        form.timeSetting = 2;
        form.minutes = minutes;
        form.parameter = text;
        return form;
    }
};
} // namespace

class TestWindowCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modifyReplacesOnlyWhenTheNewTaskIsSet()
    {
        Commands c;
        const int id = c.firstId();
        QVERIFY(!c.commands->modify(id, Commands::messageIn(5, QString())));   // no text: refused
        QCOMPARE(c.f.engine->tasks().count(), 1);
        QCOMPARE(c.f.engine->tasks().at(0).id, id);

        // The history holds the text trimmed: " Stand up " is logged as "Stand up". The replaced
        // task keeps the count at one task and one timer.
        QVERIFY(c.commands->modify(id, Commands::messageIn(5, u" Stand up "_s)));
        QCOMPARE(c.f.engine->tasks().count(), 1);
        QCOMPARE(c.f.engine->tasks().at(0).name, u"Message"_s);
        QCOMPARE(c.f.engine->tasks().timerCount(), 1);
        QCOMPARE(c.f.engine->history().lines(), QStringList{u"Stand up"_s});
        QVERIFY(!c.commands->modify(id, Commands::messageIn(5, u"again"_s)));   // the old task is gone
    }

    // A cancelled password prompt is an empty answer list; the no-rights row gives the right
    // password to show that rights alone decide.
    void modifyNeedsRightsAndThePassword_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<bool>("modified");
        QTest::newRow("no administrator rights") << false << QStringList{u"secret"_s} << false;
        QTest::newRow("password cancelled") << true << QStringList() << false;
        QTest::newRow("right password") << true << QStringList{u"secret"_s} << true;
    }

    void modifyNeedsRightsAndThePassword()
    {
        QFETCH(bool, administrator);
        QFETCH(QStringList, passwords);
        QFETCH(bool, modified);
        Commands c(administrator, PasswordLock::ModifyTask);
        c.f.prompt.passwords = passwords;
        QCOMPARE(c.commands->modify(c.firstId(), Commands::messageIn(5, u"Stand up"_s)), modified);
        QCOMPARE(c.f.engine->tasks().at(0).name, modified ? u"Message"_s : u"Beep"_s);
        // Administrators see exactly one password prompt, cancelled or answered. Without rights
        // there is none, so the refusal comes before any prompt.
        QCOMPARE(c.f.prompt.shown.filter(u"password"_s).size(), administrator ? 1 : 0);
    }

    void lockCommandLocksAndUnlocks()
    {
        Commands c(true, PasswordLock::Exit);
        PasswordLock &lock = c.f.engine->passwordLock();
        QVERIFY(lock.isLocked());
        // The first answer fails, so an error and a second prompt follow before the correct one
        // unlocks.
        c.f.prompt.passwords = {u"Secret"_s, u"secret"_s};   // letter case counts
        c.commands->lockCommand();
        QVERIFY(!lock.isLocked());
        QCOMPARE(c.f.prompt.shown, (QStringList{u"password: Password"_s, u"error: Wrong password."_s,
                                                u"password: Password"_s}));
        // Locking again needs no password: the shown list stays at the three earlier entries.
        c.commands->lockCommand();
        QVERIFY(lock.isLocked());
        QCOMPARE(c.f.prompt.shown.size(), 3);
    }

    void loadingTasksNeedsAdministratorRights()
    {
        Commands c(false);
        QCOMPARE(c.commands->loadTasks(c.f.root.file(u"tasks.ncte"_s)), 0);
        // Without rights nothing is loaded (0 is returned) and the error follows the "beep" entry.
        QCOMPARE(c.f.prompt.shown, (QStringList{u"beep"_s, u"error: Administrative rights are required"_s}));
    }
};

QTEST_GUILESS_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
