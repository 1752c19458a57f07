// Performing a keyboard task over the simulated platform's windows and processes: which
// window gets the key, with which modifiers, and the one log line of each failure; a due
// keyboard task that finds no window fails as any task does.

#include "EngineFixture.h"
#include "actions/TaskActions.h"
#include "triggers/KeyboardTasks.h"

#include <QDir>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

using platform::ProcessInfo;
using platform::WindowInfo;
using Windows = QList<WindowInfo>;
using Processes = QList<ProcessInfo>;

// "$FILE" in an application text stands for an existing program file named "editor".
const QString kFile = u"$FILE"_s;

WindowInfo window(quint64 id, const QString &title, qint64 pid = 0, bool visible = true)
{
    return WindowInfo{id, title, pid, visible, false};
}

ProcessInfo process(qint64 pid, const QString &exePath, const QString &command = {})
{
    return ProcessInfo{pid, exePath, exePath.section(u'/', -1), command};
}

struct Fixture {
    test::EngineFixture f;
    QString programFile = f.root.file(u"bin/editor"_s);

    Fixture()
    {
        QDir().mkpath(f.root.file(u"bin"_s));
        QVERIFY(test::writeAll(programFile, "#!/bin/sh\n"));
        f.start();
    }
    void writeTask(const QString &application, const QString &key)
    {
        QString app = application;
        app.replace(kFile, programFile);
        QVERIFY(test::writeAll(f.configFile(u"Keyboard.ini"_s),
                               u"[Paste]\r\nApplication=%1\r\nKey=%2\r\n"_s.arg(app, key).toUtf8()));
    }
    QStringList sentKeys() const { return f.sim.callTexts().filter(u"sendKey("_s); }
};

} // namespace

