// The parts of the real Linux platform that touch nothing but files, loopback and a
// private D-Bus daemon: distribution name, autostart entries, the change notice.

#include "TestSupport.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxSystemInfo.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace nct;
using namespace Qt::StringLiterals;

// Receives the change notice from the bus.
class NoticeWatcher : public QObject {
    Q_OBJECT
public:
    QList<uint> received;
public Q_SLOTS:
    void onNotice(uint code) { received << code; }
};

class TestLinuxPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void osReleaseName_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::newRow("pretty name") << QByteArray("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
                                     << u"Debian GNU/Linux 12 (bookworm)"_s;
        QTest::newRow("name only, single quotes") << QByteArray("NAME='Arch Linux'\nID=arch\n") << u"Arch Linux"_s;
        QTest::newRow("unquoted") << QByteArray("PRETTY_NAME=Gentoo\n") << u"Gentoo"_s;
        QTest::newRow("nothing useful") << QByteArray("ID=x\n") << u"Linux"_s;
        QTest::newRow("missing file") << QByteArray() << u"Linux"_s;
    }
    void osReleaseName()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        test::TempFolder dir;
        const QString path = dir.file(u"os-release"_s);
        if (!content.isNull())
            test::writeAll(path, content);
        QCOMPARE(platform::LinuxSystemInfo::osReleaseName(path), name);
    }

    void autostartEntries()
    {
        test::TempFolder user, system;
        qputenv("XDG_CONFIG_HOME", user.path().toUtf8());
        qputenv("NOCTURO_SYSTEM_AUTOSTART_DIR", system.file(u"autostart"_s).toUtf8());
        platform::LinuxPlatform real;
        auto &settings = real.settings();

        QVERIFY(!settings.runEntry(true, u"Nocturo"_s).has_value());
        const QString command = u"\"/opt/my apps/nocturo\" /Startup"_s;
        QVERIFY(settings.setRunEntry(true, u"Nocturo"_s, command));
        QCOMPARE(settings.runEntry(true, u"Nocturo"_s).value_or(QString()), command);
        QVERIFY(!settings.runEntry(false, u"Nocturo"_s).has_value());
        const QByteArray entry = test::readAll(system.file(u"autostart/nocturo.desktop"_s));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nType=Application\n"));

        QVERIFY(settings.setRunEntry(false, u"Nocturo"_s, u"/usr/bin/nocturo /Startup"_s));
        QVERIFY(QFile::exists(user.file(u"autostart/nocturo.desktop"_s)));
        QVERIFY(settings.removeRunEntry(false, u"Nocturo"_s));
        QVERIFY(!settings.runEntry(false, u"Nocturo"_s).has_value());
        QVERIFY(settings.setTaskManagerPolicy(true));   // no meaning here, never a failure
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("NOCTURO_SYSTEM_AUTOSTART_DIR");
    }

    void datagramToLoopback()
    {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress(u"127.0.0.1"_s), 0));
        platform::LinuxPlatform real;
        QVERIFY(real.network().sendDatagram("hello", u"127.0.0.1"_s, receiver.localPort()));
        QTRY_VERIFY(receiver.hasPendingDatagrams());
        QCOMPARE(receiver.receiveDatagram().data(), QByteArray("hello"));
        QVERIFY(!real.network().sendDatagram("x", u"no-such-host.invalid"_s, 9));
        QVERIFY(!real.lastError().isEmpty());
    }

    void cpuTimes()
    {
        platform::LinuxPlatform real;
        const auto times = real.devices().cpuTimes();
        QVERIFY(times.has_value());
        QVERIFY(times->kernel >= times->idle);
    }

    // The change notice is a signal on the session bus, and nothing without one.
    void changeNotice()
    {
        if (m_busAddress.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QDBusConnection watcherBus = QDBusConnection::connectToBus(m_busAddress, u"watcher"_s);
        QVERIFY(watcherBus.isConnected());
        NoticeWatcher watcher;
        QVERIFY(watcherBus.connect(QString(), u"/org/nocturo/Nocturo"_s, u"org.nocturo.Nocturo"_s,
                                   u"WM_NCTChangeSettings"_s, &watcher, SLOT(onNotice(uint))));
        platform::LinuxPlatform real;
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        real.notices().postChangeNotice(0);   // no session bus: nobody to tell
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
        real.notices().postChangeNotice(3);
        QTRY_COMPARE(watcher.received, QList<uint>{3});
        QDBusConnection::disconnectFromBus(u"watcher"_s);
    }

    // A private session bus for the whole run: Qt reads the bus address once per process.
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            return;
        m_bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address"_s,
                             u"--address=unix:path="_s + m_busDir.file(u"bus"_s)});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    }

    void cleanupTestCase()
    {
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished();
        }
    }

private:
    test::TempFolder m_busDir;
    QProcess m_bus;
    QString m_busAddress;
};

QTEST_GUILESS_MAIN(TestLinuxPlatform)
#include "tst_linuxplatform.moc"
