// The Idle Time Manager dialog as a person uses it (offscreen): the rows this system
// offers, Enable and Disable with their checks, the exempt applications, the table and
// "Power.ini" at closing, and the dialog from the main window behind its guard.

#include "EngineFixture.h"
#include "core/Engine.h"
#include "core/Services.h"
#include "core/TaskKind.h"
#include "core/TaskNames.h"
#include "main/ParameterBox.h"
#include "main/TfrmNocturo.h"
#include "main/WindowFixture.h"
#include "settings/PasswordLock.h"
#include "triggers/IdleTable.h"
#include "triggers/TfrmPowerSave.h"
#include "util/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// The dialog over a started engine, control by control.
struct Dialog {
    std::unique_ptr<TfrmPowerSave> d;
    QTreeWidget *rows = nullptr;
    QTreeWidget *apps = nullptr;
    QSpinBox *minutes = nullptr;
    gui::ParameterBox *parameter = nullptr;
    QLineEdit *app = nullptr;

    explicit Dialog(Engine &engine)
        : d(std::make_unique<TfrmPowerSave>(engine, *engine.services().idle))
    {
        rows = d->findChild<QTreeWidget *>(u"lbTask"_s);
        apps = d->findChild<QTreeWidget *>(u"lvApps"_s);
        minutes = d->findChild<QSpinBox *>(u"efMin"_s);
        parameter = d->findChild<gui::ParameterBox *>(u"efParam"_s);
        app = d->findChild<QLineEdit *>(u"efApp"_s);
    }
    bool complete() const { return rows && apps && minutes && parameter && app; }
    void click(const char *button) const { d->findChild<QPushButton *>(QLatin1String(button))->click(); }
    QStringList tasks() const
    {
        QStringList out;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            out << rows->topLevelItem(i)->text(0);
        return out;
    }
    // "task|parameter|after|minutes|checked" of the row of `task`.
    QString row(const QString &task) const
    {
        const int i = int(tasks().indexOf(task));
        if (i < 0)
            return u"(none)"_s;
        const QTreeWidgetItem *r = rows->topLevelItem(i);
        return QStringList{r->text(0), r->text(1), r->text(2), r->text(3),
                           r->checkState(0) == Qt::Checked ? u"on"_s : u"off"_s}
            .join(u'|');
    }
    void select(const QString &task) const { rows->setCurrentItem(rows->topLevelItem(int(tasks().indexOf(task)))); }
    void enable(const QString &task, const QString &param, int mins) const
    {
        select(task);
        parameter->setEditText(param);
        minutes->setValue(mins);
        click("btnEnable");
    }
    void close() const { d->done(QDialog::Accepted); }
};


} // namespace

