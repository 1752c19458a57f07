// The connection to the infrared server, with a line server of the test standing in for
// it on 127.0.0.1:8765 (one test at a time holds the port: CTest's "winlirc-port" lock):
// whatever the server sends gives exactly the presses its lines hold; refused and lost
// connections are not tried again; the setting opens and closes it; a flood of presses
// while a press's box is open opens no second box.

#include "EngineFixture.h"
#include "platform/UserPrompt.h"
#include "triggers/InfraredClient.h"
#include "triggers/InfraredRemote.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/resource.h>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// The line server: takes connections on the infrared server's port and counts them.
struct LineServer {
    QTcpServer server;
    QList<QTcpSocket *> connections;

    bool listen()
    {
        if (!server.listen(QHostAddress::LocalHost, InfraredClient::kPort))
            return false;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *s = server.nextPendingConnection())
                connections << s;
        });
        return true;
    }
    QTcpSocket *last() const { return connections.isEmpty() ? nullptr : connections.last(); }
    // Sends and waits until the bytes left, so that two sends arrive apart.
    void send(const QByteArray &bytes)
    {
        QTcpSocket *s = last();
        s->write(bytes);
        while (s->bytesToWrite() > 0 && s->waitForBytesWritten(2000)) {
        }
        QTest::qWait(30);
    }
};

// Process time used so far, user and system, in ms.
qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// A person port whose error box is modal: while it is open the test's `duringBox` runs
// in it, as events would in the box's own event loop.
class ModalPrompt final : public platform::UserPrompt {
public:
    int boxes = 0;
    std::function<void()> duringBox;

    void beep() override {}
    void errorBox(const QString &) override
    {
        ++boxes;
        if (duringBox)
            std::exchange(duringBox, {})();
    }
    void informationBox(const QString &, const QString &) override {}
    bool confirm(const QString &, const QString &) override { return false; }
    platform::CheckedAnswer confirmWithCheckBox(const QString &, const QString &, const QString &) override { return {}; }
    bool askPassword(const QString &, QString *) override { return false; }
    void balloon(const QString &, const QString &, platform::PromptIcon) override {}
};

WinLircPress pressOf(const QString &code, const QString &button, const QString &remote)
{
    return WinLircPress{code, u"00"_s, button, remote};
}

int countLog(const test::EngineFixture &f, const QString &part)
{
    return int(f.logLines().filter(part).size());
}

} // namespace

class TestInfraredClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void streamGivesExactlyThePresses()
    {
        LineServer server;
        QVERIFY2(server.listen(), qPrintable(server.server.errorString()));
        test::EngineFixture f;
        f.setSetting(u"WinLirc"_s, u"1"_s);
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QList<WinLircPress> learned;
        f.app->infrared().setLearner([&](const WinLircPress &p) { learned << p; });
        QTRY_COMPARE_WITH_TIMEOUT(server.connections.size(), 1, 5000);

        QByteArray binary;
        for (int b = 0; b < 256; ++b)
            binary += b == '\n' ? ' ' : char(b);
        server.send(binary + '\n' + QByteArray("\x00\xff 00 \xfe x\n", 11));
        // 10 KiB of hexadecimal digits without a line feed: its tail must not become a code.
        server.send(QByteArray(10 * 1024, 'f'));
        server.send(" 00 KEY_9 tail\n");
        server.send("0000000000f40bf0 00 KEY_1 myremote\n0000000000f40bf1 00 KEY_2 myremote\n");
        server.send("00000000000000aa 00 KEY_");
        server.send("3 other remote\n");
        server.send("zz12 00 KEY_4 myremote\n");
        server.send("BEGIN\nSIGHUP\nEND\n");
        server.send("0000000000f40bf0 01 KEY_1 myremote\n");
        server.last()->close();

        const QList<WinLircPress> expected{pressOf(u"0000000000f40bf0"_s, u"KEY_1"_s, u"myremote"_s),
                                           pressOf(u"0000000000f40bf1"_s, u"KEY_2"_s, u"myremote"_s),
                                           pressOf(u"00000000000000aa"_s, u"KEY_3"_s, u"other remote"_s)};
        QTRY_COMPARE_WITH_TIMEOUT(learned, expected, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.app->infraredClient().isOpen(), 5000);
        QCOMPARE(countLog(f, u"Infrared remote: a line of more than 4096 bytes"_s), 1);
        QCOMPARE(countLog(f, u"Infrared remote: the server closed the connection"_s), 1);

        // Closed for good: no new connection, and the program idles.
        const qint64 before = cpuMs();
        QTest::qWait(1000);
        QVERIFY2(cpuMs() - before < 500, qPrintable(QString::number(cpuMs() - before)));
        QCOMPARE(server.connections.size(), 1);
        QCOMPARE(learned, expected);
    }

    void refusedIsSilentAndNotTriedAgain()
    {
        test::EngineFixture f;
        f.setSetting(u"WinLirc"_s, u"1"_s);
        QCOMPARE(f.start(), Engine::StartResult::Running);
        QTRY_VERIFY_WITH_TIMEOUT(!f.app->infraredClient().isOpen(), 5000);
        LineServer server;
        QVERIFY2(server.listen(), qPrintable(server.server.errorString()));
        QTest::qWait(1000);
        QCOMPARE(server.connections.size(), 0);
        QCOMPARE(countLog(f, u"Infrared"_s), 0);
    }

    void followsTheSetting()
    {
        LineServer server;
        QVERIFY2(server.listen(), qPrintable(server.server.errorString()));
        test::EngineFixture f;
        QVERIFY(test::writeAll(f.configFile(u"Remote.ini"_s), "[1a]\r\nTask=Beep\r\n"));
        QCOMPARE(f.start(), Engine::StartResult::Running);
        Engine &e = *f.engine;
        QTest::qWait(300);
        QCOMPARE(server.connections.size(), 0);   // off at start: not connected

        Settings on = e.settings();
        on.winLirc = true;
        Settings off = on;
        off.winLirc = false;
        e.changeSettings(on, false, -1);
        QTRY_COMPARE_WITH_TIMEOUT(server.connections.size(), 1, 5000);
        server.send("1a 00 KEY_1 r\n");
        QTRY_COMPARE_WITH_TIMEOUT(countLog(f, u" - Set Task: Beep"_s), 1, 5000);
        e.changeSettings(on, false, -1);   // applied again while connected: the connection stays
        QTest::qWait(200);
        QCOMPARE(server.connections.size(), 1);
        QCOMPARE(server.connections[0]->state(), QAbstractSocket::ConnectedState);

        e.changeSettings(off, false, -1);
        QTRY_COMPARE_WITH_TIMEOUT(server.connections[0]->state(), QAbstractSocket::UnconnectedState, 5000);
        e.changeSettings(on, false, -1);
        QTRY_COMPARE_WITH_TIMEOUT(server.connections.size(), 2, 5000);
        e.stop();
        QTRY_COMPARE_WITH_TIMEOUT(server.connections[1]->state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(countLog(f, u" - Set Task: Beep"_s), 1);
    }

    // Locked down: the first press opens its box; the presses that arrive while it is open
    // are dropped, one log line each, and open no second box.
    void floodWhileTheBoxIsOpen()
    {
        LineServer server;
        QVERIFY2(server.listen(), qPrintable(server.server.errorString()));
        test::EngineFixture f;
        f.sim.fakes().administrator = false;
        f.setSetting(u"WinLirc"_s, u"1"_s);
        QCOMPARE(f.start(), Engine::StartResult::Running);
        ModalPrompt prompt;
        f.engine->setPrompt(&prompt);
        TriggerGate &gate = f.engine->triggerGate();
        QTRY_COMPARE_WITH_TIMEOUT(server.connections.size(), 1, 5000);

        bool allDropped = false;
        prompt.duringBox = [&] {
            QByteArray flood;
            for (int i = 0; i < 10; ++i)
                flood += "1a 00 KEY_1 r\n";
            server.send(flood);       // ten in one arrival
            for (int i = 0; i < 10; ++i)
                server.send("1a 00 KEY_1 r\n");   // and ten one by one
            const QDeadlineTimer deadline(10000);
            while (gate.dropped() < 21 && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            allDropped = gate.dropped() == 21;
        };
        server.send("1a 00 KEY_1 r\n1a 00 KEY_1 r\n");   // the second one too comes while the box is open
        QTRY_VERIFY_WITH_TIMEOUT(!prompt.duringBox, 5000);
        QVERIFY(allDropped);
        QTest::qWait(200);
        QCOMPARE(prompt.boxes, 1);
        QCOMPARE(gate.dropped(), 21);
        QCOMPARE(countLog(f, u"Infrared remote: a press was dropped"_s), 21);

        server.send("1a 00 KEY_1 r\n");   // the box closed: the next press shows it again
        QTRY_COMPARE_WITH_TIMEOUT(prompt.boxes, 2, 5000);
        QVERIFY(f.engine->tasks().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInfraredClient)
#include "tst_infraredclient.moc"
