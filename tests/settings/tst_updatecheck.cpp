// The update check against a web server of the test's own on 127.0.0.1, with the engine on
// the simulated platform and the monitor's ticks driven by the test: what the version
// file's first line means, which addresses are fetched at all, what the person is asked
// (automatic at tick 45, manual at once), and that a failed or oversized fetch never
// leaves a part of a file behind.

#include "EngineFixture.h"
#include "core/Scheduler.h"
#include "core/Services.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "settings/UpdateCheck.h"

#include <QDir>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// How the test's server answers "/nct.ver".
enum class Answer {
    Body,            // 200 with the body and its length
    BodyUnannounced, // 200 with the body and no length: the end of the connection ends it
    NotFound,        // 404
    Silent,          // accepts the connection and never answers
    Closed,          // nobody listens on the port
};

// Answers every GET for "/nct.ver" as told; anything else with 404.
class VersionServer final : public QObject {
public:
    Answer answer = Answer::Body;
    QByteArray body;
    QStringList paths;   // the paths asked for, in order

    VersionServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        m_port = m_server.serverPort();
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }
    void close() { m_server.close(); }
    QString url() const { return u"http://127.0.0.1:"_s + QString::number(m_port); }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n") || m_answered.contains(socket))
            return;
        m_answered << socket;
        const QByteArray path = request.split(' ').value(1);
        paths << QString::fromLatin1(path);
        if (answer == Answer::Silent)
            return;
        if (path != "/nct.ver" || answer == Answer::NotFound) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found");
        } else if (answer == Answer::BodyUnannounced) {
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
        } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_requests;
    QSet<QTcpSocket *> m_answered;
};

struct CheckFixture {
    test::EngineFixture f;
    VersionServer server;

    // Starts the program with "UpdateURL" set (the server's address unless told otherwise).
    void start(const std::optional<QString> &updateUrl = std::nullopt)
    {
        QVERIFY(test::writeAll(f.configFile(u"Settings.ini"_s),
                               "[General]\r\nUpdateURL=" + updateUrl.value_or(server.url()).toUtf8() + "\r\n"));
        if (server.answer == Answer::Closed)
            server.close();
        QCOMPARE(f.start(), Engine::StartResult::Running);
        check().setSilenceTimeoutMs(300);
        stopTicks();
    }
    UpdateCheck &check() { return *f.engine->services().updateCheck; }
    Scheduler &scheduler() { return f.engine->scheduler(); }
    // The monitor ticks only when the test says so.
    void stopTicks() { scheduler().monitorTimer().stop(); }
    void tickTo(int tick)
    {
        while (scheduler().tickCount() < tick)
            scheduler().monitorTick();
        stopTicks();
    }
    QString versionFile() const { return f.configFile(u"nct.ver"_s); }
    QStringList calls(const QString &name) const
    {
        QStringList found;
        for (const auto &call : f.sim.calls())
            if (call.name == name)
                found << call.text();
        return found;
    }
    QStringList updateLogLines() const { return f.logLines().filter(u" - Update check "_s); }
    // Everything in the configuration folder that is not the program's own: a temporary
    // file of the fetch left behind shows here.
    QStringList strayFiles() const
    {
        QStringList names = QDir(f.config).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &own : {u"nct.log"_s, u"nct.ver"_s, u"Settings.ini"_s, u"HKCU.reg"_s, u"Nocturo.cfg"_s,
                                   u"nocturo.lock"_s})
            names.removeAll(own);
        return names;
    }
};