class TestKeyboardTasks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void perform_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Windows>("windows");       // top first
        QTest::addColumn<Processes>("processes");
        QTest::addColumn<QString>("sent");          // the sendKey call; "" when the task fails
        QTest::addColumn<QString>("reason");        // the failure's log line holds it

        const Windows titled{window(1, u"Notes - Editor"_s), window(2, u"Editor"_s), window(3, u"Report.txt - TextPad"_s),
                             window(4, u"Second TextPad"_s)};
        QTest::newRow("title equal before a title that contains it")
            << u"Editor"_s << u"Ctrl+V"_s << titled << Processes{} << u"sendKey(2, 86, 2)"_s << QString();
        QTest::newRow("title part in other case, the first from the top")
            << u"textpad"_s << u"Ctrl+V"_s << titled << Processes{} << u"sendKey(3, 86, 2)"_s << QString();
        QTest::newRow("hidden window found by title")
            << u"Hidden"_s << u"F5"_s << Windows{window(9, u"Hidden one"_s, 0, false)} << Processes{}
            << u"sendKey(9, 116, 0)"_s << QString();
        QTest::newRow("no window") << u"Calculator"_s << u"Ctrl+V"_s << titled << Processes{} << QString()
                                   << u"finds no window of \"Calculator\""_s;
        QTest::newRow("empty application finds nothing")
            << QString() << u"Ctrl+V"_s << titled << Processes{} << QString() << u"finds no window of \"\""_s;

        const Processes programs{process(10, u"/usr/bin/editor"_s), process(20, u"/usr/bin/other"_s),
                                 process(30, u"/opt/EDITOR"_s), process(40, u"/usr/bin/python3.11"_s, u"editor"_s),
                                 process(50, u"/usr/bin/python3.11"_s, u"other"_s)};
        QTest::newRow("the last of two windows of one program")
            << kFile << u"Alt+F4"_s
            << Windows{window(1, u"a"_s, 10), window(2, u"b"_s, 20), window(3, u"c"_s, 10), window(4, u"d"_s, 20)}
            << programs << u"sendKey(3, 115, 1)"_s << QString();
        QTest::newRow("program file name in other case")
            << kFile << u"Alt+F4"_s << Windows{window(1, u"a"_s, 30), window(2, u"b"_s, 20)} << programs
            << u"sendKey(1, 115, 1)"_s << QString();
        QTest::newRow("a hidden window of the program does not count")
            << kFile << u"Alt+F4"_s << Windows{window(1, u"a"_s, 10), window(2, u"b"_s, 10, false)} << programs
            << u"sendKey(1, 115, 1)"_s << QString();
        QTest::newRow("a script, by the name its process gave itself")
            << kFile << u"Alt+F4"_s << Windows{window(1, u"a"_s, 50), window(2, u"b"_s, 40), window(3, u"c"_s, 20)}
            << programs << u"sendKey(2, 115, 1)"_s << QString();
        QTest::newRow("a program file's window is not found by its title")
            << kFile << u"Alt+F4"_s << Windows{window(1, u"editor"_s, 20), window(2, u"x"_s, 0)} << programs
            << QString() << u"finds no window of"_s;

        const Windows one{window(7, u"Target"_s)};
        QTest::newRow("Win ignored") << u"Target"_s << u"Ctrl+Win+Alt+K"_s << one << Processes{}
                                     << u"sendKey(7, 75, 3)"_s << QString();
        QTest::newRow("Ctrl, Shift and Alt") << u"Target"_s << u"Ctrl+Shift+Alt+Num +"_s << one << Processes{}
                                             << u"sendKey(7, 107, 7)"_s << QString();
        QTest::newRow("hand-written key text") << u"Target"_s << u" shift + page down"_s << one << Processes{}
                                               << u"sendKey(7, 34, 4)"_s << QString();
        QTest::newRow("unreadable key") << u"Target"_s << u"Ctrl+Foo"_s << one << Processes{} << QString()
                                        << u"has a key that does not read: \"Ctrl+Foo\""_s;
        QTest::newRow("no key") << u"Target"_s << QString() << one << Processes{} << QString()
                                << u"has a key that does not read"_s;
    }
    void perform()
    {
        QFETCH(QString, application);
        QFETCH(QString, key);
        QFETCH(Windows, windows);
        QFETCH(Processes, processes);
        QFETCH(QString, sent);
        QFETCH(QString, reason);
        Fixture x;
        x.writeTask(application, key);
        x.f.sim.fakes().windows = windows;
        x.f.sim.fakes().processes = processes;
        KeyboardTasks tasks(x.f.engine->folders(), x.f.sim, x.f.engine->log());
        const int logged = x.f.logLines().size();

        QCOMPARE(tasks.performKeyboardTask(u"paste"_s), reason.isEmpty());

        QCOMPARE(x.sentKeys(), sent.isEmpty() ? QStringList{} : QStringList{sent});
        const QStringList lines = x.f.logLines().mid(logged);
        if (reason.isEmpty()) {
            QCOMPARE(lines, QStringList{});
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].contains(u" - paste "_s + reason) && lines[0].endsWith(u" - handled"_s),
                     qPrintable(lines[0]));
        }
    }

    void failures_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("unavailable");   // the platform's reason for no key input
        QTest::addColumn<bool>("sendRefused");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no section") << u"Copy"_s << QString() << false << u"Copy is not a section of Keyboard.ini"_s;
        QTest::newRow("no key input here") << u"Paste"_s << u"No X11 display"_s << false << u"Paste No X11 display"_s;
        QTest::newRow("the platform refuses the key") << u"Paste"_s << QString() << true << u"Paste Simulated failure of sendKey"_s;
    }
    void failures()
    {
        QFETCH(QString, task);
        QFETCH(QString, unavailable);
        QFETCH(bool, sendRefused);
        QFETCH(QString, reason);
        Fixture x;
        x.writeTask(u"Target"_s, u"Ctrl+V"_s);
        x.f.sim.fakes().windows = {window(7, u"Target"_s)};
        x.f.sim.fakes().keyInputUnavailable = unavailable;
        x.f.sim.setResult(u"sendKey"_s, !sendRefused);
        KeyboardTasks tasks(x.f.engine->folders(), x.f.sim, x.f.engine->log());
        const int logged = x.f.logLines().size();

        QVERIFY(!tasks.performKeyboardTask(task));

        const QStringList lines = x.f.logLines().mid(logged);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(u" - "_s + reason) && lines[0].endsWith(u" - handled"_s), qPrintable(lines[0]));
        QCOMPARE(x.sentKeys().size(), sendRefused ? 1 : 0);
    }

    void recordTextsAreCut()
    {
        Fixture x;
        const QString longText(300, u'x');
        x.writeTask(longText, longText);
        KeyboardTasks tasks(x.f.engine->folders(), x.f.sim, x.f.engine->log());
        const KeyboardTask task = tasks.read(u"PASTE"_s);
        QCOMPARE(task.name, u"PASTE"_s);
        QCOMPARE(task.application.size(), 255);
        QCOMPARE(task.key.size(), 255);
        QVERIFY(tasks.read(u"Copy"_s).name.isEmpty());
    }

    // Due on the engine with the program's own actions: no window, so the task fails with
    // its reason and the scheduler's " failed" line.
    void dueTaskWithoutWindowFails()
    {
        test::ShiftedClock clock(QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
        Fixture x;
        x.f.clock = &clock;
        QCOMPARE(x.f.start(), Engine::StartResult::Running);
        x.writeTask(u"Target"_s, u"Ctrl+V"_s);
        KeyboardTasks tasks(x.f.engine->folders(), x.f.sim, x.f.engine->log());
        x.f.app->taskActions().setKeyboardTaskPerformer(&tasks);
        x.f.engine->setActionDispatcher(&x.f.app->taskActions());

        QVERIFY(x.f.engine->setter().SetTask(u"Paste"_s, QString(), 50));
        QTRY_VERIFY_WITH_TIMEOUT(x.f.logLines().filter(u" - Paste  failed"_s).size() == 1, 10000);
        QCOMPARE(x.f.logLines().filter(u" - Paste finds no window of \"Target\" - handled"_s).size(), 1);
        QVERIFY(x.sentKeys().isEmpty());
    }
};

QTEST_MAIN(TestKeyboardTasks)
#include "tst_keyboardtasks.moc"
