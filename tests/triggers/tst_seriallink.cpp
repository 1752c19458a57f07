// The serial link over a socat pty pair: the engine on the simulated platform holds one
// end ("ComPort"), the test is the device on the other. What the device sends, what is
// set, what it reads back; the device going away; Apply; a FIFO refused.

#include "EngineFixture.h"
#include "SocatPair.h"
#include "components/VornSerialPort.h"
#include "core/TaskTimer.h"
#include "settings/LanguageSlots.h"
#include "settings/PasswordLock.h"
#include "triggers/SerialLink.h"
#include "util/Win1252.h"

#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

bool socatMissing()
{
    return !test::SocatPair::available();
}

// The engine with "Bluetooth" on and "ComPort" naming the pair's A end.
struct Link {
    test::EngineFixture f;
    test::SocatPair pair{f.root.path()};
    bool ready = false;

    explicit Link(const QString &language = u"English.lng"_s, quint32 protection = 0, bool administrator = true)
    {
        f.sim.fakes().administrator = administrator;
        if (!pair.start())
            return;
        f.setSetting(u"Bluetooth"_s, u"1"_s);
        f.setSetting(u"ComPort"_s, pair.a());
        f.setSetting(u"Language"_s, language);
        if (protection) {
            f.setSetting(u"Passw"_s, PasswordLock::hashPassword(u"secret"_s, PasswordLock::Strength::FastForTests));
            f.setSetting(u"PasswordProt"_s, protection);
        }
        ready = f.start() == Engine::StartResult::Running && f.app->serialLink().port().isOpen();
    }
    QStringList tasks() const
    {
        QStringList out;
        for (const Task &t : f.engine->tasks().tasks())
            out << t.name + u'|' + t.parameter + u'|' + QString::number(f.engine->tasks().timerOf(t.id)->interval());
        return out;
    }
    QString text(int slot) const { return f.engine->texts().text(slot); }
};

