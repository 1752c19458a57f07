// Datagrams from other computers, handed to a started engine on the simulated platform
// as the listener would hand them: what is set here, what the sender is answered (the
// replies the simulated network records), what the pane and the log show, and which
// files change.

#include "EngineFixture.h"
#include "core/TaskKind.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteMessage.h"
#include "remote/RemoteServer.h"
#include "settings/PasswordLock.h"
#include "util/IniFile.h"
#include "util/Win1252.h"

#include <QSet>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

// These two types are registered so that they can serve as QTest data columns.
Q_DECLARE_METATYPE(nct::TRemoteMessage)
Q_DECLARE_METATYPE(nct::TargetEntry)

namespace {

// Four addresses are used: one in no list, the active server, the active client, and this
// computer's.
const QString kStranger = u"192.168.0.7"_s;
const QString kServer = u"192.168.0.9"_s;
const QString kClient = u"192.168.0.11"_s;
const QString kOwn = u"192.168.0.15"_s;

// One reply as the tests read it. The tag and text are picked out, and the whole message is kept
// for its ids and flag.
struct Reply {
    QString tag;
    QString text;
    TRemoteMessage message;
};

class RemoteFixture : public test::EngineFixture {
public:
    // powerQuery and the other tests use the defaults. repliesAreNeverAnswered passes false for
    // administrator, and textFormat passes 0 for protocol. The protocol is stored as the
    // REProtocol setting before start().
    explicit RemoteFixture(bool administrator = true, int protocol = 1)
    {
        sim.fakes().administrator = administrator;
        sim.fakes().localIp = kOwn;
        sim.fakes().interfaces = {{kOwn, u"192.168.0.255"_s, u"52-54-00-12-34-56"_s, false, true},
                                  {u"127.0.0.1"_s, QString(), QString(), true, true}};
        // Servers.ini holds an active .9 and an inactive .10. The authorization rows use both, and
        // the start notice goes to both.
        test::writeAll(configFile(u"Servers.ini"_s),
                 "[192.168.0.9]\r\nIP=192.168.0.9\r\nName=BOSS\r\nMAC=\r\nActive=1\r\n"
                 "[192.168.0.10]\r\nIP=192.168.0.10\r\nName=OLD\r\nMAC=\r\nActive=0\r\n");
        test::writeAll(configFile(u"Clients.ini"_s),
                 "[192.168.0.11]\r\nIP=192.168.0.11\r\nName=PEER\r\nMAC=AABBCCDDEEFF\r\nActive=1\r\n");
        // Lab lists the client .11 and an address .12 that is not in Clients.ini. Empty has no
        // members at all.
        test::writeAll(configFile(u"Groups.xml"_s),
                       "<Groups><Lab><IP-192.168.0.11/><IP-192.168.0.12/></Lab><Empty/></Groups>");
        setSetting(u"REProtocol"_s, QString::number(protocol));
        start();
        // The start tells the servers that this computer is on; the tests look at what follows.
        remote().sender().waitUntilSent(2000);
        QCoreApplication::processEvents();
        // The start's datagrams are kept for startTellsEveryServer before the record is cleared.
        startNotices = sim.datagrams();
        sim.clearDatagrams();
    }
    QList<platform::SimPlatform::Datagram> startNotices;
    RemoteControl &remote() { return app->remote(); }
    void receive(const QByteArray &datagram, const QString &from) { remote().server().handleDatagram(datagram, from); }

