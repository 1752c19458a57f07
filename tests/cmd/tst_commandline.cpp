// nctcmd's command line: the options it reads, the request records they make, and the
// whole run against a controller that records what would be sent.

#include "cmd/CommandLine.h"
#include "cmd/NCTController.h"
#include "util/FixedFormat.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Answers from a script and notes each call instead of talking to a program.
class RecordingController : public TNCTController {
public:
    // Scripted answers read by the overrides below, and set by run() from each row. calls records
    // each call in order, and lastPayload holds the bytes of the last send.
    bool running = true;
    int startResult = 1;
    int unlockAnswer = 1;
    int requestAnswer = 42;
    QStringList calls;
    QByteArray lastPayload;

    bool isMainProgramRunning() override
    {
        calls << u"running?"_s;
        return running;
    }
    int startMainProgram() override
    {
        calls << u"start"_s;
        return startResult;
    }

protected:
    // An unlock payload has its trailing byte chopped before it is logged, so the password shows
    // as plain text. Any other code logs "task" when it is kAddTask and "idle" otherwise.
    int sendCopyData(quint32 code, const QByteArray &payload) override
    {
        lastPayload = payload;
        if (code == kUnlock) {
            calls << u"unlock "_s + QString::fromLatin1(payload.chopped(1));
            return unlockAnswer;
        }
        calls << (code == kAddTask ? u"task"_s : u"idle"_s);
        return requestAnswer;
    }
};

QStringList argv(const QString &arguments)
{
    // Splits on single spaces only, so two spaces in a row give an empty word.
    return QStringList{u"nctcmd"_s} + arguments.split(u' ');
}