#define NCT_NEED_SOCAT()                                                                            \
    do {                                                                                            \
        if (socatMissing())                                                                         \
            NCT_PEER_MISSING(u"socat is missing (scripts/install-deps.sh)"_s);                      \
    } while (false)

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fails under scripts/test.sh (peers required), skips in a quick run without socat.
        if (socatMissing() && test::peersRequired())
            QFAIL("socat is missing (scripts/install-deps.sh)");
    }

    // What the device sends, which task is set (name|parameter|ms) and what it reads back.
    void commands_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("tasks");
        QTest::addColumn<QString>("answer");   // "%1": the text of a task set over the link
        QTest::newRow("Standby in 5 s") << u"English.lng"_s << "sdncmdStandby%%%%%%5000%%%English.lng%%%\r\n"_ba
                                        << QStringList{u"Standby||5000"_s} << u"sdninfStandby  - %1"_s;
        QTest::newRow("translated to the current language")
            << u"German.lng"_s << "sdncmdMessage%%%Hallo%%%60000%%%English.lng%%%\r\n"_ba
            << QStringList{u"Nachricht|Hallo|60000"_s} << u"sdninfNachricht Hallo - %1"_s;
        // Untranslated, "Message" is no kind of the German list: its parameter is not kept.
        QTest::newRow("no language field: not translated")
            << u"German.lng"_s << "sdncmdMessage%%%Hallo%%%60000%%%English.lng\r\n"_ba
            << QStringList{u"Message||60000"_s} << u"sdninfMessage Hallo - %1"_s;
        QTest::newRow("ended by the pause alone") << u"English.lng"_s << "sdncmdBeep%%%%%%70000%%%"_ba
                                                  << QStringList{u"Beep||70000"_s} << u"sdninfBeep  - %1"_s;
        QTest::newRow("non-numeric interval") << u"English.lng"_s << "sdncmdBeep%%%%%%5s%%%\r\n"_ba << QStringList{}
                                              << QString();
        QTest::newRow("interval 0") << u"English.lng"_s << "sdncmdBeep%%%%%%0%%%\r\n"_ba << QStringList{} << QString();
        QTest::newRow("interval beyond 4294967294")
            << u"English.lng"_s << "sdncmdBeep%%%%%%4294967295%%%\r\n"_ba << QStringList{} << QString();
        QTest::newRow("empty name") << u"English.lng"_s << "sdncmd%%%%%%5000%%%\r\n"_ba << QStringList{} << QString();
        QTest::newRow("five characters") << u"English.lng"_s << "sdncm\r\n"_ba << QStringList{} << QString();
        QTest::newRow("tag in small letters only") << u"English.lng"_s << "SDNCMDBeep%%%%%%5000%%%\r\n"_ba
                                                   << QStringList{} << QString();
    }
    void commands()
    {
        NCT_NEED_SOCAT();
        QFETCH(QString, language);
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, tasks);
        QFETCH(QString, answer);
        Link l(language);
        QVERIFY(l.ready);
        QVERIFY(l.pair.write(sent));
        const QByteArray read = l.pair.read(700);
        QCOMPARE(l.tasks(), tasks);
        const QString done = answer.isEmpty() ? QString() : answer.arg(l.text(210));
        QCOMPARE(read, toWin1252(done));
        if (!tasks.isEmpty()) {
            const QString line = done.mid(6);
            QCOMPARE(l.f.logLines().filter(u" - "_s + line).size(), 1);
            QCOMPARE(l.f.engine->pane().lines().first().color, MessagePane::Color::Blue);
            QVERIFY(l.f.engine->pane().lines().first().text.endsWith(line));
        }
        QCOMPARE(l.f.prompt.shown, QStringList{});
    }

    // A task SetTask refuses (the password is asked and not given) is logged, not answered.
    void refusedTaskIsNotAnswered()
    {
        NCT_NEED_SOCAT();
        Link l(u"English.lng"_s, PasswordLock::AddTask);
        QVERIFY(l.ready);
        QVERIFY(l.pair.write("sdncmdBeep%%%%%%5000%%%\r\n"));
        QCOMPARE(l.pair.read(600), QByteArray());
        QVERIFY(l.tasks().isEmpty());
        QCOMPARE(l.f.prompt.shown.filter(u"password"_s).size(), 1);
        QCOMPARE(l.f.logLines().filter(u"Beep  - the task was not set over the serial link"_s).size(), 1);
    }

    // Locked down for lack of administrator rights: the reason in a box, nothing else.
    void lockedDownShowsWhy()
    {
        NCT_NEED_SOCAT();
        Link l(u"English.lng"_s, 0, false);
        QVERIFY(l.ready);
        QVERIFY(!l.f.engine->isAdministrator());
        QVERIFY(l.pair.write("sdnrev\r\nsdncmdBeep%%%%%%5000%%%\r\n"));
        QCOMPARE(l.pair.read(600), QByteArray());
        const QString box = u"error: "_s + l.text(slot::NeedAdministrator);
        QCOMPARE(l.f.prompt.shown, (QStringList{u"beep"_s, box, u"beep"_s, box}));
        QVERIFY(l.tasks().isEmpty());
    }

    // "sdnrev": the keyboard tasks in file order, then about 200 ms later the custom
    // tasks sorted.
    void namesInTwoAnswers()
    {
        NCT_NEED_SOCAT();
        Link l;
        QVERIFY(l.ready);
        QVERIFY(test::writeAll(l.f.configFile(u"Keyboard.ini"_s), "[Zeta]\r\nKey=A\r\n\r\n[alpha]\r\nKey=B\r\n"));
        QVERIFY(test::writeAll(l.f.configFile(u"CustomTasks.ini"_s), "[beta]\r\nLibrary=x\r\n\r\n[Alpha]\r\nLibrary=y\r\n"));
        QVERIFY(l.pair.write("sdnrev\r\n"));
        const auto pieces = l.pair.readTimed(800);
        QByteArray all;
        qint64 firstAt = -1, secondAt = -1;
        for (const auto &[at, bytes] : pieces) {
            all += bytes;
            if (firstAt < 0)
                firstAt = at;
            if (secondAt < 0 && all.contains("sdncev"))
                secondAt = at;
        }
        QCOMPARE(all, "sdnkevZeta%alpha%sdncevAlpha%beta%"_ba);
        QVERIFY2(secondAt - firstAt >= 180 && secondAt - firstAt < 400,
                 qPrintable(u"%1 ms apart"_s.arg(secondAt - firstAt)));
    }

    // Framing on the real line: one message in two writes 100 ms apart sets one task;
    // two CR LF messages in one write set two; random bytes set nothing.
    void framingOnTheLine()
    {
        NCT_NEED_SOCAT();
        Link l;
        QVERIFY(l.ready);
        QVERIFY(l.pair.write("sdncmdBeep%%%%%%600"));
        QTest::qWait(100);
        QVERIFY(l.pair.write("00%%%\r\n"));
        l.pair.read(500);
        QCOMPARE(l.tasks(), QStringList{u"Beep||60000"_s});
        QVERIFY(l.pair.write("sdncmdMessage%%%one%%%70000%%%\r\nsdncmdMessage%%%two%%%80000%%%\r\n"));
        l.pair.read(500);
        QCOMPARE(l.tasks(), (QStringList{u"Beep||60000"_s, u"Message|one|70000"_s, u"Message|two|80000"_s}));

        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator random(14);
        for (char &c : noise)
            c = char(random.bounded(256));
        QVERIFY(l.pair.write(noise));
        l.pair.read(1000);
        QCOMPARE(l.tasks().size(), 3);
        QVERIFY(l.f.app->serialLink().port().isOpen());
    }

    // Killing socat closes the port within 1 s, with one log line and no spinning; the
    // dialog's Apply opens it again once the pair is back.
    void vanishedDeviceAndApply()
    {
        NCT_NEED_SOCAT();
        Link l;
        QVERIFY(l.ready);
        TVornSerialPort &port = l.f.app->serialLink().port();
        l.pair.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!port.isOpen(), 1000);
        QTest::qWait(300);
        QCOMPARE(l.f.logLines().filter(u"is gone"_s).size(), 1);

        QVERIFY(l.pair.start());
        QVERIFY(l.f.app->serialLink().ApplySettings(l.pair.a(), true));
        QVERIFY(port.isOpen());
        QVERIFY(l.pair.write("sdncmdBeep%%%%%%60000%%%\r\n"));
        QVERIFY(l.pair.read(600).startsWith("sdninfBeep"));

        // Cleared: the port closes and the setting is stored.
        QVERIFY(!l.f.app->serialLink().ApplySettings(l.pair.a(), false));
        QVERIFY(!port.isOpen());
        QVERIFY(!l.f.engine->settings().bluetooth);
        QCOMPARE(l.f.engine->settings().comPort, l.pair.a());
    }

    // A FIFO as "ComPort" is refused at start: logged, a red line, nothing read from it.
    void fifoIsRefused()
    {
        test::EngineFixture f;
        const QString fifo = f.root.file(u"fifo"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
        f.setSetting(u"Bluetooth"_s, u"1"_s);
        f.setSetting(u"ComPort"_s, fifo);
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QVERIFY(!f.app->serialLink().port().isOpen());
        QCOMPARE(f.logLines().filter(fifo + u" - Bluetooth port cannot be opened."_s).size(), 1);
        const QString red = fifo + u" - "_s + f.engine->texts().text(209);
        QVERIFY(std::any_of(f.engine->pane().lines().cbegin(), f.engine->pane().lines().cend(), [&](const auto &line) {
            return line.color == MessagePane::Color::Red && line.text.endsWith(red);
        }));
        // Applying it from the dialog shows the box and leaves the link off.
        QVERIFY(!f.app->serialLink().ApplySettings(fifo, true));
        QCOMPARE(f.prompt.shown, (QStringList{u"beep"_s, u"error: "_s + fifo + u": "_s + f.engine->texts().text(209)}));
        QVERIFY(!f.engine->settings().bluetooth);
    }

    // A missing port at start is no failure worth a word.
    void missingPortIsSilent()
    {
        test::EngineFixture f;
        f.setSetting(u"Bluetooth"_s, u"1"_s);
        f.setSetting(u"ComPort"_s, u"COM7"_s);
        f.sim.fakes().serialPorts = QStringList{};
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QVERIFY(!f.app->serialLink().port().isOpen());
        QVERIFY(f.logLines().filter(u"Bluetooth port"_s).isEmpty());
        QVERIFY(f.engine->pane().texts().filter(u"COM7"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
