// The application manager over the simulated platform's windows and processes: one row
// per program, the order of End's steps, our own row ending the program in order, a
// PID given again or a window of another computer never signalled, the /proc path; the
// dialog offscreen, and its opening from the main window past the password guard.

#include "EngineFixture.h"
#include "main/WindowFixture.h"
#include "managers/ApplicationManager.h"
#include "managers/TfrmAppMan.h"
#include "settings/PasswordLock.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// PIDs of the simulated editor, viewer and this program. The fake desktop also uses 999, a PID
// that no listed process has.
constexpr qint64 kEditor = 501, kViewer = 502, kOwn = 4242;

// Builds a window whose title carries its id. An empty host marks a window of this computer. The
// rows show that "simhost.example.org" also counts as this computer named "simhost", while
// "faraway" does not.
platform::WindowInfo window(quint64 id, qint64 pid, const QString &host = {})
{
    platform::WindowInfo w;
    w.id = id;
    w.title = u"window %1"_s.arg(id);
    w.pid = pid;
    w.clientMachine = host;
    return w;
}

platform::ProcessInfo process(qint64 pid, const QString &path, quint64 startTime)
{
    // The name is the last path section, so /usr/bin/editor gives "editor". startTime is what End
    // compares later to tell whether a PID now belongs to another process.
    return platform::ProcessInfo{pid, path, path.section(u'/', -1), QString(), startTime};
}

// An editor with two windows, a viewer, this program, a window of another computer (an
// editor's PID there) and one whose process is gone.
void fakeDesktop(platform::SimPlatform &sim)
{
    auto &f = sim.fakes();
    f.ownPid = kOwn;
    f.computerName = u"simhost"_s;
    // Start times 11, 12 and 13 reappear in the expected rows, so each row's start time can be
    // traced back to its process.
    f.processes = {process(kEditor, u"/usr/bin/editor"_s, 11), process(kViewer, u"/opt/app/viewer"_s, 12),
                   process(kOwn, u"/usr/bin/nocturo"_s, 13)};
    f.windows = {window(1001, kEditor, u"simhost.example.org"_s), window(1006, kEditor, u"faraway"_s),
                 window(1003, kViewer), window(1002, kEditor), window(1004, kOwn), window(1005, 999)};
}

// Row names in the manager's current order, for comparing the results of a sort.
QStringList namesOf(const QList<AppRow> &rows)
{
    QStringList out;
    for (const AppRow &r : rows)
        out << r.name;
    return out;
}

// Index of the first row with that name, or -1. The tests use -1 to check that a row has gone.
int rowNamed(const QList<AppRow> &rows, const QString &name)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).name == name)
            return i;
    return -1;
}

} // namespace

