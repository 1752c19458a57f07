// The Start-up Manager and Wake-up Manager dialogs offscreen, as a person uses them, over
// the simulated platform's autostart entries, a temporary configuration folder and
// machine store: the list as filled (grey all-users rows under version code 21), check
// marks and Set Delay reaching files and stores, Remove, Add, Run, sorting by each column;
// and both dialogs from the main window behind their password guards.

#include "EngineFixture.h"
#include "main/ParameterBox.h"
#include "main/WindowFixture.h"
#include "managers/TfrmStartUp.h"
#include "managers/TfrmWakeUp.h"
#include "managers/ManagedEntries.h"
#include "settings/PasswordLock.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {


// Temporary autostart folders and machine store for everything the engine might reach.
struct SystemFolders {
    test::TempFolder dirs;
    SystemFolders()
    {
        QDir().mkpath(dirs.file(u"machine"_s));
        qputenv("XDG_CONFIG_HOME", dirs.file(u"xdg"_s).toUtf8());
        qputenv("NOCTURO_SYSTEM_AUTOSTART_DIR", dirs.file(u"xdg-system"_s).toUtf8());
        qputenv("NOCTURO_MACHINE_DIR", dirs.file(u"machine"_s).toUtf8());
    }
    ~SystemFolders()
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("NOCTURO_SYSTEM_AUTOSTART_DIR");
        qunsetenv("NOCTURO_MACHINE_DIR");
    }
};

void managed(RegStore &store, const QString &name, const QString &path, const QString &enabled, const QString &delay)
{
    const QString key = kStartupKey + u'\\' + name;
    store.writeString(key, u"Path"_s, path);
    store.writeString(key, u"Enabled"_s, enabled);
    store.writeString(key, u"Delay"_s, delay);
}

// Plain entries of all users and of the current user, managed ones in both stores.
struct StartupFixture {
    SystemFolders folders;
    test::EngineFixture f;
    RegStore machine{folders.dirs.file(u"machine/HKLM.reg"_s), u"HKEY_LOCAL_MACHINE"_s};
    RegStore user{f.configFile(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s};
    std::unique_ptr<TfrmStartUp> dialog;
    QTreeWidget *list = nullptr;

    explicit StartupFixture(int version)
    {
        f.sim.fakes().versionCode = version;
        managed(machine, u"sys"_s, u"/opt/e/sys"_s, u"0"_s, u"0"_s);
        managed(user, u"late"_s, u"/opt/c/late"_s, u"1"_s, u"10"_s);
        managed(user, u"soon"_s, u"/opt/d/soon"_s, u"1"_s, u"9"_s);
        managed(user, u"on"_s, u"/opt/f/on"_s, u"1"_s, u"0"_s);
        f.start();
        // The program's own all-users entry, written at the start, is left out here; the
        // current user's "nocturo" row stands for it.
        f.sim.fakes().runEntriesAll = {{u"agent"_s, u"/opt/a/agent"_s}};
        f.sim.fakes().runEntriesUser = {{u"Zeta"_s, u"/opt/b/zeta --tray"_s}, {u"nocturo"_s, u"/usr/bin/nocturo"_s}};
        f.sim.clearCalls();
        dialog = std::make_unique<TfrmStartUp>(*f.engine);
        dialog->show();
        list = dialog->findChild<QTreeWidget *>(u"lvApp"_s);
    }
    template <class T> T *find(const QString &name) const { return dialog->findChild<T *>(name); }

    // "U: plain user entries | A: plain all-users entries | u: user store | m: machine store"
    QString state()
    {
        QStringList parts;
        for (bool all : {false, true}) {
            QStringList names;
            for (const auto &e : f.sim.runEntries(all))
                names << e.name;
            parts << (all ? u"A:"_s : u"U:"_s) + names.join(u',');
        }
        for (RegStore *store : {&user, &machine}) {
            QStringList entries;
            for (const ManagedEntry &e : readManagedEntries(*store, kStartupKey, nullptr, {}))
                entries << e.name + u'=' + (e.enabled ? u"1/"_s : u"0/"_s) + QString::number(e.delay);
            entries.sort();
            parts << (store == &user ? u"u:"_s : u"m:"_s) + entries.join(u',');
        }
        return parts.join(u" | "_s);
    }
    // Each row as "name:delay:check", in list order.
    QString shown() const
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            rows << item->text(0) + u':' + item->text(3) + u':' + (item->checkState(0) == Qt::Checked ? u'1' : u'0');
        }
        return rows.join(u' ');
    }
    QTreeWidgetItem *item(const QString &name) const
    {
        const auto found = list->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    void select(const QStringList &names) const
    {
        list->clearSelection();
        for (const QString &name : names)
            item(name)->setSelected(true);
    }
    // A step as a person takes it: "uncheck NAME", "check NAME" or "delay NAME,NAME TEXT".
    void act(const QString &step) const
    {
        const QStringList words = step.split(u' ');
        if (words[0] == u"delay"_s) {
            select(words[1].split(u','));
            find<QLineEdit>(u"efDelay"_s)->setText(words.value(2));
            find<QPushButton>(u"btnSetDelay"_s)->click();
        } else {
            item(words[1])->setCheckState(0, words[0] == u"check"_s ? Qt::Checked : Qt::Unchecked);
        }
    }
};

