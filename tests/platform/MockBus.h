#pragma once
// A private D-Bus daemon for one test program, and python-dbusmock services on it. The
// test points DBUS_SYSTEM_BUS_ADDRESS (and, where it needs one, the session bus) at it
// before anything in the process has used those buses, so nothing reaches the real ones.

#include "PeerProcess.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <vector>

namespace nct::test {

class MockBus {
public:
    MockBus() = default;
    MockBus(const MockBus &) = delete;
    MockBus &operator=(const MockBus &) = delete;
    ~MockBus()
    {
        QDBusConnection::disconnectFromBus(kControl);
        for (auto &mock : m_mocks)
            stop(*mock);
        stop(m_daemon);
    }

    // Starts the daemon; empty `why` when it runs, else the reason to skip.
    QString start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return QStringLiteral("dbus-daemon is not installed");
        endWithTest(m_daemon);
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                                QStringLiteral("--address=unix:path=") + m_dir.file(QStringLiteral("bus"))});
        if (!m_daemon.waitForStarted(5000))
            return QStringLiteral("dbus-daemon did not start");
        if (!QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 10000))
            return QStringLiteral("dbus-daemon gave no address");
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return {};
    }

    QString address() const { return m_address; }

    // The test's own connection, for driving the mocks.
    QDBusConnection control() { return QDBusConnection::connectToBus(m_address, kControl); }

    static bool dbusmockInstalled()
    {
        return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) == 0;
    }

    // Starts `python3 -m dbusmock arguments…` and waits until it owns `name`.
    bool startMock(const QStringList &arguments, const QString &name)
    {
        auto mock = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        mock->setProcessEnvironment(env);
        mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTest(*mock);
        mock->start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
        if (!mock->waitForStarted(5000))
            return false;
        QDBusConnection bus = control();
        const bool up = QTest::qWaitFor([&] {
            return bus.interface()->isServiceRegistered(name).value() || mock->state() == QProcess::NotRunning;
        }, 15000);
        const bool running = up && mock->state() == QProcess::Running;
        m_mocks.push_back(std::move(mock));
        return running;
    }

private:
    static void stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    static inline const QString kControl = QStringLiteral("nct-mock-control");
    TempFolder m_dir;
    QProcess m_daemon;
    QString m_address;
    std::vector<std::unique_ptr<QProcess>> m_mocks;
};

} // namespace nct::test