const QString kQuestion = u"Nocturo: A newer version of Nocturo is available.\n\rDo you want to open the download page?"_s;
const QString kNoNewer = u"info: Nocturo: Nocturo: No newer version is available."_s;

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first line of the version file as a number, "." the decimal point whatever the
    // locale; anything but digits and dots makes it 0.
    void versionNumber_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("error");   // a text of digits and dots that does not convert
        QTest::addColumn<bool>("newer");
        QTest::newRow("5.30") << "5.30"_ba << 5.3 << false << true;
        QTest::newRow("CR LF cut") << "5.30\r\n"_ba << 5.3 << false << true;
        QTest::newRow("LF cut") << "5.30\nrest"_ba << 5.3 << false << true;
        QTest::newRow("lone CR cut") << "5.31\r6.00\n"_ba << 5.31 << false << true;
        QTest::newRow("only the first line") << "5.10\r\n9.99\r\n"_ba << 5.1 << false << false;
        QTest::newRow("5.20 is ours") << "5.20"_ba << 5.2 << false << false;
        QTest::newRow("5.2 is ours") << "5.2"_ba << 5.2 << false << false;
        QTest::newRow("leading zeros") << "0005.300"_ba << 5.3 << false << true;
        QTest::newRow("whole number") << "6"_ba << 6.0 << false << true;
        QTest::newRow("5.3beta") << "5.3beta"_ba << 0.0 << false << false;
        QTest::newRow("comma") << "5,30"_ba << 0.0 << false << false;
        QTest::newRow("blank after") << "5.30 "_ba << 0.0 << false << false;
        QTest::newRow("minus") << "-6"_ba << 0.0 << false << false;
        QTest::newRow("exponent") << "1e9"_ba << 0.0 << false << false;
        QTest::newRow("empty") << ""_ba << 0.0 << false << false;
        QTest::newRow("empty first line") << "\r\n5.30"_ba << 0.0 << false << false;
        QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" "5.30"_ba << 0.0 << false << false;
        QTest::newRow("two dots") << "5.3.1"_ba << 0.0 << true << false;
        QTest::newRow("dot alone") << "."_ba << 0.0 << true << false;
        QTest::newRow("too many digits") << QByteArray(400, '9') << 0.0 << true << false;
    }
    void versionNumber()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, number);
        QFETCH(bool, error);
        QFETCH(bool, newer);
        // A locale whose decimal separator is "," must not change the reading.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QString why;
        const double read = UpdateCheck::versionNumber(file, &why);
        QLocale::setDefault(before);
        QCOMPARE(read, number);
        QCOMPARE(!why.isEmpty(), error);
        QCOMPARE(UpdateCheck::isNewer(read), newer);
    }

    // Only http and https addresses with a host are fetched; the two files lie under it.
    void endpoint_data()
    {
        QTest::addColumn<QString>("updateUrl");
        QTest::addColumn<QString>("versionFile");   // empty: refused
        QTest::addColumn<QString>("upgradePage");
        QTest::newRow("http") << u"http://127.0.0.1:8080"_s << u"http://127.0.0.1:8080/nct.ver"_s
                              << u"http://127.0.0.1:8080/nctupgr.htm"_s;
        QTest::newRow("root slash") << u"http://127.0.0.1:8080/"_s << u"http://127.0.0.1:8080/nct.ver"_s
                                    << u"http://127.0.0.1:8080/nctupgr.htm"_s;
        QTest::newRow("folder, two slashes") << u"http://example.org/nocturo//"_s
                                             << u"http://example.org/nocturo/nct.ver"_s
                                             << u"http://example.org/nocturo/nctupgr.htm"_s;
        QTest::newRow("https folder, slash") << u"https://updates.example.org/nocturo/"_s
                                             << u"https://updates.example.org/nocturo/nct.ver"_s
                                             << u"https://updates.example.org/nocturo/nctupgr.htm"_s;
        QTest::newRow("upper-case scheme, blanks") << u"  HTTPS://Example.org  "_s << u"https://example.org/nct.ver"_s
                                                   << u"https://example.org/nctupgr.htm"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString() << QString();
        QTest::newRow("ftp") << u"ftp://example.org"_s << QString() << QString();
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << QString() << QString();
        QTest::newRow("no host") << u"http://"_s << QString() << QString();
        QTest::newRow("relative") << u"updates/nocturo"_s << QString() << QString();
        QTest::newRow("option-like") << u"--help"_s << QString() << QString();
    }
    void endpoint()
    {
        QFETCH(QString, updateUrl);
        QFETCH(QString, versionFile);
        QFETCH(QString, upgradePage);
        const QUrl base = UpdateCheck::endpoint(updateUrl);
        QCOMPARE(base.isEmpty(), versionFile.isEmpty());
        if (base.isEmpty())
            return;
        QCOMPARE(UpdateCheck::versionFileUrl(base).toString(), versionFile);
        QCOMPARE(UpdateCheck::upgradePageUrl(base).toString(), upgradePage);
    }

    // "UpdateURL" in "Settings.ini"; without it the packager's default (empty here).
    void updateUrlSetting()
    {
        test::TempFolder folder;
        QCOMPARE(readAdvancedSettings(folder.path()).updateUrl, QStringLiteral(NOCTURO_DEFAULT_UPDATE_URL));
        QVERIFY(test::writeAll(folder.file(u"Settings.ini"_s),
                               "[general]\r\nwakeonlanport=9\r\nupdateurl= https://example.org/nct \r\n"));
        QCOMPARE(readAdvancedSettings(folder.path()).updateUrl, u"https://example.org/nct"_s);
    }

    // Tick 5 fetches, tick 45 reads what is there: only a newer number asks. A failed or
    // oversized fetch writes nothing and leaves an old file as it was.
    void automaticCheck_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("oldFile");       // "nct.ver" before the start; null: none
        QTest::addColumn<QByteArray>("fileAfter");     // null: none
        QTest::addColumn<bool>("asked");
        const QByteArray mib(1024 * 1024, '9');
        const QByteArray none;
        const auto body = int(Answer::Body);
        QTest::newRow("5.30") << body << "5.30"_ba << none << "5.30"_ba << true;
        QTest::newRow("5.30 CRLF") << body << "5.30\r\n"_ba << none << "5.30\r\n"_ba << true;
        QTest::newRow("5.20") << body << "5.20"_ba << none << "5.20"_ba << false;
        QTest::newRow("5.2") << body << "5.2"_ba << none << "5.2"_ba << false;
        QTest::newRow("5.3beta") << body << "5.3beta"_ba << none << "5.3beta"_ba << false;
        QTest::newRow("empty") << body << ""_ba << none << ""_ba << false;
        QTest::newRow("new 5.20 over old 5.30") << body << "5.20"_ba << "5.30"_ba << "5.20"_ba << false;
        QTest::newRow("64 KiB exactly") << body << "5.30\r\n"_ba + QByteArray(65536 - 6, 'x') << none
                                        << "5.30\r\n"_ba + QByteArray(65536 - 6, 'x') << true;
        QTest::newRow("1 MiB announced") << body << mib << none << none << false;
        QTest::newRow("1 MiB unannounced") << int(Answer::BodyUnannounced) << "6.00\r\n"_ba + mib << none << none
                                           << false;
        QTest::newRow("1 MiB over old 5.30") << body << mib << "5.30"_ba << "5.30"_ba << true;
        QTest::newRow("404") << int(Answer::NotFound) << "5.30"_ba << none << none << false;
        QTest::newRow("404 over old 5.20") << int(Answer::NotFound) << "5.30"_ba << "5.20"_ba << "5.20"_ba << false;
        QTest::newRow("closed port") << int(Answer::Closed) << "5.30"_ba << none << none << false;
        QTest::newRow("never answers") << int(Answer::Silent) << "5.30"_ba << none << none << false;
    }
    void automaticCheck()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, oldFile);
        QFETCH(QByteArray, fileAfter);
        QFETCH(bool, asked);
        CheckFixture c;
        c.server.answer = Answer(answer);
        c.server.body = body;
        if (!oldFile.isNull())
            QVERIFY(test::writeAll(c.versionFile(), oldFile));
        c.start();

        c.tickTo(4);
        QVERIFY(c.calls(u"fetch"_s).isEmpty());
        c.tickTo(5);
        QCOMPARE(c.calls(u"fetch"_s), QStringList{u"fetch("_s + c.server.url() + u"/nct.ver, "_s + c.versionFile() + u')'});
        QTRY_VERIFY_WITH_TIMEOUT(!c.check().fetching(), 10000);
        c.tickTo(44);
        QVERIFY(c.f.prompt.shown.isEmpty());
        c.tickTo(45);

        QCOMPARE(c.f.prompt.shown, asked ? QStringList{u"confirm: Check for update: "_s + kQuestion} : QStringList{});
        QCOMPARE(QFile::exists(c.versionFile()), !fileAfter.isNull());
        if (!fileAfter.isNull())
            QCOMPARE(test::readAll(c.versionFile()), fileAfter);
        QCOMPARE(c.strayFiles(), QStringList{});
        QVERIFY(c.calls(u"openDocument"_s).isEmpty());   // the script answered No
        QCOMPARE(c.updateLogLines(), QStringList{});     // the automatic check is silent
    }

    // Yes opens the page for an administrator; "Do not ask again" switches the check off
    // for this run, and for later runs where the user may write the settings.
    void automaticAnswer_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("dontAskAgain");
        QTest::newRow("admin yes") << true << true << false;
        QTest::newRow("admin no, don't ask") << true << false << true;
        QTest::newRow("user yes, don't ask") << false << true << true;
    }
    void automaticAnswer()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, yes);
        QFETCH(bool, dontAskAgain);
        CheckFixture c;
        c.server.body = "5.30";
        c.f.sim.fakes().administrator = administrator;
        c.f.prompt.answers = {yes};
        c.f.prompt.checkBoxStates = {dontAskAgain};
        c.start();
        c.tickTo(5);
        QTRY_VERIFY_WITH_TIMEOUT(!c.check().fetching(), 10000);
        c.tickTo(45);

        QCOMPARE(c.f.prompt.shown.size(), 1);
        const QStringList opened{u"openDocument("_s + c.server.url() + u"/nctupgr.htm)"_s};
        QCOMPARE(c.calls(u"openDocument"_s), yes && administrator ? opened : QStringList{});
        QCOMPARE(c.f.engine->settings().checkUpdate, !dontAskAgain);
        const RegStore store(c.f.configFile(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s);
        const bool stored = store.valueExists(kSettingsKey, u"CheckUpdate"_s);
        QCOMPARE(stored, dontAskAgain && administrator);
        if (stored)
            QCOMPARE(store.readString(kSettingsKey, u"CheckUpdate"_s), u"0"_s);
    }

    // "CheckUpdate" off: nothing is fetched or read at the two ticks.
    void automaticCheckOff()
    {
        CheckFixture c;
        c.server.body = "5.30";
        QVERIFY(test::writeAll(c.versionFile(), "9.00"));
        c.f.setSetting(u"CheckUpdate"_s, u"0"_s);
        c.start();
        c.tickTo(46);
        QTest::qWait(100);
        QVERIFY(c.calls(u"fetch"_s).isEmpty());
        QVERIFY(c.f.prompt.shown.isEmpty());
    }

    // "Check for update" returns at once and answers when the fetch ends: the question for a
    // newer number (Yes opens the page only for an administrator), else slot 204; a failed
    // fetch, an empty or a refused address also logs why.
    void manualCheck_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("updateUrl");   // "server": the test's server
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("fetched");        // whether anything was asked of the network
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");      // part of the one log line; empty: none
        const QString server = u"server"_s;
        const QString question = u"confirm: Nocturo: "_s + kQuestion;
        const auto body = int(Answer::Body);
        QTest::newRow("5.30 admin yes") << body << "5.30\r\n"_ba << server << true << true << true << question << QString();
        QTest::newRow("5.30 admin no") << body << "5.30"_ba << server << true << false << true << question << QString();
        QTest::newRow("5.30 user yes") << body << "5.30"_ba << server << false << true << true << question << QString();
        QTest::newRow("5.20") << body << "5.20"_ba << server << true << true << true << kNoNewer << QString();
        QTest::newRow("5.3.1") << body << "5.3.1"_ba << server << true << true << true << kNoNewer
                               << u"'5.3.1' is not a valid number"_s;
        QTest::newRow("1 MiB") << body << QByteArray(1024 * 1024, '9') << server << true << true << true << kNoNewer
                               << u"More than 65536 bytes"_s;
        QTest::newRow("404") << int(Answer::NotFound) << "5.30"_ba << server << true << true << true << kNoNewer
                             << u"Not Found"_s;
        QTest::newRow("closed port") << int(Answer::Closed) << "5.30"_ba << server << true << true << true << kNoNewer
                                     << u"refused"_s;
        QTest::newRow("never answers") << int(Answer::Silent) << "5.30"_ba << server << true << true << true
                                       << kNoNewer << u"No answer for 0.3 s"_s;
        QTest::newRow("no address") << body << "5.30"_ba << QString() << true << true << false << kNoNewer
                                    << u"No update address (UpdateURL in Settings.ini)"_s;
        QTest::newRow("file URL") << body << "5.30"_ba << u"file:///etc/passwd"_s << true << true << false << kNoNewer
                                  << u"Refused update address (http or https only): file:///etc/passwd"_s;
        QTest::newRow("password hidden") << body << "5.30"_ba << u"ftp://user:secret@example.org"_s << true << true
                                         << false << kNoNewer
                                         << u"Refused update address (http or https only): ftp://example.org"_s;
    }
    void manualCheck()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, body);
        QFETCH(QString, updateUrl);
        QFETCH(bool, administrator);
        QFETCH(bool, yes);
        QFETCH(bool, fetched);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        CheckFixture c;
        c.server.answer = Answer(answer);
        c.server.body = body;
        c.f.sim.fakes().administrator = administrator;
        c.f.prompt.answers = {yes};
        c.start(updateUrl == u"server"_s ? std::nullopt : std::optional<QString>(updateUrl));
        QSignalSpy finished(&c.check(), &UpdateCheck::manualCheckFinished);

        c.check().checkNow();
        if (fetched) {
            QVERIFY(c.check().fetching());   // nothing waits for the network
            QVERIFY(c.f.prompt.shown.isEmpty());
            c.check().checkNow();            // a second click while one runs changes nothing
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(c.f.prompt.shown, QStringList{shown});
        QCOMPARE(c.calls(u"fetch"_s).size(), fetched ? 1 : 0);
        QCOMPARE(c.server.paths.size(), fetched && answer != int(Answer::Closed) ? 1 : 0);
        const bool opens = shown.startsWith(u"confirm"_s) && yes && administrator;
        QCOMPARE(c.calls(u"openDocument"_s),
                 opens ? QStringList{u"openDocument("_s + c.server.url() + u"/nctupgr.htm)"_s} : QStringList{});
        const QStringList lines = c.updateLogLines();
        if (logged.isEmpty()) {
            QCOMPARE(lines, QStringList{});
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(logged, Qt::CaseInsensitive) && lines.first().endsWith(u" - handled"_s),
                     qPrintable(lines.first()));
            QVERIFY(!lines.first().contains(u"secret"_s));
        }
        QCOMPARE(c.strayFiles(), QStringList{});
    }

    // A manual check while the automatic fetch runs waits for that fetch: one request.
    void manualCheckJoinsTheRunningFetch()
    {
        CheckFixture c;
        c.server.body = "5.30";
        c.start();
        c.tickTo(5);
        QVERIFY(c.check().fetching());
        QSignalSpy finished(&c.check(), &UpdateCheck::manualCheckFinished);
        c.check().checkNow();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(c.f.prompt.shown, QStringList{u"confirm: Nocturo: "_s + kQuestion});
        QCOMPARE(c.server.paths, QStringList{u"/nct.ver"_s});
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