class TestPowerSave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Block and Unblock Input only up to code 15 or elevated; Defragmenter and Send
    // Message before Vista and on Linux (21); Sound Off and On always; never Turn On.
    void rowsOfThisSystem_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("blockInput");
        QTest::addColumn<bool>("defragmenter");
        QTest::newRow("Linux") << 21 << false << 25 << false << true;
        QTest::newRow("Linux, elevated") << 21 << true << 27 << true << true;
        QTest::newRow("XP") << 11 << false << 27 << true << true;
        QTest::newRow("Windows 7") << 17 << false << 23 << false << false;
        QTest::newRow("Windows 7, elevated") << 17 << true << 25 << true << false;
    }
    void rowsOfThisSystem()
    {
        QFETCH(int, version);
        QFETCH(bool, elevated);
        test::EngineFixture f;
        f.sim.fakes().versionCode = version;
        f.sim.fakes().elevated = elevated;
        f.start();
        Dialog x(*f.engine);
        QVERIFY(x.complete());
        QCOMPARE(x.d->windowTitle(), u"Idle Time Manager"_s);
        QCOMPARE(x.rows->headerItem()->text(2), u"After"_s);
        QCOMPARE(x.d->findChild<QShortcut *>(u"helpKey"_s)->property("helpTopic").toInt(), 1010);
        const QStringList tasks = x.tasks();
        QTEST(int(tasks.size()), "count");
        QVERIFY(!tasks.contains(u"Turn On"_s));
        QCOMPARE(tasks.first(), u"Turn Off"_s);
        QTEST(tasks.contains(u"Block Input"_s), "blockInput");
        QTEST(tasks.contains(u"Defragmenter"_s), "defragmenter");
        QTEST(tasks.contains(u"Send Message"_s), "defragmenter");
        QVERIFY(tasks.contains(u"Sound Off"_s) && tasks.contains(u"Download"_s));
    }

    // On a system with fewer rows than the table, a setting made in the dialog is the
    // task's own after closing and after a restart, and each name is saved once.
    void settingSurvivesCloseAndRestart_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("Linux") << 21;
        QTest::newRow("Windows 7") << 17;
    }
    void settingSurvivesCloseAndRestart()
    {
        QFETCH(int, version);
        test::EngineFixture f;
        f.sim.fakes().versionCode = version;
        f.start();
        {
            Dialog x(*f.engine);
            x.enable(u"Download"_s, u"  http://127.0.0.1/file  "_s, 5);
            x.enable(u"Beep"_s, u"ignored"_s, 2);
            QCOMPARE(x.row(u"Download"_s), u"Download|http://127.0.0.1/file|5|Minutes|on"_s);
            QCOMPARE(x.row(u"Beep"_s), u"Beep||2|Minutes|on"_s);   // Beep takes no parameter
            x.close();
        }
        IdleTable &table = *f.engine->services().idle;
        const int download = table.indexOfName(u"Download"_s);
        QCOMPARE(table.entries()[size_t(download)], (TIdleTaskEntry{u"Download"_s, u"http://127.0.0.1/file"_s, 5, true}));
        const IniFile ini(f.configFile(u"Power.ini"_s));
        QCOMPARE(ini.sections().filter(u"Download"_s).size(), 1);
        QCOMPARE(ini.readInteger(u"Download"_s, u"Period"_s, 0), 5);

        f.start();   // a restart reads "Power.ini"
        Dialog again(*f.engine);
        QCOMPARE(again.row(u"Download"_s), u"Download|http://127.0.0.1/file|5|Minutes|on"_s);
        QCOMPARE(again.row(u"Turn Off"_s), u"Turn Off||||off"_s);
        again.select(u"Beep"_s);
        again.click("btnDisable");
        again.close();
        QCOMPARE(IniFile(f.configFile(u"Power.ini"_s)).readBool(u"Beep"_s, u"Active"_s, true), false);
    }

    // "Power.ini" keeps one section per name in any case: a section "beep" is the Beep
    // row's setting, and what the row gets replaces it.
    void pairsNamesWithoutRegardToCase()
    {
        test::EngineFixture f;
        QVERIFY(test::writeAll(f.configFile(u"Power.ini"_s), "[beep]\r\nPeriod=4\r\nActive=1\r\n"));
        f.start();
        Dialog x(*f.engine);
        QCOMPARE(x.row(u"Beep"_s), u"Beep||4|Minutes|on"_s);
        x.enable(u"Beep"_s, QString(), 9);
        x.close();
        const IniFile ini(f.configFile(u"Power.ini"_s));
        QCOMPARE(ini.sections().filter(u"beep"_s, Qt::CaseInsensitive), QStringList{u"Beep"_s});
        QCOMPARE(ini.readInteger(u"Beep"_s, u"Period"_s, 0), 9);
    }

    // Enable: a missing parameter, 0 minutes, no download folder; a check-box click.
    void enableRules()
    {
        test::EngineFixture f;
        f.setSetting(u"DownloadDir"_s, f.root.file(u"no such folder"_s));
        f.start();
        Dialog x(*f.engine);
        x.enable(u"Message"_s, u"   "_s, 10);
        QCOMPARE(f.prompt.shown, (QStringList{u"beep"_s, u"error: Parameter?"_s}));
        QCOMPARE(x.row(u"Message"_s), u"Message||||off"_s);
        x.enable(u"Message"_s, u" Time for a break "_s, 10);
        QCOMPARE(x.row(u"Message"_s), u"Message|Time for a break|10|Minutes|on"_s);
        x.enable(u"Message"_s, u"Time for a break"_s, 0);   // 0 minutes clears the row
        QCOMPARE(x.row(u"Message"_s), u"Message||||off"_s);
        f.prompt.shown.clear();
        x.enable(u"Download"_s, u"http://127.0.0.1/f"_s, 3);
        QCOMPARE(f.prompt.shown.value(1), u"error: "_s + f.engine->texts().text(121));
        QCOMPARE(x.row(u"Download"_s), u"Download||||off"_s);

        // A click on a row's check box turns its setting off and selects the row.
        x.enable(u"Standby"_s, QString(), 30);
        x.select(u"Turn Off"_s);
        QTreeWidgetItem *standby = x.rows->topLevelItem(int(x.tasks().indexOf(u"Standby"_s)));
        standby->setCheckState(0, Qt::Unchecked);
        QCOMPARE(x.rows->currentItem(), standby);
        x.close();
        const IdleTable &table = *f.engine->services().idle;
        QCOMPARE(table.entries()[size_t(table.indexOfName(u"Standby"_s))],
                 (TIdleTaskEntry{u"Standby"_s, QString(), 30, false}));
    }

    // Exempt applications: a program file by its name and path, a window title by its
    // text, each name once; Remove asks; the table gets paths and titles.
    void exemptApplications()
    {
        test::EngineFixture f;
        const QString player = f.root.file(u"player"_s);
        QVERIFY(test::writeAll(player, "x"));
        f.start();
        Dialog x(*f.engine);
        x.app->setText(player);
        x.click("btnAddApp");
        QVERIFY(x.app->text().isEmpty());
        x.app->setText(u"  Movie - Player  "_s);
        x.click("btnAddApp");
        const QString other = f.root.file(u"other/Player"_s);   // another path, the same name
        QVERIFY(QDir().mkpath(QFileInfo(other).path()) && test::writeAll(other, "x"));
        x.app->setText(other);
        x.click("btnAddApp");
        QCOMPARE(x.apps->topLevelItemCount(), 2);
        QCOMPARE(x.apps->topLevelItem(0)->text(0), u"player"_s);
        QCOMPARE(x.apps->topLevelItem(0)->text(1), player);
        QCOMPARE(x.apps->topLevelItem(1)->text(0), u"Movie - Player"_s);

        x.apps->topLevelItem(1)->setSelected(true);
        f.prompt.answers = {false};
        x.click("btnRemoveApp");
        QCOMPARE(x.apps->topLevelItemCount(), 2);
        QCOMPARE(f.prompt.shown.last(), u"confirm: Idle Time Manager: "_s + f.engine->texts().text(104));
        x.close();
        QCOMPARE(f.engine->services().idle->exemptApplications(), (QStringList{player, u"Movie - Player"_s}));
        const IniFile ini(f.configFile(u"Power.ini"_s));
        QCOMPARE(ini.readString(u"Applications"_s, u"player"_s), player);

        Dialog again(*f.engine);
        again.apps->topLevelItem(1)->setSelected(true);
        f.prompt.answers = {true};
        again.click("btnRemoveApp");
        QCOMPARE(again.apps->topLevelItemCount(), 1);
    }

    // Where the session tells no idle time, the dialog says so.
    void saysWhenNoIdleTime()
    {
        test::EngineFixture f;
        f.sim.fakes().idleSeconds = std::nullopt;
        f.start();
        Dialog x(*f.engine);
        QVERIFY(x.d->findChild<QLabel *>(u"lblUnavailable"_s));
        f.sim.fakes().idleSeconds = 0;
        Dialog available(*f.engine);
        QVERIFY(!available.d->findChild<QLabel *>(u"lblUnavailable"_s));
    }

    // From the File menu and the tool button, behind either bit of its guard.
    void openedFromTheMainWindow_data()
    {
        QTest::addColumn<quint32>("guard");
        QTest::newRow("0x0010") << quint32(0x0010);
        QTest::newRow("0x0200") << quint32(0x0200);
    }
    void openedFromTheMainWindow()
    {
        QFETCH(quint32, guard);
        test::WindowFixture w([guard](test::EngineFixture &f) {
            f.setSetting(u"Passw"_s, PasswordLock::hashPassword(u"secret"_s, PasswordLock::Strength::FastForTests));
            f.setSetting(u"PasswordProt"_s, guard);
        });
        auto *action = w.window->findChild<QAction *>(u"miPowerManager"_s);
        QVERIFY(action && action->isEnabled() && action->isVisible());
        QVERIFY(w.window->findChild<QMenu *>(u"miFile"_s)->actions().contains(action));
        QVERIFY(w.find<QWidget>("btnPowerSave"));

        QString opened;
        QPointer<QTimer> watch = test::whenModal([&](QWidget *modal) {
            opened = modal->objectName();
            modal->close();
        });
        action->trigger();   // no password given: refused
        QVERIFY(opened.isEmpty());
        QCOMPARE(w.f.prompt.shown.filter(u"password: "_s).size(), 1);
        delete watch;

        w.f.prompt.passwords = {u"secret"_s};
        test::whenModal([&](QWidget *modal) {
            opened = modal->objectName();
            modal->close();
        });
        action->trigger();
        QCOMPARE(opened, u"frmPowerSave"_s);
    }
};

QTEST_MAIN(TestPowerSave)
#include "tst_powersave.moc"
