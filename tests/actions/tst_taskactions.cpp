// What each task does when it is due, through the scheduler tick and the simulated
// platform: the calls made, success or failure, the message pane and the log; and the
// rules of the parameters of Start_Application, Close Application, Wake On LAN and
// Send Message.

#include "ActionFixture.h"
#include "actions/KeyboardTaskPerformer.h"
#include "settings/LanguageSlots.h"
#include "actions/WakeOnLan.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the keyboard performer: each task name it gets is appended as "keyboard: <name>"
// to sink and reported as success, so dispatch can put keyboard work and platform calls in one
// list. sink must point at a live list before the first call, because it is dereferenced without a
// check.
class RecordingKeyboard final : public KeyboardTaskPerformer {
public:
    // Not owned; dispatch points it at its local "performed" list, which outlives the tick that
    // uses it.
    QStringList *sink = nullptr;
    bool performKeyboardTask(const QString &name) override
    {
        *sink << u"keyboard: "_s + name;
        // Always succeeds, so the "keyboard task" row checks only that the performer was reached,
        // not how a failure is shown.
        return true;
    }
};

// Gives the highest task id in the list, or -1 when the list is empty; the tests rely on the task
// just added by SetTask having the highest id.
int newestId(const TaskList &list)
{
    int id = -1;
    for (const Task &task : list.tasks())
        id = std::max(id, task.id);
    return id;
}

QString withRoot(QString text, const QString &root)
{
    // Replaces every "{root}" placeholder. The text is taken by value, so the caller's row data
    // stays unchanged.
    return text.replace(u"{root}"_s, root);
}

QStringList withRoot(QStringList texts, const QString &root)
{
    // Each entry is rewritten in the copy, so the QStringList overload returns new texts and
    // leaves the argument alone.
    for (QString &t : texts)
        t = withRoot(t, root);
    return texts;
}