    // The record-format replies sent to `to` so far, one per job (its 3 copies are equal).
    QList<Reply> replies(const QString &to)
    {
        QCoreApplication::processEvents();
        QList<Reply> result;
        QSet<QByteArray> seen;
        for (const auto &d : sim.datagrams()) {
            // Byte-identical copies are skipped, so each job counts once. Datagrams that do not
            // unpack, such as text-format replies, are left out.
            if (d.host != to || seen.contains(d.data))
                continue;
            seen.insert(d.data);
            if (auto m = TRemoteMessage::unpack(d.data))
                result.append({m->tag, m->text, *m});
        }
        return result;
    }
    // Waits until the sender has handed `count` datagrams to `to` to the network.
    int datagramsTo(const QString &to)
    {
        // Every copy to `to` is counted, repeated rounds included. The tests poll this through
        // QTRY_COMPARE.
        QCoreApplication::processEvents();
        int n = 0;
        for (const auto &d : sim.datagrams())
            n += d.host == to;
        return n;
    }
    QStringList taskNames() const
    {
        QStringList names;
        for (int i = 0; i < engine->tasks().count(); ++i)
            names << engine->tasks().at(i).name;
        return names;
    }
};

// The command sets a task one hour ahead (tsIn with hours 1). Tests set hours to 0 for a time that
// is already past.
TRemoteMessage command(const QString &name, const QString &parameter = QString(),
                       const QString &language = u"English.lng"_s)
{
    TTaskRequest request;
    request.name = name;
    request.parameter = parameter;
    request.kind = int(TTimeSetting::tsIn);
    request.hours = 1;
    return RequestToMessage(request, language);
}

QByteArray textCommand(const QString &name, const QString &parameter, const QByteArray &interval,
                       const QByteArray &language = "English.lng")
{
    // The tag is followed by name, parameter, interval and language, each closed by the three-byte
    // separator. Name and parameter are encoded as Windows-1252.
    return "sdncmd" + toWin1252(name) + "\xF7\xF7\xF7" + toWin1252(parameter) + "\xF7\xF7\xF7" + interval
         + "\xF7\xF7\xF7" + language + "\xF7\xF7\xF7";
}

} // namespace

class TestRemoteServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void repeatedCommandSetsOneTaskAndAnswersOnce()
    {
        RemoteFixture f;
        const QByteArray datagram = command(u"Beep"_s).pack();
        // The same bytes arrive three times, as the rounds of one send would. Only one task is set
        // and only one reply job goes out.
        for (int i = 0; i < 3; ++i)
            f.receive(datagram, kServer);
        QCOMPARE(f.taskNames(), QStringList{u"Beep"_s});
        // The single reply job goes out as three copies, one per round.
        QTRY_COMPARE(f.datagramsTo(kServer), 3);    // one reply, three rounds
        const auto replies = f.replies(kServer);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].tag, u"sdninf"_s);
        QCOMPARE(replies[0].text, u"Beep - Task set remotely"_s);
        QVERIFY(f.logLines().last().contains(u"Beep - Task set remotely - 192.168.0.9"_s));
        QCOMPARE(f.engine->pane().lines().first().color, MessagePane::Color::Blue);
        // A later copy, once the repetitions are old, is a new message only with new ids.
        f.receive(datagram, kServer);
        // The fourth copy carries the same ids and does not add a second task.
        QCOMPARE(f.engine->tasks().count(), 1);
    }

    void startTellsEveryServer()
    {
        RemoteFixture f;
        QStringList hosts;
        // Each start notice is "sdnpwa" with both ids empty.
        for (const auto &d : f.startNotices) {
            hosts << d.host;
            const auto m = TRemoteMessage::unpack(d.data);
            QVERIFY(m);
            QCOMPARE(m->tag, u"sdnpwa"_s);
            QVERIFY(m->firstId.isEmpty() && m->secondId.isEmpty());
        }
        // Three rounds over the list in its order, inactive entries included.
        QCOMPARE(hosts, (QStringList{kServer, u"192.168.0.10"_s, kServer, u"192.168.0.10"_s, kServer, u"192.168.0.10"_s}));
    }

    void targetsAndTheirAddresses_data()
    {
        QTest::addColumn<TargetEntry>("target");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("this computer") << TargetEntry{u"This Computer"_s, {}, {}, false} << QStringList{};
        // A client's caption is its address followed by its name in brackets.
        QTest::newRow("a client") << TargetEntry{u"192.168.0.11 (PEER)"_s, kClient, {}, false} << QStringList{kClient};
        QTest::newRow("no address") << TargetEntry{u"x"_s, u"0.0.0.0"_s, {}, false} << QStringList{};
        // .12 is in Lab but not in the client list, so only .11 is resolved.
        QTest::newRow("a group: its active clients") << TargetEntry{u"Lab"_s, {}, {}, true} << QStringList{kClient};
        QTest::newRow("an empty group") << TargetEntry{u"Empty"_s, {}, {}, true} << QStringList{};
        QTest::newRow("an unknown group") << TargetEntry{u"Nowhere"_s, {}, {}, true} << QStringList{};
    }
    void targetsAndTheirAddresses()
    {
        QFETCH(TargetEntry, target);
        RemoteFixture f;
        QTEST(f.remote().ResolveTarget(target), "addresses");
        // The target box: this computer, the groups with members, the active clients.
        QStringList captions;
        for (const TargetEntry &t : f.remote().targetEntries())
            captions << t.caption;
        // Empty is left out because it has no members. Stranger and server addresses never appear
        // here.
        QCOMPARE(captions, (QStringList{u"This Computer"_s, u"Lab"_s, u"192.168.0.11 (PEER)"_s}));
    }

    void authorization_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QList<bool>>("checks");
        QTest::addColumn<QString>("replyTag");
        QTest::addColumn<QString>("replyText");
        QTest::addColumn<bool>("serverEntryActive");
        QTest::addColumn<QString>("promptRemoteStored");

        // Columns: `prompt` is the promptRemote setting. `answers` and `checks` feed the prompt in
        // order. `serverEntryActive` is the expected Active value in Servers.ini and in memory.
        // `promptRemoteStored` is non-empty when the refusal must switch prompting off.
        QTest::newRow("authorized server") << kServer << true << QList<bool>{} << QList<bool>{} << u"sdnack"_s
                                           << u"Remote access granted"_s << true << QString();
        // With prompting off, an inactive server entry is refused just like a stranger, and no
        // question is asked.
        QTest::newRow("inactive entry, prompt off") << u"192.168.0.10"_s << false << QList<bool>{} << QList<bool>{}
                                                    << u"sdnerr"_s << u"Remote access denied"_s << false << QString();
        QTest::newRow("stranger, prompt off") << kStranger << false << QList<bool>{} << QList<bool>{} << u"sdnerr"_s
                                              << u"Remote access denied"_s << false << QString();
        // Answering yes makes the sender an active server entry, both in the file and in memory.
        QTest::newRow("stranger, yes") << kStranger << true << QList<bool>{true} << QList<bool>{false} << u"sdnack"_s
                                       << u"Remote access granted"_s << true << QString();
        QTest::newRow("inactive entry, yes") << u"192.168.0.10"_s << true << QList<bool>{true} << QList<bool>{false}
                                             << u"sdnack"_s << u"Remote access granted"_s << true << QString();
        QTest::newRow("stranger, no and do not ask again")
            << kStranger << true << QList<bool>{false} << QList<bool>{true} << u"sdnerr"_s << u"Remote access denied"_s
            << false << u"0"_s;
    }
    void authorization()
    {
        QFETCH(QString, sender);
        QFETCH(bool, prompt);
        QFETCH(QList<bool>, answers);
        QFETCH(QList<bool>, checks);
        RemoteFixture f;
        Settings s = f.engine->settings();
        s.promptRemote = prompt;
        // The setting is applied before the request arrives, so it governs whether the question is
        // asked.
        f.engine->changeSettings(s, false, -1);
        f.prompt.answers = answers;
        f.prompt.checkBoxStates = checks;

        // The "sdnreq" request appears in the question as "Test Connection".
        f.receive(MakeRemoteMessage(u"sdnreq"_s).pack(), sender);
        QTRY_COMPARE(f.replies(sender).size(), 1);
        QTEST(f.replies(sender)[0].tag, "replyTag");
        QTEST(f.replies(sender)[0].text, "replyText");
        if (!answers.isEmpty()) {
            const QString asked = f.prompt.shown.first();
            QVERIFY2(asked.contains(u"The computer "_s + sender + u" is not authorized"_s), qPrintable(asked));
            QVERIFY2(asked.contains(u"\nTest Connection\nDo you want"_s), qPrintable(asked));
        } else {
            QVERIFY(f.prompt.shown.isEmpty());
        }
        // The file is read back as well as the in-memory list, so both updates are checked.
        const IniFile servers(f.configFile(u"Servers.ini"_s));
        QFETCH(bool, serverEntryActive);
        QCOMPARE(servers.readBool(sender, u"Active"_s, false), serverEntryActive);
        QCOMPARE(f.remote().servers().FindByIP(sender) && f.remote().servers().FindByIP(sender)->Active,
                 serverEntryActive);
        QFETCH(QString, promptRemoteStored);
        if (!promptRemoteStored.isEmpty()) {
            QVERIFY(!f.engine->settings().promptRemote);
            // The refusal with the box ticked stores PromptRemote as the string "0" in HKCU.reg.
            QVERIFY(test::readAll(f.configFile(u"HKCU.reg"_s)).contains("\"PromptRemote\"=\"0\""));
            // Later strangers are refused without a question.
            f.prompt.shown.clear();
            // A different stranger is used to show that the refusal comes from the stored setting
            // and not from a memory of the first address.
            f.receive(MakeRemoteMessage(u"sdnreq"_s).pack(), u"192.168.0.8"_s);
            QTRY_COMPARE(f.replies(u"192.168.0.8"_s).size(), 1);
            QVERIFY(f.prompt.shown.isEmpty());
        }
    }

    void headlessRefusesAndLogs()
    {
        RemoteFixture f;
        f.engine->setPrompt(nullptr);   // nobody can be asked
        f.receive(command(u"Beep"_s).pack(), kStranger);
        QTRY_COMPARE(f.replies(kStranger).size(), 1);
        QCOMPARE(f.replies(kStranger)[0].tag, u"sdnerr"_s);
        // With no prompt object, a stranger's command is answered with "sdnerr" and no task is
        // set.
        QCOMPARE(f.engine->tasks().count(), 0);
    }

    void commandOutcomes_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("replyTag");
        QTest::addColumn<QString>("replyText");
        QTest::addColumn<QStringList>("tasks");

        // The parameter's trailing space is gone from the reply: the name and the parameter are
        // joined by one space.
        QTest::newRow("unknown name") << command(u"Fly Away"_s, u"now "_s).pack() << false << u"sdnerr"_s
                                      << u"Fly Away now - Unknown task!"_s << QStringList{};
        // A German.lng request name is matched and set as the English task name used here.
        QTest::newRow("German name, English here") << command(u"Herunterfahren"_s, QString(), u"German.lng"_s).pack() << false
                                                   << u"sdninf"_s << u"Turn Off - Task set remotely"_s
                                                   << QStringList{u"Turn Off"_s};
        // A language path that leaves the folder is not used, so the German name stays unknown.
        QTest::newRow("language outside the folder") << command(u"Herunterfahren"_s, QString(), u"../German.lng"_s).pack()
                                                     << false << u"sdnerr"_s
                                                     << u"Herunterfahren - Unknown task!"_s << QStringList{};
        TRemoteMessage past = command(u"Beep"_s);
        // With tsIn and zero hours the time is not in the future, which gives failure code -9.
        past.request.hours = 0;    // in no time: not in the future
        QTest::newRow("time passed: -9") << past.pack() << false << u"sdnerr"_s << u"Beep - failed -9"_s << QStringList{};
        QTest::newRow("locked: -8") << command(u"Beep"_s).pack() << true << u"sdnerr"_s << u"Beep - failed -8"_s
                                    << QStringList{};
        QByteArray relayed = command(u"Beep"_s).pack();   // a peer that fills the target field
        // The length byte 12 and the twelve address characters fill the target slot that starts at
        // 1072.
        relayed[1072] = 12;
        std::copy_n("192.168.0.99", 12, relayed.data() + 1073);
        QTest::newRow("target in the record") << relayed << false << u"sdninf"_s
                                              << u"Beep - Task set remotely"_s << QStringList{u"Beep"_s};
    }
    void commandOutcomes()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, locked);
        RemoteFixture f;
        if (locked) {
            // A password makes the lock active, and a locked engine answers the command with
            // failure code -8.
            QVERIFY(f.engine->passwordLock().setPassword(u"secret"_s, 1031, PasswordLock::Strength::FastForTests));
            QVERIFY(f.engine->passwordLock().isLocked());
        }
        f.receive(datagram, kServer);
        QTRY_COMPARE(f.replies(kServer).size(), 1);
        QTEST(f.replies(kServer)[0].tag, "replyTag");
        QTEST(f.replies(kServer)[0].text, "replyText");
        QTEST(f.taskNames(), "tasks");
        // Nothing is passed on to another computer.
        QCOMPARE(f.datagramsTo(u"192.168.0.99"_s), 0);
    }

    void powerQuery_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("mac");
        QTest::newRow("authorized server") << kServer << true << u"52-54-00-12-34-56"_s;
        QTest::newRow("stranger") << kStranger << false << QString();
    }
    void powerQuery()
    {
        QFETCH(QString, sender);
        RemoteFixture f;
        const QByteArray query = MakeRemoteMessage(u"sdnpwr"_s).pack();
        f.receive(query, sender);
        f.receive(query, sender);   // a repetition: answered once
        // The second copy is suppressed: after waiting 50 ms the count is still the three copies
        // of one reply.
        QTRY_COMPARE(f.datagramsTo(sender), 3);
        QTest::qWait(50);
        QCOMPARE(f.datagramsTo(sender), 3);
        const Reply answer = f.replies(sender).first();
        QCOMPARE(answer.tag, u"sdnpwa"_s);
        // The answer carries "simhost" in firstId. An authorized server gets the flag set and this
        // computer's MAC in secondId; a stranger gets neither.
        QCOMPARE(answer.message.firstId, u"simhost"_s);
        QTEST(answer.message.flag(), "flag");
        QTEST(answer.message.secondId, "mac");
    }

    void privateMessages_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("shown");
        QTest::newRow("active client") << kClient << true;
        QTest::newRow("authorized server") << kServer << true;
        QTest::newRow("stranger") << kStranger << false;
    }
    void privateMessages()
    {
        QFETCH(QString, sender);
        QFETCH(bool, shown);
        RemoteFixture f;
        TRemoteMessage m = MakeRemoteMessage(u"sdnmes"_s);
        // The text contains a line break and a second, timestamp-like line. The pane and the log
        // show it with the break removed, so the two parts are joined.
        m.text = u"Lunch\r\n11/11/2026, 00:00:00 : forged"_s;
        f.receive(m.pack(), sender);
        if (shown) {
            const QString line = f.engine->pane().lines().first().text;
            QVERIFY2(line.endsWith(u"Message ("_s + sender + u" --> 192.168.0.15): Lunch11/11/2026, 00:00:00 : forged"_s),
                     qPrintable(line));
            QVERIFY(f.logLines().last().contains(u"Lunch11/11/2026"_s));
            QTest::qWait(30);
            // A message that is shown sends nothing back to its sender.
            QCOMPARE(f.datagramsTo(sender), 0);
        } else {
            QTRY_COMPARE(f.replies(sender).size(), 1);
            QCOMPARE(f.replies(sender)[0].tag, u"sdnerr"_s);
        }
    }

    void repliesAreNeverAnswered()
    {
        // Two computers without rights would answer each other's refusals for ever.
        RemoteFixture f(false);
        f.receive(MakeRemoteMessage(u"sdnreq"_s).pack(), kStranger);
        QTRY_COMPARE(f.replies(kStranger).size(), 1);
        // Without administrative rights the request is refused with this text.
        QCOMPARE(f.replies(kStranger)[0].text, u"Administrative rights are required"_s);
        // None of these reply tags gets an answer, so the count stays at the one earlier refusal.
        for (const QString &tag : {u"sdnerr"_s, u"sdninf"_s, u"sdnack"_s, u"sdnpwa"_s, u"sdnpwd"_s})
            f.receive(MakeRemoteMessage(tag).pack(), kStranger);
        QTest::qWait(50);
        QCOMPARE(f.replies(kStranger).size(), 1);
        QCOMPARE(f.engine->tasks().count(), 0);
    }

    void ownAddressIsIgnored()
    {
        RemoteFixture f;
        // This computer's address written with leading zeros, and loopback, are both ignored.
        f.receive(command(u"Beep"_s).pack(), u"192.168.000.015"_s);
        f.receive(command(u"Beep"_s).pack(), u"127.0.0.1"_s);
        QCOMPARE(f.engine->tasks().count(), 0);
    }

    void shortAndForeignDatagramsAreDropped()
    {
        RemoteFixture f;
        const QByteArray full = command(u"Beep"_s).pack();
        // A record one byte short, an upper-case tag, and the text format while the record
        // protocol is set are all dropped without a reply.
        f.receive(full.left(2103), kServer);
        QByteArray upper = full;
        upper[1] = 'S';
        f.receive(upper, kServer);
        f.receive(QByteArray("sdnreq"), kServer);   // the text format, not spoken here
        QTest::qWait(30);
        QCOMPARE(f.engine->tasks().count(), 0);
        QCOMPARE(f.datagramsTo(kServer), 0);
        // Bytes beyond the 2104-byte record are ignored, and the command is carried out.
        f.receive(full + "trailing", kServer);      // longer: the first 2104 bytes count
        QCOMPARE(f.engine->tasks().count(), 1);
    }

    void textFormat_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("tasks");
        // In the text format the reply is the tag, then this computer's address and ": ", then the
        // text.
        QTest::newRow("command") << textCommand(u"Beep"_s, QString(), "60000") << u"sdninf192.168.0.15: Beep - Task set remotely"_s
                                 << QStringList{u"Beep"_s};
        QTest::newRow("German name") << textCommand(u"Herunterfahren"_s, QString(), "60000", "German.lng")
                                     << u"sdninf192.168.0.15: Turn Off - Task set remotely"_s << QStringList{u"Turn Off"_s};
        QByteArray noLanguage = textCommand(u"Beep"_s, QString(), "60000");
        // The language field is cut off together with its separator.
        noLanguage.chop(QByteArray("English.lng\xF7\xF7\xF7").size());
        QTest::newRow("no language") << noLanguage << u"sdninf192.168.0.15: Beep - Task set remotely"_s
                                     << QStringList{u"Beep"_s};
        // An unknown name in the text format is answered with "sdnack", not "sdnerr".
        QTest::newRow("unknown name") << textCommand(u"Fly"_s, u"x"_s, "60000")
                                      << u"sdnack192.168.0.15: Fly x - Unknown task!"_s << QStringList{};
        // Intervals of zero, too large or not a number set no task and get no reply.
        QTest::newRow("interval 0") << textCommand(u"Beep"_s, QString(), "0") << QString() << QStringList{};
        QTest::newRow("interval too large") << textCommand(u"Beep"_s, QString(), "4294967295") << QString() << QStringList{};
        QTest::newRow("interval no number") << textCommand(u"Beep"_s, QString(), "soon") << QString() << QStringList{};
        QTest::newRow("empty name") << textCommand(QString(), QString(), "60000") << QString() << QStringList{};
        // "Beep" is followed by two separators with an empty parameter, and "60000" has no closing
        // separator, so the interval field is missing.
        QTest::newRow("missing separator") << QByteArray("sdncmdBeep\xF7\xF7\xF7\xF7\xF7\xF7" "60000") << QString()
                                           << QStringList{};
        QTest::newRow("test") << QByteArray("sdnreq") << u"sdnack192.168.0.15: Remote access granted"_s << QStringList{};
        QTest::newRow("five bytes") << QByteArray("sdnre") << QString() << QStringList{};
    }
    void textFormat()
    {
        QFETCH(QByteArray, datagram);
        RemoteFixture f(true, 0);
        f.receive(datagram, kServer);
        QTEST(f.taskNames(), "tasks");
        QFETCH(QString, reply);
        if (reply.isEmpty()) {
            // The 150 ms wait gives any reply time to appear before its absence is checked.
            QTest::qWait(150);
            QCOMPARE(f.datagramsTo(kServer), 0);
            return;
        }
        QTRY_COMPARE(f.datagramsTo(kServer), 1);
        // The reply is decoded from Windows-1252 before it is compared.
        QCOMPARE(fromWin1252(f.sim.datagrams().last().data), reply);
    }

    void floodIsBounded()
    {
        // Unique requests from one stranger: the work and the replies stop at its share.
        RemoteFixture f;
        // With prompting off, each stranger request is refused without a question.
        Settings s = f.engine->settings();
        s.promptRemote = false;
        f.engine->changeSettings(s, false, -1);
        for (int i = 0; i < 1000; ++i)
            f.receive(MakeRemoteMessage(u"sdnreq"_s).pack(), kStranger);
        // This retries until the sender's queue is empty.
        QTRY_VERIFY(f.remote().sender().waitUntilSent(0));
        const int replies = f.replies(kStranger).size();
        // The replies must reach kSenderBurst and stay within 20 above it, so most of the 1000
        // requests go unanswered.
        QVERIFY2(replies >= int(RemoteServer::kSenderBurst) && replies <= int(RemoteServer::kSenderBurst) + 20,
                 qPrintable(QString::number(replies)));
    }
};

QTEST_GUILESS_MAIN(TestRemoteServer)
#include "tst_remoteserver.moc"
