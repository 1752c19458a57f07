// The real program's window (simulated platform) on an X server of the test's own,
// driven with the pointer as a person would: a press on the "Now" title that slips onto
// its first item and is let go at once runs nothing; a click of its own on the item does.

#include "platform/PeerProcess.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString nocturo()
{
    return qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s;
}

} // namespace

class TestWindowMenu : public QObject {
    Q_OBJECT

    QProcess m_xvfb;
    QString m_display;
    QString m_xdotool;
    QString m_missing;

    // Runs xdotool on our display; its output, or nullopt when it failed.
    std::optional<QByteArray> xdo(const QStringList &arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, m_display);
        p.setProcessEnvironment(env);
        p.start(m_xdotool, arguments);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        const QByteArray out = p.readAllStandardOutput();
        return p.exitCode() == 0 ? std::optional(out) : std::nullopt;
    }

    QRect geometry(const QByteArray &window)
    {
        const auto out = xdo({u"getwindowgeometry"_s, u"--shell"_s, QString::fromLatin1(window)});
        QHash<QByteArray, int> v;
        for (const QByteArray &line : out.value_or(QByteArray()).split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                v.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        return QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
    }

    // The visible windows other than `main`: the menu that is open, if any.
    QList<QRect> popups(const QByteArray &main)
    {
        QList<QRect> found;
        const auto out = xdo({u"search"_s, u"--onlyvisible"_s, u"--classname"_s, u"."_s});
        for (const QByteArray &id : out.value_or(QByteArray()).split('\n'))
            if (!id.trimmed().isEmpty() && id.trimmed() != main)
                found << geometry(id.trimmed());
        return found;
    }

    // Clicks along the menu bar and notes where each menu opens, left to right.
    QList<QPair<int, QRect>> menusOfTheBar(const QByteArray &main, const QRect &window)
    {
        QList<QPair<int, QRect>> menus;   // the x that opens it, and where it opens
        for (int x = window.x() + 4; x < window.x() + window.width() && menus.size() < 5; x += 6) {
            xdo({u"mousemove"_s, QString::number(x), QString::number(window.y() + 8), u"click"_s, u"1"_s});
            QList<QRect> open;
            if (!QTest::qWaitFor([&] { return !(open = popups(main)).isEmpty(); }, 1500))
                continue;   // between two titles
            if (open.size() == 1 && (menus.isEmpty() || menus.last().second.x() != open[0].x()))
                menus.append({x, open[0]});
            xdo({u"key"_s, u"Escape"_s});
            if (!QTest::qWaitFor([&] { return popups(main).isEmpty(); }, 1500))
                return {};
        }
        return menus;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(nocturo()), "build the nocturo target first");
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        m_xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
        if (xvfb.isEmpty() || m_xdotool.isEmpty()) {
            m_missing = xvfb.isEmpty() ? u"Xvfb is not installed"_s : u"xdotool is not installed"_s;
            return;
        }
        // -displayfd: the server takes a free display number and writes it to us.
        nct::test::endWithTest(m_xvfb);
        m_xvfb.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s});
        QVERIFY(m_xvfb.waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&] { return m_xvfb.canReadLine(); }, 15000));
        m_display = u":"_s + QString::fromLatin1(m_xvfb.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
        }
    }

    void init()
    {
        if (!m_missing.isEmpty())
            NCT_PEER_MISSING(m_missing);
    }

    void pressOnATitleChoosesNoItem()
    {
        nct::test::TempFolder config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, m_display);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
        // No bus of this machine is reached from here.
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/nocturo-test-bus"_s);
        env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path=/nonexistent/nocturo-test-bus"_s);
        QProcess program;
        program.setProcessEnvironment(env);
        nct::test::endWithTest(program);
        program.start(nocturo(), {u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)), 20000);

        QByteArray main;
        QVERIFY(QTest::qWaitFor([&] {
            main = xdo({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Nocturo"_s}).value_or(QByteArray()).trimmed();
            return !main.isEmpty() && !main.contains('\n');
        }, 10000));
        const QRect window = geometry(main);
        QVERIFY(window.width() > 0);

        // File, Task, Options, Now, Help: "Now" is the fourth.
        const auto menus = menusOfTheBar(main, window);
        QCOMPARE(menus.size(), 5);
        const int title = menus[3].first;
        const QRect now = menus[3].second;
        const QString titleX = QString::number(title), titleY = QString::number(window.y() + 8);
        const QString itemX = QString::number(now.x() + 20), itemY = QString::number(now.y() + 12);
        const QString log = config.file(u"nct.log"_s);
        const auto ranTurnOffNow = [&] { return nct::test::readAll(log).contains(" - Turn Off Now\r\n"); };

        // Pressed on the title, slipped onto "Turn Off Now" within 100 ms, let go.
        QVERIFY(xdo({u"mousemove"_s, titleX, titleY, u"mousedown"_s, u"1"_s, u"sleep"_s, u"0.04"_s, u"mousemove"_s,
                     itemX, itemY, u"sleep"_s, u"0.03"_s, u"mouseup"_s, u"1"_s}));
        QTest::qWait(800);
        QVERIFY(!ranTurnOffNow());
        QVERIFY(!nct::test::readAll(log).contains("Simulated: powerOff"));

        // The menu stays open; a click of its own on the item runs it.
        QTest::qWait(400);
        QVERIFY(xdo({u"mousemove"_s, itemX, itemY, u"click"_s, u"1"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(ranTurnOffNow(), 5000);
        QVERIFY(nct::test::readAll(log).contains(" - Simulated: powerOff(true)\r\n"));

        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestWindowMenu)
#include "tst_window_menu.moc"