const QString kBefore = u"U:nocturo,Zeta | A:agent | u:late=1/10,on=1/0,soon=1/9 | m:sys=0/0"_s;
const QString kShownBefore = u"agent::1 nocturo::1 Zeta::1 sys::0 late:10:1 on::1 soon:9:1"_s;
const QStringList kWrites{u"setRunEntry"_s, u"removeRunEntry"_s, u"hideRunEntry"_s, u"removeHiddenRunEntry"_s};

struct WakeUpFixture {
    SystemFolders folders;
    test::EngineFixture f;
    std::unique_ptr<TfrmWakeUp> dialog;
    QTreeWidget *list = nullptr;
    gui::ParameterBox *app = nullptr;
    QLineEdit *delay = nullptr;

    WakeUpFixture()
    {
        f.start();
        f.engine->history().add(u"/opt/earlier"_s);
        dialog = std::make_unique<TfrmWakeUp>(*f.engine);
        dialog->show();
        list = dialog->findChild<QTreeWidget *>(u"lvApp"_s);
        app = dialog->findChild<gui::ParameterBox *>(u"efApp"_s);
        delay = dialog->findChild<QLineEdit *>(u"efDelay"_s);
    }
    void click(const QString &button) const { dialog->findChild<QPushButton *>(button)->click(); }
    void add(const QString &commandLine, const QString &delayText) const
    {
        app->setEditText(commandLine);
        delay->setText(delayText);
        click(u"btnAdd"_s);
    }
    // Each row as "command line:delay:check".
    QStringList shown() const
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            rows << item->text(0) + u':' + item->text(1) + u':' + (item->checkState(0) == Qt::Checked ? u'1' : u'0');
        }
        return rows;
    }
    // "name=path|enabled|delay" of each entry in the store.
    QStringList stored() const
    {
        RegStore &store = f.engine->userStore();
        QStringList out;
        for (const QString &name : store.subKeys(kWakeupKey)) {
            const QString key = kWakeupKey + u'\\' + name;
            out << name + u'=' + store.readString(key, u"Path"_s) + u'|' + store.readString(key, u"Enabled"_s) + u'|'
                       + store.readString(key, u"Delay"_s);
        }
        return out;
    }
    void selectRows(const QList<int> &rows) const
    {
        list->clearSelection();
        for (int r : rows)
            list->topLevelItem(r)->setSelected(true);
    }
};

} // namespace

class TestManagerDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The four groups in order; all users' rows grey and fixed from version code 15 on;
    // filling (and Refresh) writes nothing.
    void startupListFilled_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("allUsersFixed");
        QTest::newRow("code 21") << 21 << true;
        QTest::newRow("code 11") << 11 << false;
    }
    void startupListFilled()
    {
        QFETCH(int, version);
        QFETCH(bool, allUsersFixed);
        StartupFixture s(version);
        const QByteArray userBytes = test::readAll(s.f.configFile(u"HKCU.reg"_s));
        const QByteArray machineBytes = test::readAll(s.machine.filePath());
        QVERIFY(s.list);
        QCOMPARE(s.dialog->windowTitle(), u"Start-up Manager"_s);
        const QTreeWidgetItem *header = s.list->headerItem();
        QCOMPARE((QStringList{header->text(0), header->text(1), header->text(2), header->text(3)}),
                 (QStringList{u"Name"_s, u"Path"_s, u"Startup"_s, u"Delay"_s}));
        QCOMPARE(s.find<QPushButton>(u"btnSetDelay"_s)->toolTip(), u"Set Delay"_s);
        QCOMPARE(s.find<QPushButton>(u"btnRefresh"_s)->toolTip(), u"Refresh"_s);
        QCOMPARE(s.find<QShortcut>(u"helpKey"_s)->property("helpTopic").toInt(), 1008);
        QCOMPARE(s.shown(), kShownBefore);
        QStringList rows;
        for (int i = 0; i < s.list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = s.list->topLevelItem(i);
            const bool fixed = !(item->flags() & Qt::ItemIsUserCheckable);
            QCOMPARE(item->foreground(1) == s.dialog->palette().brush(QPalette::Disabled, QPalette::Text), fixed);
            QVERIFY(!item->icon(0).isNull());
            rows << item->text(1) + u'|' + item->text(2) + (fixed ? u"|fixed"_s : QString());
        }
        const QString allUsers = allUsersFixed ? u"All Users|fixed"_s : u"All Users"_s;
        QCOMPARE(rows, (QStringList{u"/opt/a/agent|"_s + allUsers, u"/usr/bin/nocturo|Current User"_s,
                                    u"/opt/b/zeta --tray|Current User"_s, u"/opt/e/sys|"_s + allUsers,
                                    u"/opt/c/late|Current User"_s, u"/opt/f/on|Current User"_s,
                                    u"/opt/d/soon|Current User"_s}));
        s.find<QPushButton>(u"btnRefresh"_s)->click();
        QCOMPARE(s.shown(), kShownBefore);
        for (const QString &write : kWrites)
            QVERIFY2(!s.f.sim.wasCalled(write), qPrintable(write));
        QCOMPARE(test::readAll(s.f.configFile(u"HKCU.reg"_s)), userBytes);
        QCOMPARE(test::readAll(s.machine.filePath()), machineBytes);

        // Selecting a row shows its command line as the list's hint.
        s.list->setCurrentItem(s.item(u"late"_s));
        QCOMPARE(s.list->toolTip(), u"/opt/c/late"_s);
    }

    // Check marks and Set Delay as a person sets them: the files and stores afterwards,
    // and what the rows show.
    void startupCheckMarksAndDelays_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain unchecked") << 21 << QStringList{u"uncheck Zeta"_s}
            << u"U:nocturo | A:agent | u:Zeta=0/0,late=1/10,on=1/0,soon=1/9 | m:sys=0/0"_s
            << u"agent::1 nocturo::1 Zeta::0 sys::0 late:10:1 on::1 soon:9:1"_s;
        // The row now holds a managed entry: checking it makes it plain again.
        QTest::newRow("unchecked, checked again") << 21 << QStringList{u"uncheck Zeta"_s, u"check Zeta"_s}
            << kBefore << kShownBefore;
        // Looks plain (checked, no delay) but is managed: it stays in the store, off.
        QTest::newRow("enabled managed without delay unchecked") << 21 << QStringList{u"uncheck on"_s}
            << u"U:nocturo,Zeta | A:agent | u:late=1/10,on=0/0,soon=1/9 | m:sys=0/0"_s
            << u"agent::1 nocturo::1 Zeta::1 sys::0 late:10:1 on::0 soon:9:1"_s;
        QTest::newRow("own entry stays checked") << 21 << QStringList{u"uncheck nocturo"_s} << kBefore << kShownBefore;
        QTest::newRow("delay on two rows") << 21 << QStringList{u"delay Zeta,late 7"_s}
            << u"U:nocturo | A:agent | u:Zeta=1/7,late=1/7,on=1/0,soon=1/9 | m:sys=0/0"_s
            << u"agent::1 nocturo::1 Zeta:7:1 sys::0 late:7:1 on::1 soon:9:1"_s;
        QTest::newRow("empty delay field is 0") << 21 << QStringList{u"delay Zeta,late 7"_s, u"delay Zeta"_s}
            << u"U:nocturo,Zeta | A:agent | u:late=1/7,on=1/0,soon=1/9 | m:sys=0/0"_s
            << u"agent::1 nocturo::1 Zeta::1 sys::0 late:7:1 on::1 soon:9:1"_s;
        QTest::newRow("delay 0 makes an unchecked entry active")
            << 21 << QStringList{u"uncheck soon"_s, u"delay soon 0"_s}
            << u"U:nocturo,soon,Zeta | A:agent | u:late=1/10,on=1/0 | m:sys=0/0"_s
            << u"agent::1 nocturo::1 Zeta::1 sys::0 late:10:1 on::1 soon::1"_s;
        QTest::newRow("code 21: all users unchanged") << 21 << QStringList{u"delay agent,sys 5"_s, u"uncheck agent"_s}
            << kBefore << u"agent::0 nocturo::1 Zeta::1 sys::0 late:10:1 on::1 soon:9:1"_s;
        QTest::newRow("code 11: all users unchecked") << 11 << QStringList{u"uncheck agent"_s}
            << u"U:nocturo,Zeta | A: | u:late=1/10,on=1/0,soon=1/9 | m:agent=0/0,sys=0/0"_s
            << u"agent::0 nocturo::1 Zeta::1 sys::0 late:10:1 on::1 soon:9:1"_s;
        QTest::newRow("code 11: all users delayed") << 11 << QStringList{u"delay sys 5"_s}
            << u"U:nocturo,Zeta | A:agent | u:late=1/10,on=1/0,soon=1/9 | m:sys=0/5"_s
            << u"agent::1 nocturo::1 Zeta::1 sys:5:0 late:10:1 on::1 soon:9:1"_s;
    }
    void startupCheckMarksAndDelays()
    {
        QFETCH(int, version);
        QFETCH(QStringList, steps);
        QFETCH(QString, state);
        QFETCH(QString, shown);
        StartupFixture s(version);
        QCOMPARE(s.state(), kBefore);
        for (const QString &step : steps)
            s.act(step);
        QCOMPARE(s.state(), state);
        QCOMPARE(s.shown(), shown);
        if (steps.last().startsWith(u"delay"_s) && steps.last().split(u' ').size() == 2)
            QCOMPARE(s.find<QLineEdit>(u"efDelay"_s)->text(), u"0"_s);
        // What the rows show is what a fresh list reads, in its own order (grey rows keep
        // a changed mark until then).
        if (version == 11 || !steps.join(u' ').contains(u"agent"_s)) {
            s.find<QPushButton>(u"btnRefresh"_s)->click();
            QStringList fresh = s.shown().split(u' ');
            QStringList before = shown.split(u' ');
            fresh.sort();
            before.sort();
            QCOMPARE(fresh, before);
        }
    }

    // Remove asks first; then each selected row's entry goes in its scope, whatever the
    // version, and the list is read again.
    void startupRemove()
    {
        StartupFixture s(21);
        auto *removeItem = s.dialog->findChild<QAction *>(u"miAppRemove"_s);
        auto *runItem = s.dialog->findChild<QAction *>(u"miAppRun"_s);
        s.list->clearSelection();
        QVERIFY(!removeItem->isEnabled() && !runItem->isEnabled());
        s.select({u"Zeta"_s, u"sys"_s, u"late"_s});
        QVERIFY(removeItem->isEnabled() && runItem->isEnabled());
        s.f.prompt.answers = {false};
        s.find<QPushButton>(u"btnRemove"_s)->click();
        QCOMPARE(s.f.prompt.shown, QStringList{u"confirm: Start-up Manager: Do you want to remove the selected entries?"_s});
        QCOMPARE(s.state(), kBefore);
        s.f.prompt.answers = {true};
        removeItem->trigger();
        QCOMPARE(s.state(), u"U:nocturo | A:agent | u:on=1/0,soon=1/9 | m:"_s);
        QCOMPARE(s.shown(), u"agent::1 nocturo::1 on::1 soon:9:1"_s);
    }

    // Add: the chosen file becomes a current-user entry named after it; Cancel adds nothing.
    void startupAdd()
    {
        StartupFixture s(21);
        const QString program = s.folders.dirs.file(u"my tool.sh"_s);
        QVERIFY(test::writeAll(program, "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        test::whenModal([](QWidget *w) { w->close(); });
        s.find<QPushButton>(u"btnAdd"_s)->click();
        QCOMPARE(s.state(), kBefore);

        bool seen = false;
        test::whenModal([&](QWidget *w) {
            auto *chooser = qobject_cast<QFileDialog *>(w);
            seen = chooser && chooser->objectName() == u"dlgAdd"_s;
            if (!chooser) {
                w->close();
                return;
            }
            // As a person would: the path typed into the file name field, then OK. The field
            // is found by its name, as an offscreen window need not have the focus.
            auto *name = chooser->findChild<QLineEdit *>(u"fileNameEdit"_s);
            QVERIFY(name);
            name->setText(program);
            static_cast<QDialog *>(chooser)->accept();
            if (chooser->isVisible())
                chooser->close();
        });
        s.find<QPushButton>(u"btnAdd"_s)->click();
        QVERIFY(seen);
        QCOMPARE(s.f.sim.fakes().runEntriesUser.value(u"my tool.sh"_s), u"\""_s + program + u'"');
        QVERIFY(s.item(u"my tool.sh"_s));
        QCOMPARE(s.item(u"my tool.sh"_s)->text(2), u"Current User"_s);
    }

    // Run starts each selected row's command line through the launch step (recorded by
    // the simulated platform) and logs it.
    void startupRun()
    {
        StartupFixture s(21);
        s.select({u"Zeta"_s, u"late"_s});
        s.dialog->findChild<QAction *>(u"miAppRun"_s)->trigger();
        const QStringList calls = s.f.sim.callTexts().filter(u"startProgram"_s);
        QCOMPARE(calls, (QStringList{u"startProgram(/opt/b/zeta, --tray, )"_s, u"startProgram(/opt/c/late, )"_s}));
        const QStringList log = s.f.logLines();
        QVERIFY(log.last().endsWith(u"Start-up/Wake-up Manager: /opt/c/late"_s));
    }

    // A header click sorts ascending by that column; the rows keep their entries.
    // A header click sorts ascending by that column; each row keeps its entry, so Set
    // Delay on the row next to last reaches that row's entry.
    void startupSorting_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("delayed");
        const QString soon = u"U:nocturo,Zeta | A:agent | u:late=1/10,on=1/0,soon=1/3 | m:sys=0/0"_s;
        const QString on = u"U:nocturo,Zeta | A:agent | u:late=1/10,on=1/3,soon=1/9 | m:sys=0/0"_s;
        QTest::newRow("Name, exact text") << 0 << u"Zeta agent late nocturo on soon sys"_s << soon;
        QTest::newRow("Path") << 1 << u"agent Zeta late soon sys on nocturo"_s << on;
        QTest::newRow("Startup: all users first") << 2 << u"agent sys nocturo Zeta late on soon"_s << on;
        QTest::newRow("Delay, numerically") << 3 << u"agent nocturo Zeta sys on soon late"_s << soon;
    }
    void startupSorting()
    {
        QFETCH(int, column);
        QFETCH(QString, order);
        QFETCH(QString, delayed);
        StartupFixture s(21);
        Q_EMIT s.list->header()->sectionClicked(column);
        QStringList names;
        for (int i = 0; i < s.list->topLevelItemCount(); ++i)
            names << s.list->topLevelItem(i)->text(0);
        QCOMPARE(names.join(u' '), order);
        s.list->clearSelection();
        s.list->topLevelItem(s.list->topLevelItemCount() - 2)->setSelected(true);
        s.find<QLineEdit>(u"efDelay"_s)->setText(u"3"_s);
        s.find<QPushButton>(u"btnSetDelay"_s)->click();
        QCOMPARE(s.state(), delayed);
    }

    // Add, the name rule, the delay text, the history, the check mark and double click.
    void wakeUpAdd()
    {
        WakeUpFixture w;
        QCOMPARE(w.dialog->windowTitle(), u"Wake-up Manager"_s);
        QCOMPARE(w.dialog->findChild<QShortcut *>(u"helpKey"_s)->property("helpTopic").toInt(), 1013);
        QCOMPARE(w.app->itemText(0), u"/opt/earlier"_s);
        QCOMPARE(w.shown(), QStringList{});

        w.add(u" /opt/a/tool --x "_s, u"abc"_s);
        QCOMPARE(w.stored(), QStringList{u"tool --x=/opt/a/tool --x|1|0"_s});
        QCOMPARE(w.shown(), QStringList{u"/opt/a/tool --x::1"_s});
        QCOMPARE(w.app->itemText(0), u"/opt/a/tool --x"_s);
        // Ending alike: the later write wins, one entry.
        w.add(u"/opt/b/tool --x"_s, u"12"_s);
        QCOMPARE(w.stored(), QStringList{u"tool --x=/opt/b/tool --x|1|12"_s});
        QCOMPARE(w.shown(), QStringList{u"/opt/b/tool --x:12:1"_s});
        // A name after the last "/" that is empty: a beep, nothing written.
        w.add(u"/opt/dir/"_s, u"3"_s);
        QCOMPARE(w.f.prompt.shown, QStringList{u"beep"_s});
        QCOMPARE(w.stored(), QStringList{u"tool --x=/opt/b/tool --x|1|12"_s});
        QVERIFY(w.f.engine->userStore().valueNames(kWakeupKey).isEmpty());

        w.list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(w.stored(), QStringList{u"tool --x=/opt/b/tool --x|0|12"_s});

        w.app->setEditText(QString());
        w.delay->clear();
        // On the delay cell, away from the check box.
        const QPoint cell(w.list->header()->sectionViewportPosition(1) + 4,
                          w.list->visualItemRect(w.list->topLevelItem(0)).center().y());
        QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(w.app->currentText(), u"/opt/b/tool --x"_s);
        QCOMPARE(w.delay->text(), u"12"_s);
    }

    // Modify on three rows leaves one entry (and one row); Remove asks; Run starts;
    // sorting by command line and by delay.
    void wakeUpModifyRemoveRunSort()
    {
        WakeUpFixture w;
        w.add(u"/opt/one"_s, u"30"_s);
        w.add(u"/opt/two"_s, u"4"_s);
        w.add(u"/opt/three"_s, u""_s);
        w.add(u"/opt/x/four"_s, u"100"_s);
        QCOMPARE(w.shown(), (QStringList{u"/opt/x/four:100:1"_s, u"/opt/one:30:1"_s, u"/opt/three::1"_s, u"/opt/two:4:1"_s}));
        Q_EMIT w.list->header()->sectionClicked(0);
        QCOMPARE(w.shown(), (QStringList{u"/opt/one:30:1"_s, u"/opt/three::1"_s, u"/opt/two:4:1"_s, u"/opt/x/four:100:1"_s}));
        Q_EMIT w.list->header()->sectionClicked(1);
        QCOMPARE(w.shown(), (QStringList{u"/opt/three::1"_s, u"/opt/two:4:1"_s, u"/opt/one:30:1"_s, u"/opt/x/four:100:1"_s}));

        w.selectRows({3});
        w.dialog->findChild<QAction *>(u"miAppRun"_s)->trigger();
        QCOMPARE(w.f.sim.callTexts().filter(u"startProgram"_s), QStringList{u"startProgram(/opt/x/four, )"_s});

        w.selectRows({0, 1, 2});
        w.app->setEditText(u"/opt/new"_s);
        w.delay->setText(u"5"_s);
        w.click(u"btnModify"_s);
        QCOMPARE(w.stored(), (QStringList{u"four=/opt/x/four|1|100"_s, u"new=/opt/new|1|5"_s}));
        QCOMPARE(w.shown(), (QStringList{u"/opt/x/four:100:1"_s, u"/opt/new:5:1"_s}));

        w.selectRows({0});
        w.f.prompt.answers = {false};
        w.click(u"btnRemove"_s);
        QCOMPARE(w.stored().size(), 2);
        w.f.prompt.answers = {true};
        w.dialog->findChild<QAction *>(u"miAppRemove"_s)->trigger();
        QCOMPARE(w.f.prompt.shown.last(), u"confirm: Wake-up Manager: Do you want to remove the selected entries?"_s);
        QCOMPARE(w.stored(), QStringList{u"new=/opt/new|1|5"_s});
        QCOMPARE(w.shown(), QStringList{u"/opt/new:5:1"_s});
    }

    // From the main window: the menu item (and the tool button) opens the dialog once the
    // guard lets it; without the password nothing opens. Closing the wake-up manager
    // brings its command lines into the parameter box.
    void openedFromTheMainWindow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<quint32>("guard");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("start-up manager") << u"miStartupManager"_s << quint32(PasswordLock::StartUpManager)
                                          << u"frmStartUp"_s;
        QTest::newRow("wake-up manager") << u"miWakeUpManager"_s << quint32(PasswordLock::WakeupManager)
                                         << u"frmWakeUp"_s;
    }
    void openedFromTheMainWindow()
    {
        QFETCH(QString, item);
        QFETCH(quint32, guard);
        QFETCH(QString, dialog);
        SystemFolders folders;
        test::WindowFixture w([guard](test::EngineFixture &f) {
            f.setSetting(u"Passw"_s, PasswordLock::hashPassword(u"secret"_s, PasswordLock::Strength::FastForTests));
            f.setSetting(u"PasswordProt"_s, guard);
        });
        auto *action = w.window->findChild<QAction *>(item);
        QVERIFY(action && action->isEnabled());
        QVERIFY(w.window->findChild<QMenu *>(u"miFile"_s)->actions().contains(action));
        if (item == u"miStartupManager"_s)
            QVERIFY(w.find<QWidget>("btnStartup"));

        QString opened;
        QPointer<QTimer> watch = test::whenModal([&](QWidget *modal) {
            opened = modal->objectName();
            modal->close();
        });
        action->trigger();   // no password given: refused
        QVERIFY(opened.isEmpty());
        QVERIFY(!w.f.prompt.shown.filter(u"password: "_s).isEmpty());
        delete watch;

        w.f.prompt.passwords = {u"secret"_s};
        test::whenModal([&](QWidget *modal) {
            opened = modal->objectName();
            if (auto *wake = qobject_cast<TfrmWakeUp *>(modal)) {
                wake->findChild<gui::ParameterBox *>(u"efApp"_s)->setEditText(u"/opt/after/resume"_s);
                wake->findChild<QPushButton *>(u"btnAdd"_s)->click();
            }
            modal->close();
        });
        action->trigger();
        QCOMPARE(opened, dialog);
        if (dialog == u"frmWakeUp"_s)
            QCOMPARE(w.find<QComboBox>("efParam")->itemText(0), u"/opt/after/resume"_s);
    }
};

QTEST_MAIN(TestManagerDialogs)
#include "tst_managerdialogs.moc"