class TestAppMan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneRowPerProgram()
    {
        test::EngineFixture f;
        QCOMPARE(f.start(), Engine::StartResult::Running);
        fakeDesktop(f.sim);
        // The third argument runs when our own row is ended. It is empty here because nothing is
        // ended.
        ApplicationManager manager(f.sim, f.engine->log(), {});
        manager.refresh();
        // false means the rows were built from the window list, not from the process list.
        QVERIFY(!manager.fromProcesses());
        const QList<AppRow> rows = manager.rows();
        QCOMPARE(namesOf(rows), (QStringList{u"???"_s, u"editor"_s, u"nocturo"_s, u"viewer"_s}));
        // The first window of each program gives the row its handle; the other computer's
        // window has no process here, even though its PID is an editor's.
        QCOMPARE(rows.at(0), (AppRow{u"???"_s, QString(), 1006, 0, 0, false}));
        // The last field is true only on this program's row, the one whose PID equals the fake
        // ownPid.
        QCOMPARE(rows.at(1), (AppRow{u"editor"_s, u"/usr/bin/editor"_s, 1001, kEditor, 11, false}));
        QCOMPARE(rows.at(2), (AppRow{u"nocturo"_s, u"/usr/bin/nocturo"_s, 1004, kOwn, 13, true}));

        manager.sort(1);
        QCOMPARE(namesOf(manager.rows()), (QStringList{u"???"_s, u"viewer"_s, u"editor"_s, u"nocturo"_s}));
        // Sorting by column 0 again restores the name order.
        manager.sort(0);
        QCOMPARE(namesOf(manager.rows()), (QStringList{u"???"_s, u"editor"_s, u"nocturo"_s, u"viewer"_s}));
    }

    // What End does to the platform, step by step, for the rows chosen.
    void end_data()
    {
        QTest::addColumn<bool>("withWindows");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("termFails");       // the program outlives SIGTERM
        QTest::addColumn<bool>("pidGivenAgain");   // the editor's PID now names another process
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("programEnds");
        // Only the row's handle window 1001 is closed; the editor's second window 1002 is not. The
        // process then gets a plain SIGTERM.
        QTest::newRow("close, then SIGTERM")
            << true << QStringList{u"editor"_s} << false << false
            << QStringList{u"closeWindow(1001)"_s, u"terminateProcess(501, false)"_s} << false;
        // When terminateProcess reports failure, End repeats it with force as a third call.
        QTest::newRow("outlives SIGTERM: SIGKILL")
            << true << QStringList{u"editor"_s} << true << false
            << QStringList{u"closeWindow(1001)"_s, u"terminateProcess(501, false)"_s, u"terminateProcess(501, true)"_s}
            << false;
        // The window is still closed, but the start time no longer matches, so the PID is left
        // alone.
        QTest::newRow("PID given again: closed, never signalled")
            << true << QStringList{u"editor"_s} << false << true << QStringList{u"closeWindow(1001)"_s} << false;
        QTest::newRow("another computer's window: closed, never signalled")
            << true << QStringList{u"???"_s} << false << false << QStringList{u"closeWindow(1006)"_s} << false;
        // Our own row is chosen first, yet the viewer is handled before it. Our row is neither
        // closed nor signalled; the program ends through the callback instead.
        QTest::newRow("own row: the others first, then the program ends")
            << true << QStringList{u"nocturo"_s, u"viewer"_s} << false << false
            << QStringList{u"closeWindow(1003)"_s, u"terminateProcess(502, false)"_s} << true;
        // The calls follow the list's order (editor 501 before viewer 502), not the order chosen.
        QTest::newRow("processes: SIGTERM, no window to close")
            << false << QStringList{u"viewer"_s, u"editor"_s} << false << false
            << QStringList{u"terminateProcess(501, false)"_s, u"terminateProcess(502, false)"_s} << false;
        // With no window list, choosing our own row makes no platform call at all and still ends
        // the program.
        QTest::newRow("processes: own row never signalled")
            << false << QStringList{u"nocturo"_s} << false << false << QStringList() << true;
    }

    void end()
    {
        QFETCH(bool, withWindows);
        QFETCH(QStringList, chosen);
        QFETCH(bool, termFails);
        QFETCH(bool, pidGivenAgain);
        QFETCH(QStringList, calls);
        QFETCH(bool, programEnds);
        test::EngineFixture f;
        QCOMPARE(f.start(), Engine::StartResult::Running);
        fakeDesktop(f.sim);
        // A false window list makes refresh build the rows from processes instead.
        f.sim.fakes().windowList = withWindows;
        f.sim.fakes().displayPids = {kEditor, kViewer, kOwn};
        // The end-program callback stores how many platform calls were made before it ran. It
        // stays empty when the program is not ended.
        std::optional<qsizetype> callsAtEnd;
        ApplicationManager manager(f.sim, f.engine->log(), [&] { callsAtEnd = f.sim.calls().size(); });
        manager.refresh();
        QCOMPARE(manager.fromProcesses(), !withWindows);
        if (!withWindows)
            QCOMPARE(manager.rows().at(rowNamed(manager.rows(), u"viewer"_s)).handle, quint64(kViewer));
        if (termFails)
            f.sim.setResult(u"terminateProcess"_s, false);
        if (pidGivenAgain)
            f.sim.fakes().processes[0].startTime = 77;
        QList<int> indexes;
        for (const QString &name : std::as_const(chosen))
            indexes << rowNamed(manager.rows(), name);
        // Clearing the call record here means that only End's own calls are compared.
        f.sim.clearCalls();

        manager.end(indexes);
        QCOMPARE(f.sim.callTexts(), calls);
        QCOMPARE(callsAtEnd.has_value(), programEnds);
        if (programEnds)
            QCOMPARE(*callsAtEnd, calls.size());   // after every other row was ended
        if (pidGivenAgain)
            QVERIFY(f.logLines().join(u'\n').contains(u"no longer the one that was listed"_s));
        // The list is filled anew: an ended program is gone.
        if (!termFails && !pidGivenAgain && chosen.contains(u"viewer"_s))
            QCOMPARE(rowNamed(manager.rows(), u"viewer"_s), -1);
    }

    void runStartsAProgramAndRefills()
    {
        test::EngineFixture f;
        QCOMPARE(f.start(), Engine::StartResult::Running);
        // An executable shell script in the fixture's root folder is the program to run.
        const QString tool = f.root.file(u"tool"_s);
        QVERIFY(test::writeAll(tool, "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ApplicationManager manager(f.sim, f.engine->log(), {});
        manager.refresh();
        // No fakes are set yet, so the first refresh lists nothing.
        QVERIFY(manager.rows().isEmpty());
        // The desktop changes only after that first refresh, so the viewer row checked below shows
        // that run refreshed the list.
        f.sim.fakes().windows = {window(7, kViewer)};
        f.sim.fakes().processes = {process(kViewer, u"/opt/app/viewer"_s, 12)};
        QVERIFY(manager.run(tool));
        // startProgram receives the program and its folder, the folder ending in a slash.
        QVERIFY(f.sim.callTexts().contains(u"startProgram(%1, %2)"_s.arg(tool, f.root.path() + u'/')));
        QCOMPARE(namesOf(manager.rows()), QStringList{u"viewer"_s});
    }

    // The dialog: its controls by name, the hidden handle column, the hint, the pop-up
    // item, sorting by a header click, End on the selected rows and F1's topic.
    void dialog()
    {
        test::EngineFixture f;
        QCOMPARE(f.start(), Engine::StartResult::Running);
        fakeDesktop(f.sim);
        bool programEnded = false;
        // Records an end without restart. The dialog's End on our own row goes through this engine
        // function.
        f.engine->setEndProgramFunction([&](bool restart) { programEnded = !restart; });
        TfrmAppMan dialog(*f.engine);
        QCOMPARE(dialog.windowTitle(), u"Application Manager"_s);
        auto *lvApp = dialog.findChild<QTreeWidget *>(u"lvApp"_s);
        QVERIFY(lvApp);
        // The handle column is hidden but still filled, as the text check below shows.
        QVERIFY(lvApp->isColumnHidden(TfrmAppMan::HandleColumn));
        QCOMPARE(lvApp->topLevelItemCount(), 4);
        QCOMPARE(lvApp->topLevelItem(1)->text(TfrmAppMan::NameColumn), u"editor"_s);
        QCOMPARE(lvApp->topLevelItem(1)->text(TfrmAppMan::HandleColumn), u"1001"_s);
        for (const char *name : {"btnAdd", "btnRemove", "btnRefresh"})
            QVERIFY(dialog.findChild<QPushButton *>(QLatin1String(name)));
        QCOMPARE(dialog.findChild<QPushButton *>(u"btnRemove"_s)->toolTip(), u"End"_s);
        // F1 is a shortcut object carrying help topic 1009 as a property.
        QCOMPARE(dialog.findChild<QShortcut *>(u"helpKey"_s)->property("helpTopic").toInt(), 1009);
        auto *miEnd = dialog.findChild<QAction *>(u"miEnd"_s);
        // The pop-up End item stays disabled until a row is current.
        QVERIFY(miEnd && !miEnd->isEnabled());

        // Emitting the header signal directly sorts by path. Row 1 becomes the viewer, as with
        // sort(1) above.
        lvApp->header()->sectionClicked(TfrmAppMan::PathColumn);
        QCOMPARE(lvApp->topLevelItem(1)->text(TfrmAppMan::NameColumn), u"viewer"_s);
        // Making a row current enables End and sets the list's tooltip to that row's path.
        lvApp->setCurrentItem(lvApp->topLevelItem(1));
        QVERIFY(miEnd->isEnabled());
        QCOMPARE(lvApp->toolTip(), u"/opt/app/viewer"_s);

        // Viewer and our own row: the viewer is ended, then the program ends in order.
        lvApp->topLevelItem(3)->setSelected(true);
        f.sim.clearCalls();
        dialog.findChild<QPushButton *>(u"btnRemove"_s)->click();
        // Selected rows 1 (viewer) and 3 (nocturo) give only the viewer's calls. Our own row ends
        // the program without platform calls.
        QCOMPARE(f.sim.callTexts(), (QStringList{u"closeWindow(1003)"_s, u"terminateProcess(502, false)"_s}));
        QVERIFY(programEnded);
        // Four rows before End minus the ended viewer leaves three.
        QCOMPARE(lvApp->topLevelItemCount(), 3);   // filled anew: the viewer is gone
        QVERIFY(dialog.findChild<QPushButton *>(u"btnRemove"_s)->isEnabled());
    }

    // miApplicationManager and btnAppMan open the dialog, past the guard 0x0020.
    void openedFromTheMainWindow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<bool>("opens");
        QTest::newRow("menu item") << u"miApplicationManager"_s << false << QStringList() << true;
        QTest::newRow("tool button") << u"btnAppMan"_s << false << QStringList() << true;
        // No password is queued, so the prompt is answered with a cancel.
        QTest::newRow("locked, cancelled") << u"miApplicationManager"_s << true << QStringList() << false;
        QTest::newRow("locked, password") << u"btnAppMan"_s << true << QStringList{u"secret"_s} << true;
    }

    void openedFromTheMainWindow()
    {
        QFETCH(QString, control);
        QFETCH(bool, locked);
        QFETCH(QStringList, passwords);
        QFETCH(bool, opens);
        test::WindowFixture w([locked](test::EngineFixture &f) {
            if (!locked)
                return;
            // The fast hash strength keeps the test quick. The flag below protects only the
            // application manager.
            f.setSetting(u"Passw"_s, PasswordLock::hashPassword(u"secret"_s, PasswordLock::Strength::FastForTests));
            f.setSetting(u"PasswordProt"_s, quint32(PasswordLock::ApplicationManager));
        });
        // Answers handed out, in order, to the password prompts.
        w.f.prompt.passwords = passwords;
        bool opened = false;
        // Queued before the click. The dialog runs modally, so this runs inside its event loop,
        // notes that it opened and rejects it so that the click returns.
        QTimer::singleShot(0, w.window.get(), [&] {
            if (auto *dialog = qobject_cast<TfrmAppMan *>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        // Menu items ("mi…") are triggered as actions; the tool button gets a real mouse click.
        if (control.startsWith(u"mi"_s)) {
            QAction *item = w.window->findChild<QAction *>(control);
            QVERIFY(item && item->isEnabled());
            item->trigger();
        } else {
            auto *button = w.window->findChild<QWidget *>(control);
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(opened, opens);
        // A locked manager asks for the password exactly once, whether or not the answer is right.
        // An unlocked one never asks.
        QCOMPARE(w.f.prompt.shown.filter(u"password"_s).size(), locked ? 1 : 0);
    }
};

QTEST_MAIN(TestAppMan)
#include "tst_appman.moc"