double timeOfDay(int hours, int minutes)
{
    // Time of day as a fraction of a day, e.g. 10:00 gives 600/1440 ≈ 0.41667.
    return (hours * 60 + minutes) / 1440.0;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("idle");

        // Option words match in any case; values keep the case they were typed in.
        QTest::newRow("option words in any case, value as typed")
            << argv(u"--TASK turn off"_s) << 1 << u"turn off"_s << QString() << QString() << QString() << 0 << false;
        // A parameter collects every word up to the next option.
        QTest::newRow("multi-word parameter")
            << argv(u"--task Message --param Hello world --in 60"_s) << 1 << u"Message"_s << u"Hello world"_s
            << QString() << QString() << 60 << false;
        // Runs of spaces inside one argument collapse to a single space, in the task and in the
        // password alike.
        QTest::newRow("runs of spaces inside one argument word")
            << QStringList{u"nctcmd"_s, u"--task   Turn    Off  --password a  b"_s} << 1 << u"Turn Off"_s
            << QString() << QString() << u"a b"_s << 0 << false;
        // The empty argument adds nothing, so the password becomes "a b".
        QTest::newRow("password from separate words and an empty one")
            << QStringList{u"nctcmd"_s, u"--password"_s, u"a"_s, QString(), u"b"_s, u"--task"_s, u"Beep"_s}
            << 1 << u"Beep"_s << QString() << QString() << u"a b"_s << 0 << false;
        QTest::newRow("only the first occurrence counts")
            << argv(u"--task Beep --task Restart --target PC1 --target PC2"_s) << 1 << u"Beep"_s << QString()
            << u"PC1"_s << QString() << 0 << false;
        // --target takes exactly one word; "extra" is not taken as a target.
        QTest::newRow("target takes one word")
            << argv(u"--task Beep --target 10.0.0.5 extra"_s) << 1 << u"Beep"_s << QString()
            << u"10.0.0.5"_s << QString() << 0 << false;
        QTest::newRow("target as the last word is ignored")
            << argv(u"--task Beep --target"_s) << 1 << u"Beep"_s << QString() << QString() << QString() << 0 << false;
        // --idle stores its minutes in interval and sets the idle flag.
        QTest::newRow("idle minutes")
            << argv(u"--task Beep --idle 10"_s) << 1 << u"Beep"_s << QString() << QString() << QString() << 10 << true;
        // Result -1 means there is no usable task name. An option word right after --task does not
        // count as a name.
        QTest::newRow("task as the last word")
            << argv(u"--task"_s) << -1 << QString() << QString() << QString() << QString() << 0 << false;
        QTest::newRow("task followed by an option")
            << argv(u"--task --in 5"_s) << -1 << QString() << QString() << QString() << QString() << 0 << false;
        QTest::newRow("no task option")
            << argv(u"--param x"_s) << -1 << QString() << QString() << QString() << QString() << 0 << false;
        // Result -2 marks a date, time or interval that does not parse.
        QTest::newRow("interval with a letter")
            << argv(u"--task Turn Off --in 1x"_s) << -2 << u"Turn Off"_s << QString() << QString() << QString() << 0 << false;
        QTest::newRow("interval missing")
            << argv(u"--task Turn Off --in"_s) << -2 << u"Turn Off"_s << QString() << QString() << QString() << 0 << false;
        QTest::newRow("negative interval")
            << argv(u"--task Turn Off --in -5"_s) << -2 << u"Turn Off"_s << QString() << QString() << QString() << 0 << false;
        // A value beyond 32 bits gives result 0 rather than -2, and interval stays 0.
        QTest::newRow("interval beyond 32 bits")
            << argv(u"--task Turn Off --in 99999999999"_s) << 0 << u"Turn Off"_s << QString() << QString() << QString() << 0 << false;
        QTest::newRow("at as the last word")
            << argv(u"--task Turn Off --at"_s) << -2 << u"Turn Off"_s << QString() << QString() << QString() << 0 << false;
        QTest::newRow("at with a bad date")
            << argv(u"--task Turn Off --at 13/45/2030 10:00"_s) << -2 << u"Turn Off"_s << QString() << QString() << QString() << 0 << false;
        // --daily with no time after it is -2 even when another time option follows it.
        QTest::newRow("daily with no time")
            << argv(u"--task Turn Off --daily --in 5"_s) << -2 << u"Turn Off"_s << QString() << QString() << QString() << 0 << false;
        // Result -3 marks two time options. The interval parsed before the clash is kept: 10 here,
        // and 3 with idle set in the next row.
        QTest::newRow("in and daily")
            << argv(u"--task Turn Off --in 10 --daily 22:00"_s) << -3 << u"Turn Off"_s << QString() << QString() << QString() << 10 << false;
        QTest::newRow("in and idle")
            << argv(u"--task Beep --in 10 --idle 3"_s) << -3 << u"Beep"_s << QString() << QString() << QString() << 3 << true;
        // --at gathers every word up to the next option, and --daily adds to that same text, so
        // "12/24/2030 18:30 22:00" fails to parse.
        QTest::newRow("at and daily gather into one text that does not parse")
            << argv(u"--task Beep --at 12/24/2030 18:30 --daily 22:00"_s) << -2 << u"Beep"_s << QString() << QString() << QString() << 0 << false;
    }

    void parsing()
    {
        QFETCH(QStringList, arguments);
        // Going through rawCommandLine first means the parser sees the arguments joined into one
        // line.
        const ParsedCommandLine parsed = parseCommandLine(rawCommandLine(arguments));
        QVERIFY(!parsed.usage);
        QTEST(parsed.result, "result");
        QTEST(parsed.task, "task");
        QTEST(parsed.parameter, "parameter");
        QTEST(parsed.target, "target");
        QTEST(parsed.password, "password");
        QTEST(int(parsed.interval), "interval");
        QTEST(parsed.idle, "idle");
    }

    void programNameWithSpacesStillEndsAtTheFirstSpace()
    {
        const QString raw = rawCommandLine({u"/opt/my tools/nctcmd"_s, u"--task"_s, u"Beep"_s});
        // Spaces inside the program name are removed, so the name still ends at the first space of
        // the joined line.
        QCOMPARE(raw, u"/opt/mytools/nctcmd --task Beep"_s);
        QVERIFY(parseCommandLine(rawCommandLine({u"/opt/my tools/nctcmd"_s})).usage);
        // Empty or blank arguments after the name leave nothing to parse, which gives usage.
        QVERIFY(parseCommandLine(rawCommandLine({u"nctcmd"_s, QString(), u"  "_s})).usage);
    }

    void taskRecords_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("date");
        QTest::addColumn<double>("time");
        QTest::addColumn<int>("weekDay");
        QTest::addColumn<int>("seconds");

        const double christmas = toDateValue(QDate(2030, 12, 24));
        // With no time option the request is kind 2, date -1, weekDay 1, and runs in 1 second.
        QTest::newRow("no time option: in one second") << u"--task Beep"_s << 2 << -1.0 << 0.0 << 1 << 1;
        QTest::newRow("in seconds") << u"--task Beep --in 60"_s << 2 << -1.0 << 0.0 << 1 << 60;
        // An interval of 0 is raised to 1 second.
        QTest::newRow("in 0 is one second") << u"--task Beep --in 0"_s << 2 << -1.0 << 0.0 << 1 << 1;
        // A time with no date becomes a daily request, kind 5 and date 0. weekDay 127 sets all
        // seven low bits.
        QTest::newRow("at a time alone is daily, every day")
            << u"--task Turn Off --at 10:00"_s << 5 << 0.0 << timeOfDay(10, 0) << 127 << 1;
        // 22:15:30 is (22*60+15)/1440 plus 30/86400 of a day.
        QTest::newRow("daily") << u"--task Turn Off --daily 22:15:30"_s << 5 << 0.0
                               << (timeOfDay(22, 15) + 30 / 86400.0) << 127 << 1;
        QTest::newRow("daily drops a date") << u"--task Turn Off --daily 12/24/2030 06:00"_s << 5 << 0.0
                                            << timeOfDay(6, 0) << 127 << 1;
        // A date and time give kind 0, with the date as a date value and the time as a fraction of
        // a day.
        QTest::newRow("at a date and time")
            << u"--task Turn Off --at 12/24/2030 18:30"_s << 0 << christmas << timeOfDay(18, 30) << 1 << 1;
        QTest::newRow("at a date alone") << u"--task Turn Off --at 12/24/2030"_s << 0 << christmas << 0.0 << 1 << 1;
    }

    void taskRecords()
    {
        QFETCH(QString, arguments);
        const ParsedCommandLine parsed = parseCommandLine(u"nctcmd "_s + arguments);
        QCOMPARE(parsed.result, 1);
        const TTaskRequest request = buildTaskRequest(parsed);
        QTEST(request.kind, "kind");
        QTEST(request.date, "date");
        QFETCH(double, time);
        // The time is compared within 1e-9 because of floating-point rounding. On failure the
        // actual value is printed with 17 digits.
        QVERIFY2(qAbs(request.time - time) < 1e-9, qPrintable(QString::number(request.time, 'g', 17)));
        QTEST(request.weekDay, "weekDay");
        QTEST(request.seconds, "seconds");
        QCOMPARE(request.hours, 0);
        QCOMPARE(request.minutes, 0);
        QCOMPARE(request.dayOfMonth, TTaskRequest::kNoDayOfMonth);
        QCOMPARE(request.mask, 0);
        QVERIFY(request.active);
    }

    void textsAreCutTo255Characters()
    {
        const QString longWord(300, u'x');
        const ParsedCommandLine parsed = parseCommandLine(
            u"nctcmd --task Message --param "_s + longWord + u" --target "_s + longWord);
        const TTaskRequest task = buildTaskRequest(parsed);
        QCOMPARE(task.name, u"Message"_s);
        // The parameter and the target are cut to 255 characters. Packing and unpacking then give
        // back the same record.
        QCOMPARE(task.parameter, QString(255, u'x'));
        QCOMPARE(task.target, QString(255, u'x'));
        QCOMPARE(TTaskRequest::unpack(task.pack()), task);
        const TIdleTaskRequest idle = buildIdleRequest(parsed);
        QCOMPARE(idle.parameter, QString(255, u'x'));
    }

    void idleRecord()
    {
        const TIdleTaskRequest request = buildIdleRequest(parseCommandLine(u"nctcmd --task Sound --param ding.wav --idle 15"_s));
        QCOMPARE(request.name, u"Sound"_s);
        QCOMPARE(request.parameter, u"ding.wav"_s);
        QCOMPARE(request.period, 15);
        QVERIFY(request.active);
        // The idle record is 520 bytes. The name is at offset 0 with a length byte (5 for "Sound")
        // and the parameter at offset 256 with its own length byte. From offset 512 come the
        // period (15) and active (1), each as four little-endian bytes.
        const QByteArray bytes = request.pack();
        QCOMPARE(bytes.size(), 520);
        QCOMPARE(bytes.left(6), QByteArray("\x05Sound"));
        QCOMPARE(bytes.mid(256, 9), QByteArray("\x08" "ding.wav"));
        QCOMPARE(bytes.mid(512, 8), QByteArray("\x0f\0\0\0\1\0\0\0", 8));
        QCOMPARE(TIdleTaskRequest::unpack(bytes), request);
        // A buffer one byte short does not unpack.
        QVERIFY(!TIdleTaskRequest::unpack(bytes.chopped(1)));
    }

    void run_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("startResult");
        QTest::addColumn<int>("unlockAnswer");
        QTest::addColumn<int>("requestAnswer");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("calls");

        const QStringList none;
        // Usage or help is printed without calling the controller at all, even when no program is
        // running.
        QTest::newRow("no arguments") << u"nctcmd"_s << true << 1 << 1 << 1 << usageLines() << none;
        QTest::newRow("only spaces after the name") << u"  nctcmd    "_s << true << 1 << 1 << 1 << usageLines() << none;
        QTest::newRow("help") << u"nctcmd --help"_s << false << 1 << 1 << 1 << helpLines() << none;
        QTest::newRow("help, short and in capitals") << u"nctcmd -H"_s << false << 1 << 1 << 1 << helpLines() << none;
        // --help counts only when it stands alone; with other words the run goes on as a task.
        QTest::newRow("help with other words is no help")
            << u"nctcmd --help --task Beep"_s << true << 1 << 1 << 1 << none << QStringList{u"running?"_s, u"task"_s};
        QTest::newRow("-h as a parameter")
            << u"nctcmd --task Message --param -h"_s << true << 1 << 1 << 1 << none << QStringList{u"running?"_s, u"task"_s};
        QTest::newRow("success prints nothing")
            << u"nctcmd --task Turn Off --in 60"_s << true << 1 << 1 << 17 << none
            << QStringList{u"running?"_s, u"task"_s};
        // The password is unlocked before the running check, with its inner spaces collapsed.
        QTest::newRow("unlock comes first")
            << u"nctcmd --password a  b --task Beep"_s << true << 1 << 1 << 1 << none
            << QStringList{u"unlock a b"_s, u"running?"_s, u"task"_s};
        // An unlock answer of -2, or -1 when nothing is listening, prints the wrong-password error
        // and ends the run before the running check.
        QTest::newRow("wrong password ends the run")
            << u"nctcmd --task Beep --password secret"_s << true << 1 << -2 << 1
            << QStringList{u"Error - Wrong password."_s} << QStringList{u"unlock secret"_s};
        QTest::newRow("password with nothing listening")
            << u"nctcmd --task Beep --password secret"_s << false << -1 << -1 << 1
            << QStringList{u"Error - Wrong password."_s} << QStringList{u"unlock secret"_s};
        // Checks of the idle task and of the target fail before any controller call.
        QTest::newRow("unknown idle task")
            << u"nctcmd --task Foo --idle 10"_s << true << 1 << 1 << 1
            << QStringList{u"Error - Invalid idle task."_s} << none;
        QTest::newRow("idle task with a target")
            << u"nctcmd --task Beep --idle 10 --target PC1"_s << true << 1 << 1 << 1
            << QStringList{u"Error - Idle task can be scheduled only for the local computer."_s} << none;
        // The missing parameter is reported before the running check, and ahead of a bad interval
        // in the next row.
        QTest::newRow("missing parameter before the program is looked for")
            << u"nctcmd --task Download"_s << false << -1 << 1 << 1
            << QStringList{u"Error - Parameter is missing."_s} << none;
        QTest::newRow("missing parameter wins over a bad interval")
            << u"nctcmd --task wake on lan --in 1x"_s << true << 1 << 1 << 1
            << QStringList{u"Error - Parameter is missing."_s} << none;
        QTest::newRow("task as the last word")
            << u"nctcmd --task"_s << true << 1 << 1 << 1 << QStringList{u"Error - Task not found."_s} << none;
        QTest::newRow("bad interval")
            << u"nctcmd --task Turn Off --in 1x"_s << true << 1 << 1 << 1
            << QStringList{u"Error - Invalid date, time or interval."_s} << none;
        QTest::newRow("two time options")
            << u"nctcmd --task Turn Off --in 10 --daily 22:00"_s << true << 1 << 1 << 1
            << QStringList{u"Error - Cannot use --at/--in/--daily/--idle in the same time."_s} << none;
        // 4294967296 is 2^32, which gives result 0 and so the generic error text.
        QTest::newRow("unexpected error")
            << u"nctcmd --task Turn Off --in 4294967296"_s << true << 1 << 1 << 1
            << QStringList{u"Error - Unkown error."_s} << none;
        // When a start answers -1, the run reports that the program was not found and sends no
        // task.
        QTest::newRow("not running and not found")
            << u"nctcmd --task Beep"_s << false << -1 << 1 << 1
            << QStringList{u"Error - Nocturo not found."_s} << QStringList{u"running?"_s, u"start"_s};
        QTest::newRow("started")
            << u"nctcmd --task Beep"_s << false << 1 << 1 << 5
            << none << QStringList{u"running?"_s, u"start"_s, u"task"_s};
        // The task answer picks the message: -9 is "set in the past", -1 is "not running", and -11
        // prints nothing.
        QTest::newRow("task refused: set in the past")
            << u"nctcmd --task Beep --at 01/01/2001 10:00"_s << true << 1 << 1 << -9
            << QStringList{u"Error - Set in the past."_s} << QStringList{u"running?"_s, u"task"_s};
        QTest::newRow("task refused: program gone")
            << u"nctcmd --task Beep"_s << true << 1 << 1 << -1
            << QStringList{u"Error - Nocturo is not running."_s} << QStringList{u"running?"_s, u"task"_s};
        QTest::newRow("task answer without a message")
            << u"nctcmd --task Beep"_s << true << 1 << 1 << -11 << none << QStringList{u"running?"_s, u"task"_s};
        QTest::newRow("idle sent")
            << u"nctcmd --task Beep --idle 10"_s << true << 1 << 1 << 1 << none
            << QStringList{u"running?"_s, u"idle"_s};
        // Idle answers map apart from task answers: -12 gives the rights message, while -9 prints
        // nothing here.
        QTest::newRow("idle refused")
            << u"nctcmd --task Beep --idle 10"_s << true << 1 << 1 << -12
            << QStringList{u"Error - The current windows account has no administrator rights."_s}
            << QStringList{u"running?"_s, u"idle"_s};
        QTest::newRow("idle answer with no idle message")
            << u"nctcmd --task Beep --idle 10"_s << true << 1 << 1 << -9 << none
            << QStringList{u"running?"_s, u"idle"_s};
    }

    void run()
    {
        QFETCH(QString, line);
        RecordingController controller;
        QFETCH(bool, running);
        QFETCH(int, startResult);
        QFETCH(int, unlockAnswer);
        QFETCH(int, requestAnswer);
        controller.running = running;
        controller.startResult = startResult;
        controller.unlockAnswer = unlockAnswer;
        controller.requestAnswer = requestAnswer;
        // runCommandLine returns the printed lines; the calls show the order of controller steps.
        QTEST(runCommandLine(line, controller), "printed");
        QTEST(controller.calls, "calls");
    }

    void sentPayloadsCarryATrailingZero()
    {
        RecordingController controller;
        QVERIFY(runCommandLine(u"nctcmd --task Message --param Hi --in 5"_s, controller).isEmpty());
        // The sent bytes are the packed task record plus one trailing zero byte, 825 in all. The
        // idle payload below is 520 + 1 = 521.
        QCOMPARE(controller.lastPayload.size(), 825);
        QCOMPARE(controller.lastPayload.back(), '\0');
        const auto task = TTaskRequest::unpack(controller.lastPayload.chopped(1));
        QVERIFY(task);
        QCOMPARE(task->parameter, u"Hi"_s);
        QCOMPARE(task->seconds, 5);

        QVERIFY(runCommandLine(u"nctcmd --task Beep --idle 3"_s, controller).isEmpty());
        QCOMPARE(controller.lastPayload.size(), 521);
        QCOMPARE(controller.lastPayload.back(), '\0');
    }

    // The controller's own checks refuse a request before anything is sent.
    void controllerChecks()
    {
        RecordingController controller;
        TTaskRequest task = TNCTController::initTaskRequest();
        task.name = u"Beep"_s;
        task.kind = 11;
        // Kinds 11 and -1 are out of range and give -2.
        QCOMPARE(controller.sendTaskRequest(task), -2);
        task.kind = -1;
        QCOMPARE(controller.sendTaskRequest(task), -2);
        task.kind = 10;
        task.name = u"send message"_s;
        task.parameter = u"   "_s;
        // A parameter made only of spaces counts as missing and gives -4.
        QCOMPARE(controller.sendTaskRequest(task), -4);
        TIdleTaskRequest idle;
        idle.name = u"Turn On"_s;
        // "Turn On" is not accepted as an idle task, which gives -3. "MESSAGE" is accepted in any
        // case but lacks its parameter, which gives -4.
        QCOMPARE(controller.sendIdleRequest(idle), -3);
        idle.name = u"MESSAGE"_s;
        QCOMPARE(controller.sendIdleRequest(idle), -4);
        // Each refusal happens before sendCopyData, so nothing was recorded.
        QVERIFY(controller.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