// Creates the parent folders, writes a one-line script, then sets permissions. Returns false if
// the write or the permission change fails; the result of mkpath is not checked because the write
// fails anyway when the folder is missing.
bool makeFile(const QString &path, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    if (!test::writeAll(path, "#!/bin/sh\n"))
        return false;
    // An executable file keeps its current permissions plus owner-execute. Any other file gets
    // exactly owner read and write, so no execute bit is left and Start_Application treats it as a
    // document.
    return QFile::setPermissions(path, executable ? QFile::permissions(path) | QFile::ExeOwner
                                                  : QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// Qt Test cases for the actions. Most drive a task either through SetTask plus a direct timer
// tick, or through ActionFixture's perform and performTask, and then compare the recorded platform
// calls, log and pane.
class TestTaskActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every kind, a keyboard task and a custom task, each performed by its timer's tick.
    // "setup" prepares the computer: a version code, CD drives, a window, a failing call…
    void dispatch_data()
    {
        // The task name as given to SetTask; the log and pane lines start with it.
        QTest::addColumn<QString>("name");
        // The task's parameter; an empty one leaves a trailing blank in every log and pane line,
        // e.g. "Turn Off ".
        QTest::addColumn<QString>("parameter");
        // Bare words or "key:value" entries that dispatch turns into fakes, failures, ini files or
        // registered helpers.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("observed");   // calls, prompts, remote sends
        QTest::addColumn<QStringList>("log");        // after the "Set Task" line
        QTest::addColumn<QStringList>("pane");       // newest first; {failed} is the language's word
        // An empty list, used where nothing should be called or prepared.
        const QStringList none;
        // A success line in the pane: "blue: " plus the name, a blank and the parameter.
        const auto ok = [](const QString &text) { return QStringList{u"blue: "_s + text}; };
        // A failure line; dispatch swaps {failed} for the engine's word, so the rows do not depend
        // on the language.
        const auto failed = [](const QString &text) { return QStringList{u"red: "_s + text + u" {failed}"_s}; };

        // Each single-call kind passes its argument to the platform as shown, e.g. powerOff(true),
        // and logs just "name parameter".
        QTest::newRow("Turn Off") << u"Turn Off"_s << QString() << none << QStringList{u"powerOff(true)"_s}
                                  << QStringList{u"Turn Off "_s} << ok(u"Turn Off "_s);
        // Turning on a computer that is already on calls nothing and still counts as success.
        QTest::newRow("Turn On: the computer is on") << u"Turn On"_s << QString() << none << none
                                                     << QStringList{u"Turn On "_s} << ok(u"Turn On "_s);
        QTest::newRow("Restart") << u"Restart"_s << QString() << none << QStringList{u"reboot(true)"_s}
                                 << QStringList{u"Restart "_s} << ok(u"Restart "_s);
        QTest::newRow("Log Off") << u"Log Off"_s << QString() << none << QStringList{u"logOff(true)"_s}
                                 << QStringList{u"Log Off "_s} << ok(u"Log Off "_s);
        QTest::newRow("Lock Computer") << u"Lock Computer"_s << QString() << none << QStringList{u"lockSession()"_s}
                                       << QStringList{u"Lock Computer "_s} << ok(u"Lock Computer "_s);
        // "fail:lockSession" makes the simulated call return false. The log then has the reason
        // line first, then "Lock Computer  failed", with two blanks around the empty parameter.
        QTest::newRow("Lock Computer fails, with the reason")
            << u"Lock Computer"_s << QString() << QStringList{u"fail:lockSession"_s} << QStringList{u"lockSession()"_s}
            << QStringList{u"Lock Computer Simulated failure of lockSession - handled"_s, u"Lock Computer  failed"_s}
            << failed(u"Lock Computer "_s);
        QTest::newRow("Block Input") << u"Block Input"_s << QString() << none << QStringList{u"blockInput(true)"_s}
                                     << QStringList{u"Block Input "_s} << ok(u"Block Input "_s);
        QTest::newRow("Unblock Input") << u"Unblock Input"_s << QString() << none << QStringList{u"blockInput(false)"_s}
                                       << QStringList{u"Unblock Input "_s} << ok(u"Unblock Input "_s);
        QTest::newRow("Turn Off Monitor") << u"Turn Off Monitor"_s << QString() << none << QStringList{u"monitorOff()"_s}
                                          << QStringList{u"Turn Off Monitor "_s} << ok(u"Turn Off Monitor "_s);
        // The failure path is the same as for Lock Computer: the reason line is logged first, then
        // the failed line.
        QTest::newRow("Turn Off Monitor without DPMS")
            << u"Turn Off Monitor"_s << QString() << QStringList{u"fail:monitorOff"_s} << QStringList{u"monitorOff()"_s}
            << QStringList{u"Turn Off Monitor Simulated failure of monitorOff - handled"_s, u"Turn Off Monitor  failed"_s}
            << failed(u"Turn Off Monitor "_s);
        QTest::newRow("Screen Saver") << u"Screen Saver"_s << QString() << none << QStringList{u"startScreenSaver()"_s}
                                      << QStringList{u"Screen Saver "_s} << ok(u"Screen Saver "_s);
        // The report comes first, then the sleep handling, then the sleep.
        QTest::newRow("Standby") << u"Standby"_s << QString() << none
                                 << QStringList{u"suspend()"_s, u"remote: sdnpwd"_s}
                                 << QStringList{u"Standby "_s, u"Standby."_s} << ok(u"Standby "_s);
        // The report and "Standby." come before the failing suspend. Because the pane lists newest
        // first, the red line sits above the earlier blue one.
        QTest::newRow("Standby fails") << u"Standby"_s << QString() << QStringList{u"fail:suspend"_s}
                                       << QStringList{u"suspend()"_s, u"remote: sdnpwd"_s}
                                       << QStringList{u"Standby "_s, u"Standby."_s,
                                                      u"Standby Simulated failure of suspend - handled"_s,
                                                      u"Standby  failed"_s}
                                       << (failed(u"Standby "_s) << u"blue: Standby "_s);
        // Hibernate asks hibernateAllowed() before hibernate(), and the sleep handling shows up as
        // a remote send after the call.
        QTest::newRow("Hibernate") << u"Hibernate"_s << QString() << none
                                   << QStringList{u"hibernateAllowed()"_s, u"hibernate()"_s, u"remote: sdnpwd"_s}
                                   << QStringList{u"Hibernate "_s, u"Hibernate."_s} << ok(u"Hibernate "_s);
        // With version code 5 the calls are the same as in the default row.
        QTest::newRow("Hibernate on ME") << u"Hibernate"_s << QString() << QStringList{u"version:5"_s}
                                         << QStringList{u"hibernateAllowed()"_s, u"hibernate()"_s, u"remote: sdnpwd"_s}
                                         << QStringList{u"Hibernate "_s, u"Hibernate."_s} << ok(u"Hibernate "_s);
        // With version code 9, hibernate is replaced by suspend and the log says "Standby.", yet
        // the pane still names Hibernate.
        QTest::newRow("Hibernate on NT 4: the standby request")
            << u"Hibernate"_s << QString() << QStringList{u"version:9"_s}
            << QStringList{u"suspend()"_s, u"remote: sdnpwd"_s}
            << QStringList{u"Hibernate "_s, u"Standby."_s} << ok(u"Hibernate "_s);
        QTest::newRow("Wake Up") << u"Wake Up"_s << QString() << none << QStringList{u"wakeDisplay()"_s}
                                 << QStringList{u"Wake Up "_s} << ok(u"Wake Up "_s);
        // A hyphenated twelve-digit MAC with no target is sent twice, as identical datagrams to
        // the broadcast address.
        QTest::newRow("Wake On LAN, broadcast twice")
            << u"Wake On LAN"_s << u"00-11-22-33-44-55"_s << none
            << QStringList{u"sendDatagram(255.255.255.255, 2050, 116)"_s, u"sendDatagram(255.255.255.255, 2050, 116)"_s}
            << QStringList{u"Wake On LAN 00-11-22-33-44-55"_s} << ok(u"Wake On LAN 00-11-22-33-44-55"_s);
        // Ten digits are not a full MAC: nothing is sent, and the only log line is the generic
        // failure.
        QTest::newRow("Wake On LAN, ten digits send nothing")
            << u"Wake On LAN"_s << u"0011223344"_s << none << none << QStringList{u"Wake On LAN 0011223344 failed"_s}
            << failed(u"Wake On LAN 0011223344"_s);
        // Without "*" or "?", the program and its argument are split at the last blank. The empty
        // third argument is the folder.
        QTest::newRow("Start_Application") << u"Start_Application"_s << u"notepad readme.txt"_s << none
                                           << QStringList{u"startProgram(notepad, readme.txt, )"_s}
                                           << QStringList{u"Start_Application notepad readme.txt"_s}
                                           << ok(u"Start_Application notepad readme.txt"_s);
        // A failed start logs its own "File not found" line before the generic failed line, but
        // the pane shows only the red line.
        QTest::newRow("Start_Application: nothing started")
            << u"Start_Application"_s << u"notepad readme.txt"_s << QStringList{u"fail:startProgram"_s}
            << QStringList{u"startProgram(notepad, readme.txt, )"_s}
            << QStringList{u"Start Application failed - notepad readme.txt - File not found"_s,
                           u"Start_Application notepad readme.txt failed"_s}
            << failed(u"Start_Application notepad readme.txt"_s);
        // The "window" setup gives window 7, titled "Editor", owned by pid 500, whose process is
        // "editor". Closing asks the window to close, then terminates that process.
        QTest::newRow("Close Application by title")
            << u"Close Application"_s << u"editor"_s << QStringList{u"window"_s}
            << QStringList{u"closeWindow(7)"_s, u"terminateProcess(500, false)"_s}
            << QStringList{u"Close Application editor"_s} << ok(u"Close Application editor"_s);
        // "Mail" matches neither the window nor its process, so no call is made and the task
        // fails.
        QTest::newRow("Close Application, no such window")
            << u"Close Application"_s << u"Mail"_s << QStringList{u"window"_s} << none
            << QStringList{u"Close Application Mail failed"_s} << failed(u"Close Application Mail"_s);
        // A single letter goes to defragment unchanged, and so does a device path in the next row.
        QTest::newRow("Defragmenter, one letter as it is") << u"Defragmenter"_s << u"C"_s << none
                                                           << QStringList{u"defragment(C)"_s}
                                                      << QStringList{u"Defragmenter C"_s} << ok(u"Defragmenter C"_s);
        QTest::newRow("Defragmenter, a device") << u"Defragmenter"_s << u"/dev/sda1"_s << none
                                                << QStringList{u"defragment(/dev/sda1)"_s}
                                                << QStringList{u"Defragmenter /dev/sda1"_s}
                                                << ok(u"Defragmenter /dev/sda1"_s);
        QTest::newRow("Empty Recycle Bin") << u"Empty Recycle Bin"_s << QString() << none << QStringList{u"emptyTrash()"_s}
                                           << QStringList{u"Empty Recycle Bin "_s} << ok(u"Empty Recycle Bin "_s);
        QTest::newRow("Empty Clipboard") << u"Empty Clipboard"_s << QString() << none
                                         << QStringList{u"emptyClipboard()"_s} << QStringList{u"Empty Clipboard "_s}
                                         << ok(u"Empty Clipboard "_s);
        // With only drive E known, the parameter "x" still ejects E.
        QTest::newRow("Eject CD-ROM x with only E") << u"Eject CD-ROM"_s << u"x"_s << QStringList{u"cd:E"_s}
                                                    << QStringList{u"ejectCd(E)"_s} << QStringList{u"Eject CD-ROM x"_s}
                                                    << ok(u"Eject CD-ROM x"_s);
        // With D and E known, "e" picks E, so the letter is matched regardless of case.
        QTest::newRow("Eject CD-ROM e of D and E") << u"Eject CD-ROM"_s << u"e"_s << QStringList{u"cd:DE"_s}
                                                   << QStringList{u"ejectCd(E)"_s} << QStringList{u"Eject CD-ROM e"_s}
                                                   << ok(u"Eject CD-ROM e"_s);
        // An empty parameter closes the first known drive, D.
        QTest::newRow("Close CD-ROM, the first drive") << u"Close CD-ROM"_s << QString() << QStringList{u"cd:DE"_s}
                                                       << QStringList{u"closeCd(D)"_s}
                                                       << QStringList{u"Close CD-ROM "_s} << ok(u"Close CD-ROM "_s);
        // With no CD drive at all, nothing is called and the task fails.
        QTest::newRow("Close CD-ROM, no drive") << u"Close CD-ROM"_s << QString() << none << none
                                                << QStringList{u"Close CD-ROM  failed"_s} << failed(u"Close CD-ROM "_s);
        // The capture goes to a file in the downloads folder under the fixture root; dispatch
        // replaces {root} before comparing.
        QTest::newRow("Capture Screen") << u"Capture Screen"_s << QString() << none
                                        << QStringList{u"captureScreen({root}/downloads/Cap_12_12_2026_8_0_0_0.bmp)"_s}
                                        << QStringList{u"Capture Screen "_s} << ok(u"Capture Screen "_s);
        // The message is shown as an info prompt whose title is the program's name.
        QTest::newRow("Message") << u"Message"_s << u"Backup done"_s << none
                                 << QStringList{u"prompt: info: Nocturo: Backup done"_s}
                                 << QStringList{u"Message Backup done"_s} << ok(u"Message Backup done"_s);
        QTest::newRow("Beep") << u"Beep"_s << QString() << none << QStringList{u"beep()"_s} << QStringList{u"Beep "_s}
                              << ok(u"Beep "_s);
        // The parameter is passed to playSound unchanged as the sound file's path.
        QTest::newRow("Sound") << u"Sound"_s << u"/media/bell.wav"_s << none << QStringList{u"playSound(/media/bell.wav)"_s}
                               << QStringList{u"Sound /media/bell.wav"_s} << ok(u"Sound /media/bell.wav"_s);
        QTest::newRow("Sound Off") << u"Sound Off"_s << QString() << none << QStringList{u"setMasterMute(true)"_s}
                                   << QStringList{u"Sound Off "_s} << ok(u"Sound Off "_s);
        QTest::newRow("Sound On") << u"Sound On"_s << QString() << none << QStringList{u"setMasterMute(false)"_s}
                                  << QStringList{u"Sound On "_s} << ok(u"Sound On "_s);
        QTest::newRow("Send Message to an address") << u"Send Message"_s << u"10.0.0.5 Backup starts"_s << none
                                                    << QStringList{u"remote: message(10.0.0.5, Backup starts)"_s}
                                                    << QStringList{u"Send Message 10.0.0.5 Backup starts"_s}
                                                    << ok(u"Send Message 10.0.0.5 Backup starts"_s);
        // "Office" is a group, so each member gets the message, in the group's order. The blanks
        // after the group name are dropped, but the double blank inside the text is kept.
        QTest::newRow("Send Message to a group")
            << u"Send Message"_s << u"Office  lunch  now"_s << QStringList{u"group"_s}
            << QStringList{u"remote: message(10.0.0.7, lunch  now)"_s, u"remote: message(10.0.0.8, lunch  now)"_s}
            << QStringList{u"Send Message Office  lunch  now"_s} << ok(u"Send Message Office  lunch  now"_s);
        // A parameter with no blank has no text, so nothing is sent and a separate "Send Message
        // failed." line is logged first.
        QTest::newRow("Send Message, no blank") << u"Send Message"_s << u"Backup"_s << none << none
                                                << QStringList{u"Send Message failed."_s, u"Send Message Backup failed"_s}
                                                << failed(u"Send Message Backup"_s);
        // "nobody" is neither an address nor a known group, so only the generic failed line is
        // logged.
        QTest::newRow("Send Message, neither address nor group")
            << u"Send Message"_s << u"nobody hello"_s << none << none << QStringList{u"Send Message nobody hello failed"_s}
            << failed(u"Send Message nobody hello"_s);
        // With the downloads folder removed, the log gets the detail line and then the failed
        // line. The pane, newest first, shows the failed line above a second red line with the
        // reason.
        QTest::newRow("Download without its folder")
            << u"Download"_s << u"http://127.0.0.1:9/a.zip"_s << QStringList{u"noDownloadFolder"_s} << none
            << QStringList{u"Download - http://127.0.0.1:9/a.zip failed - Invalid download directory"_s,
                           u"Download http://127.0.0.1:9/a.zip failed"_s}
            << (failed(u"Download http://127.0.0.1:9/a.zip"_s)
                << u"red: Download - http://127.0.0.1:9/a.zip {failed} - The download directory does not exist"_s);
        // Keyboard.ini defines "Paste Text", but no performer is registered, so the task is logged
        // as handled and then failed.
        QTest::newRow("keyboard task without its window")
            << u"Paste Text"_s << QString() << QStringList{u"keyboard"_s} << none
            << QStringList{u"Paste Text finds no window of \"\" - handled"_s, u"Paste Text  failed"_s}
            << failed(u"Paste Text "_s);
        // With the performer registered, only its entry appears; the platform records no call.
        QTest::newRow("keyboard task") << u"Paste Text"_s << QString() << QStringList{u"keyboard"_s, u"keyboardPerformer"_s}
                                       << QStringList{u"keyboard: Paste Text"_s} << QStringList{u"Paste Text "_s}
                                       << ok(u"Paste Text "_s);
        // CustomTasks.ini gives the library and function, which are passed to callLibraryFunction.
        QTest::newRow("custom task") << u"Backup Job"_s << QString() << QStringList{u"custom"_s}
                                     << QStringList{u"callLibraryFunction(libbackup.so, run)"_s}
                                     << QStringList{u"Backup Job "_s} << ok(u"Backup Job "_s);
        // A failing custom call logs "Backup Job failed" before the generic line with the empty
        // parameter.
        QTest::newRow("custom task fails") << u"Backup Job"_s << QString()
                                           << QStringList{u"custom"_s, u"fail:callLibraryFunction"_s}
                                           << QStringList{u"callLibraryFunction(libbackup.so, run)"_s}
                                           << QStringList{u"Backup Job failed"_s, u"Backup Job  failed"_s}
                                           << failed(u"Backup Job "_s);
    }
    // Runs one row: it prepares the fixture, schedules the task one minute out, fires its timer at
    // once and compares everything that was recorded.
    void dispatch()
    {
        QFETCH(QString, name);
        QFETCH(QString, parameter);
        QFETCH(QStringList, setup);
        QFETCH(QStringList, observed);
        QFETCH(QStringList, log);
        QFETCH(QStringList, pane);
        // The callback writes the ini files the row needs into the fixture's config folder.
        test::ActionFixture a([&](test::EngineFixture &f) {
            if (setup.contains(u"keyboard"_s))
                QVERIFY(test::writeAll(f.configFile(u"Keyboard.ini"_s), "[Paste Text]\r\nKeys=^V\r\n"));
            if (setup.contains(u"custom"_s))
                QVERIFY(test::writeAll(f.configFile(u"CustomTasks.ini"_s),
                                       "[Backup Job]\r\nDll=libbackup.so\r\nMethod=run\r\n"));
        });
        Engine &e = a.e();
        QStringList performed;
        RecordingKeyboard keyboard;
        keyboard.sink = &performed;
        platform::SimPlatform::Fakes &fakes = a.f.sim.fakes();
        // Each setup entry is applied in order; section(':', 1) gives the text after the first
        // colon, which is empty for bare words.
        for (const QString &step : std::as_const(setup)) {
            const QString value = step.section(u':', 1);
            if (step.startsWith(u"version:"_s))
                fakes.versionCode = value.toInt();
            else if (step.startsWith(u"cd:"_s))
                fakes.cdDriveLetters = value;
            else if (step.startsWith(u"fail:"_s))
                a.f.sim.setResult(value, false);
            else if (step == u"window"_s) {
                // Window 7 belongs to pid 500, and the matching process entry lets Close
                // Application find and end it.
                fakes.windows = {{7, u"Editor"_s, 500, true, false}};
                fakes.processes = {{500, u"/usr/bin/editor"_s, u"editor"_s}};
            } else if (step == u"group"_s)
                a.remote.groups.insert(u"Office"_s, {u"10.0.0.7"_s, u"10.0.0.8"_s});
            else if (step == u"noDownloadFolder"_s)
                QVERIFY(QDir(a.downloads).removeRecursively());
            else if (step == u"keyboardPerformer"_s)
                a.actions().setKeyboardTaskPerformer(&keyboard);
        }
        // The pane rows hold the placeholder; the engine's own text for the word is put in here.
        const QString failedWord = e.texts().text(slot::WordFailed);
        for (QString &line : pane)
            line.replace(u"{failed}"_s, failedWord);

        // The one-minute delay is never waited out, because the timer is fired by hand below.
        QVERIFY(e.setter().SetTask(name, parameter, 60'000));
        const int id = newestId(e.tasks());
        // Clears what was recorded so far, so only the tick's own calls, log and pane lines are
        // compared.
        a.clearObserved();
        e.scheduler().onTimerFired(id);

        // Keyboard entries come before the platform's calls in the expected list, and {root}
        // stands for the fixture's temporary root.
        QCOMPARE(performed + a.observed(), withRoot(observed, a.f.root.path()));
        QCOMPARE(a.logMessages(), log);
        QCOMPARE(a.paneLines(), pane);
        // Every row, whether it succeeds or fails, leaves no task behind after the one tick.
        QVERIFY(e.tasks().isEmpty());
    }

    // The hooks of the tick: the lock goes just before the call that ends the session,
    // the report of a sleep before the computer sleeps.
    void tickHooksComeJustBeforeTheSystemCall_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Turn Off") << u"Turn Off"_s << QStringList{u"release lock"_s, u"powerOff(true)"_s};
        QTest::newRow("Restart") << u"Restart"_s << QStringList{u"release lock"_s, u"reboot(true)"_s};
        QTest::newRow("Log Off") << u"Log Off"_s << QStringList{u"release lock"_s, u"logOff(true)"_s};
        QTest::newRow("Standby") << u"Standby"_s << QStringList{u"report"_s, u"suspend()"_s};
        QTest::newRow("Hibernate") << u"Hibernate"_s
                                   << QStringList{u"report"_s, u"hibernateAllowed()"_s, u"hibernate()"_s};
    }
    // performTask is called directly with hooks in the ActionContext, and each hook and simulated
    // call is recorded in one list to check their order.
    void tickHooksComeJustBeforeTheSystemCall()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, order);
        test::ActionFixture a;
        QStringList seen;
        // Keeps the part of each report line after its first blank, e.g. "x powerOff(true)" is
        // recorded as "powerOff(true)".
        a.f.sim.setReporter([&seen](const QString &line) { seen << line.mid(line.indexOf(u' ') + 1); });
        ActionContext context;
        // Should appear only right before powerOff, reboot or logOff.
        context.releaseLock = [&seen] { seen << u"release lock"_s; };
        // Should appear only right before suspend, or before hibernateAllowed when hibernating.
        context.reportFirst = [&seen] { seen << u"report"_s; };
        QVERIFY(a.actions().performTask(name, QString(), context));
        QCOMPARE(seen, order);
    }

    // A monitor turned off by a key press waits 200 ms for the key's release, and the
    // event loop turns meanwhile.
    void turnOffMonitorWaitsAfterAKeyPress_data()
    {
        QTest::addColumn<quint32>("timerInterval");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("2 ms: the remote control") << 2u << QStringList{u"tick"_s, u"monitorOff()"_s};
        QTest::newRow("500 ms: a hot key") << 500u << QStringList{u"monitorOff()"_s, u"tick"_s};
    }
    // A 50 ms timer marks when the event loop turns. With a 2 ms timer interval, the action waits
    // at least 200 ms while events run, so "tick" comes first. With 500 ms, monitorOff is recorded
    // at once and "tick" comes later.
    void turnOffMonitorWaitsAfterAKeyPress()
    {
        QFETCH(quint32, timerInterval);
        QFETCH(QStringList, order);
        test::ActionFixture a;
        QStringList seen;
        a.f.sim.setReporter([&seen](const QString &line) { seen << line.mid(line.indexOf(u' ') + 1); });
        // Tied to the engine object, so the timer is dropped if the engine goes first.
        QTimer::singleShot(50, &a.e(), [&seen] { seen << u"tick"_s; });
        ActionContext context;
        context.timerIntervalMs = timerInterval;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(a.actions().performTask(u"Turn Off Monitor"_s, QString(), context));
        // Only the 2 ms row must block; the 500 ms row has no lower bound on its time.
        if (timerInterval == 2)
            QVERIFY(clock.elapsed() >= 200);
        // Keeps the event loop running for up to five seconds until the list matches, so the 500
        // ms row's tick can still arrive.
        QTRY_COMPARE_WITH_TIMEOUT(seen, order, 5000);
    }

    // The parameter forms are "file*arguments?folder", a plain command line, or an existing path.
    // Expected calls list the program, its arguments and then the folder, which may be empty.
    void startApplication_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("call");
        QTest::newRow("file*arguments?folder") << u"{root}/tools/app*-q?{root}/work"_s
                                               << u"startProgram({root}/tools/app, -q, {root}/work)"_s;
        // A "?" folder that does not exist is replaced by the program's own folder, with a
        // trailing slash.
        QTest::newRow("a folder that does not exist: the file's") << u"{root}/tools/app*-q?{root}/nowhere"_s
                                                                  << u"startProgram({root}/tools/app, -q, {root}/tools/)"_s;
        QTest::newRow("program and argument at the last blank") << u"notepad readme.txt"_s
                                                                << u"startProgram(notepad, readme.txt, )"_s;
        // An existing file whose path contains a blank is started whole, not split at the blank,
        // and its own folder is used.
        QTest::newRow("an existing program, in its folder") << u"{root}/tools/run me"_s
                                                            << u"startProgram({root}/tools/run me, {root}/tools/)"_s;
        // A file without the execute bit is opened as a document instead of being started.
        QTest::newRow("a document goes to the desktop's opener") << u"{root}/docs/notes.txt"_s
                                                                 << u"openDocument({root}/docs/notes.txt)"_s;
        // "?" without "*" gives the program and the folder, with no argument.
        QTest::newRow("a folder after ? and nothing else") << u"backup?{root}/work"_s
                                                          << u"startProgram(backup, {root}/work)"_s;
        // No shell: what a shell would run or expand reaches the program as it stands.
        QTest::newRow("arguments stay literal")
            << u"{root}/tools/app*a;b \"$(touch {root}/X)\" `id` 'q r' \"x y\""_s
            << u"startProgram({root}/tools/app, a;b, $(touch {root}/X), `id`, 'q, r', x y, )"_s;
    }
    // Builds the folder and files that the rows refer to, then checks that exactly one call was
    // made.
    void startApplication()
    {
        QFETCH(QString, parameter);
        QFETCH(QString, call);
        test::ActionFixture a;
        const QString root = a.f.root.path();
        // The "work" folder exists, so the first row keeps it; "nowhere" is never created.
        QVERIFY(QDir().mkpath(root + u"/work"_s));
        QVERIFY(makeFile(root + u"/tools/run me"_s, true));
        QVERIFY(makeFile(root + u"/docs/notes.txt"_s, false));

        QVERIFY(a.actions().perform(u"Start_Application"_s, withRoot(parameter, root)));
        QCOMPARE(a.f.sim.callTexts(), QStringList{withRoot(call, root)});
        // No X file appearing shows that the $(touch) text was never run.
        QVERIFY(!QFile::exists(root + u"/X"_s));
    }

    // "*" asks every window but the desktop's, ours and the background service's to
    // close, gives their programs the configured time, then ends the ones still running.
    void closeAllSparesTheShellAndUsAndWaits()
    {
        // WaitBeforeKillApplication=1 gives the programs one second after their windows are asked
        // to close.
        test::ActionFixture a([](test::EngineFixture &f) {
            QVERIFY(test::writeAll(f.configFile(u"Settings.ini"_s), "[General]\r\nWaitBeforeKillApplication=1\r\n"));
        });
        platform::SimPlatform::Fakes &fakes = a.f.sim.fakes();
        // The test process's own pid; window 2 uses it and must be left alone.
        const qint64 own = fakes.ownPid;
        // Windows 1 to 3 are spared: the desktop's has the last flag set, the second is ours, and
        // the service's has its fourth field false. Windows 4 to 7 are asked to close, in their
        // list order.
        fakes.windows = {{1, u"Desktop"_s, 100, true, true},
                         {2, u"Nocturo"_s, own, true, false},
                         {3, u"Service"_s, 300, false, false},
                         {4, u"Editor"_s, 500, true, false},
                         {5, u"Viewer"_s, 600, true, false},
                         {6, u"Viewer 2"_s, 600, true, false},
                         // Another computer's window: closed, but its PID names none of ours.
                         {7, u"Remote"_s, 700, true, false, u"faraway"_s}};
        // Pid 700's entry shows that a remote window's pid is not matched against local processes.
        fakes.processes = {{100, u"/usr/bin/plasmashell"_s, u"plasmashell"_s},
                           {own, u"/opt/nocturo/nocturo"_s, u"nocturo"_s},
                           {300, u"/usr/sbin/nctservice"_s, u"nctservice"_s},
                           {500, u"/usr/bin/editor"_s, u"editor"_s},
                           {600, u"/usr/bin/viewer"_s, u"viewer"_s},
                           {700, u"/usr/bin/stubborn"_s, u"stubborn"_s}};
        // The editor quits on its own once asked; the viewer does not.
        QTimer::singleShot(300, &a.e(), [&fakes] {
            // Removing pid 500 before the wait ends means only pid 600 is still running, so it is
            // ended once even though it has two windows.
            fakes.processes.removeIf([](const platform::ProcessInfo &p) { return p.pid == 500; });
        });
        QElapsedTimer waited;
        waited.start();
        QVERIFY(a.actions().perform(u"Close Application"_s, u"*"_s));
        // The 900 ms bound leaves a little slack under the configured second.
        QVERIFY(waited.elapsed() >= 900);
        QCOMPARE(a.observed(), (QStringList{u"closeWindow(4)"_s, u"closeWindow(5)"_s, u"closeWindow(6)"_s,
                                            u"closeWindow(7)"_s, u"terminateProcess(600, false)"_s}));
        // A plain "*" never asks this program to end or restart.
        QCOMPARE(a.endRequests, QStringList{});
    }

    // The marks after "*" decide whether this program ends or restarts. Only "*+" also ends the
    // editor's process; "**" and "**+" just close its window.
    void closeMarksEndOrRestartThisProgram_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("request");
        QTest::newRow("*+") << u"*+"_s << QStringList{u"closeWindow(4)"_s, u"terminateProcess(500, false)"_s} << u"end"_s;
        QTest::newRow("**") << u"**"_s << QStringList{u"closeWindow(4)"_s} << u"restart"_s;
        QTest::newRow("**+") << u"**+"_s << QStringList{u"closeWindow(4)"_s} << u"end"_s;
    }
    void closeMarksEndOrRestartThisProgram()
    {
        QFETCH(QString, mark);
        QFETCH(QStringList, calls);
        QFETCH(QString, request);
        // A zero wait, so a process that is ended is ended at once.
        test::ActionFixture a([](test::EngineFixture &f) {
            QVERIFY(test::writeAll(f.configFile(u"Settings.ini"_s), "[General]\r\nWaitBeforeKillApplication=0\r\n"));
        });
        platform::SimPlatform::Fakes &fakes = a.f.sim.fakes();
        fakes.windows = {{1, u"Desktop"_s, 100, true, true}, {2, u"Nocturo"_s, fakes.ownPid, true, false},
                         {4, u"Editor"_s, 500, true, false}};
        fakes.processes = {{500, u"/usr/bin/editor"_s, u"editor"_s}};

        QVERIFY(a.e().setter().SetTask(u"Close Application"_s, mark, 60'000));
        a.clearObserved();
        // Fires the scheduled Close Application task directly, as dispatch does.
        a.e().scheduler().onTimerFired(newestId(a.e().tasks()));
        QCOMPARE(a.observed(), calls);
        // The end comes after the task's own report.
        QCOMPARE(a.endRequests, QStringList{});
        // The pane line is written before any end request.
        QCOMPARE(a.paneLines(), QStringList{u"blue: Close Application "_s + mark});
        // Waits, with events running, for the delayed request, either "end" or "restart".
        QTRY_COMPARE_WITH_TIMEOUT(a.endRequests, QStringList{request}, 5000);
    }

    // A path to a program matches every process started from it: pids 500 and 700 but not 600.
    // Each matching window is closed and then its process is ended, in window order.
    void closeByProgramPathEndsEachOfItsWindows()
    {
        test::ActionFixture a;
        // The program has to exist as an executable file for the parameter to be taken as a path.
        const QString editor = a.f.root.file(u"bin/editor"_s);
        QVERIFY(makeFile(editor, true));
        platform::SimPlatform::Fakes &fakes = a.f.sim.fakes();
        fakes.windows = {{4, u"One"_s, 500, true, false}, {5, u"Other"_s, 600, true, false},
                         {6, u"Two"_s, 700, true, false}};
        fakes.processes = {{500, editor, u"editor"_s}, {600, u"/usr/bin/other"_s, u"other"_s}, {700, editor, u"editor"_s}};
        QVERIFY(a.actions().perform(u"Close Application"_s, editor));
        QCOMPARE(a.observed(), (QStringList{u"closeWindow(4)"_s, u"terminateProcess(500, false)"_s, u"closeWindow(6)"_s,
                                            u"terminateProcess(700, false)"_s}));
        // Relies on the first call leaving no window in the simulation that matches the program.
        QVERIFY(!a.actions().perform(u"Close Application"_s, editor));   // no window of it is left
    }

    // The datagram really arrives on loopback, twice, at the port of "Settings.ini";
    // the target is then asked to wake its display.
    void wakeOnLanOnLoopback()
    {
        // Port 0 lets the system pick a free port, which is then written into Settings.ini.
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        const quint16 port = receiver.localPort();
        test::ActionFixture a([port](test::EngineFixture &f) {
            QVERIFY(test::writeAll(f.configFile(u"Settings.ini"_s),
                                   "[General]\r\nWakeOnLanPort=" + QByteArray::number(port) + "\r\n"));
        });
        // The MAC is written with mixed separators and blanks; the text after "*" is the target
        // address.
        QVERIFY(a.actions().perform(u"Wake On LAN"_s, u" 00:11:22-33 44:55 * 127.0.0.1 "_s));
        QList<QByteArray> received;
        const auto drain = [&] {
            while (receiver.hasPendingDatagrams())
                received << receiver.receiveDatagram().data();
            return received.size();
        };
        // Polls the socket for up to five seconds until two datagrams are in.
        QTRY_VERIFY_WITH_TIMEOUT(drain() >= 2, 5000);
        QCOMPARE(received.size(), 2);
        // The datagram must be exactly the one built from the MAC with its separators removed.
        QCOMPARE(received.at(0), *wakeOnLanDatagram(u"001122334455"_s));
        QCOMPARE(received.at(1), received.at(0));
        // Bytes 14 to 19 of the datagram are checked to hold the six MAC bytes.
        QCOMPARE(QByteArray(received.at(0).constData() + 14, 6), QByteArray::fromHex("001122334455"));
        // After sending, the target is asked over the remote seam to run Wake Up.
        QCOMPARE(a.remote.sent, QStringList{u"request(Wake Up, kind 3, active 1 -> 127.0.0.1)"_s});

        a.clearObserved();
        // A ten-digit MAC fails even with a target: no datagram arrives and no call is recorded.
        QVERIFY(!a.actions().perform(u"Wake On LAN"_s, u"0011223344*127.0.0.1"_s));
        // Gives any stray datagram 100 ms to arrive before the socket is checked.
        QTest::qWait(100);
        QVERIFY(!receiver.hasPendingDatagrams());
        QCOMPARE(a.observed(), QStringList{});
    }

    // "*Lab" wakes each group member with its own MAC from remote.macs, sent twice to that
    // member's address. Both "-" and ":" separators are accepted.
    void wakeOnLanToAGroup()
    {
        test::ActionFixture a;
        a.remote.groups.insert(u"Lab"_s, {u"127.0.0.2"_s, u"127.0.0.3"_s});
        a.remote.macs.insert(u"127.0.0.2"_s, u"00-11-22-33-44-55"_s);
        a.remote.macs.insert(u"127.0.0.3"_s, u"66:77:88:99:aa:bb"_s);
        QVERIFY(a.actions().perform(u"Wake On LAN"_s, u"*Lab"_s));
        QStringList sent;
        for (const auto &d : a.f.sim.datagrams())
            sent << d.host + u' ' + QString::fromLatin1(d.data.mid(0, 6).toHex());
        QCOMPARE(sent, (QStringList{u"127.0.0.2 001122334455"_s, u"127.0.0.2 001122334455"_s,
                                    u"127.0.0.3 66778899aabb"_s, u"127.0.0.3 66778899aabb"_s}));
        // A group, even an unknown one, counts as done.
        a.f.sim.clearCalls();
        // An unknown group returns true but sends nothing.
        QVERIFY(a.actions().perform(u"Wake On LAN"_s, u"*Nobody"_s));
        QVERIFY(!a.f.sim.wasCalled(u"sendDatagram"_s));
    }

    // Without a way to other computers a message reaches nobody.
    void sendMessageWithoutTheRemoteSeamFails()
    {
        test::ActionFixture a;
        a.e().setRemoteForwarder(nullptr);
        // With no forwarder, Send Message fails.
        QVERIFY(!a.actions().perform(u"Send Message"_s, u"10.0.0.5 hello"_s));
        a.e().setRemoteForwarder(&a.remote);
        // With a forwarder that reports failure, Send Message also fails, even for a valid address
        // and text.
        a.remote.messageResult = false;
        QVERIFY(!a.actions().perform(u"Send Message"_s, u"10.0.0.5 hello"_s));
    }
};

// Runs the tests with a Qt core application and no GUI, so the event loop works for timers and
// QTRY waits.
QTEST_GUILESS_MAIN(TestTaskActions)
#include "tst_taskactions.moc"
