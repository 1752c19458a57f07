// The background service against python-dbusmock's systemd on a private bus that this test
// starts (it serves as the system and the session bus): the start step of the real Linux
// platform, and `nocturo --install-service` / `--remove-service` writing the unit into
// temporary folders. The real buses and /etc are never touched.

#include "platform/MockBus.h"
#include "TestSupport.h"
#include "app/BackgroundService.h"
#include "platform/linux/LinuxPlatform.h"
#include "util/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString kSystemd = u"org.freedesktop.systemd1"_s;
const QString kPath = u"/org/freedesktop/systemd1"_s;
const QString kManager = u"org.freedesktop.systemd1.Manager"_s;
const QString kMock = u"org.freedesktop.DBus.Mock"_s;
const QString kUnit = u"nctservice.service"_s;
const QString kUnitPath = u"/org/freedesktop/systemd1/unit/nctservice_service"_s;
} // namespace

class TestBackgroundServiceBus : public QObject {
    Q_OBJECT

    nct::test::MockBus m_bus;
    QString m_skip;
    nct::test::TempFolder m_dir;

    QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kSystemd, path, interface, method);
        message.setArguments(args);
        return m_bus.control().call(message, QDBus::Block, 10000);
    }
    void mock(const QString &method, const QVariantList &args = {})
    {
        const QDBusMessage reply = call(kPath, kMock, method, args);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }
    // Each call of `method` as its arguments joined by ", ".
    QStringList calls(const QString &method)
    {
        const QDBusMessage reply = call(kPath, kMock, u"GetMethodCalls"_s, {method});
        QStringList out;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {u"no answer"_s};
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList args;
            list.beginStructure();
            list >> time >> args;
            list.endStructure();
            QStringList texts;
            for (QVariant arg : args) {
                if (arg.canConvert<QDBusVariant>())
                    arg = arg.value<QDBusVariant>().variant();
                QStringList strings;
                if (arg.userType() == qMetaTypeId<QDBusArgument>())
                    arg.value<QDBusArgument>() >> strings;
                else if (arg.userType() == QMetaType::QStringList)
                    strings = arg.toStringList();
                else {
                    texts << arg.toString();
                    continue;
                }
                texts << u"["_s + strings.join(u","_s) + u"]"_s;
            }
            out << texts.join(u", "_s);
        }
        list.endArray();
        return out;
    }
    void setUnitProperty(const QString &name, const QString &value)
    {
        const QDBusMessage reply = call(kUnitPath, u"org.freedesktop.DBus.Properties"_s, u"Set"_s,
                                        {u"org.freedesktop.systemd1.Unit"_s, name, QVariant::fromValue(QDBusVariant(value))});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    // `nocturo ARGS` with the temporary roots; its exit code, standard output and error.
    struct Run {
        int code = -1;
        QString out, err;
    };
    Run nocturo(const QStringList &args, const QString &bus)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, bus);
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus);
        env.insert(u"NOCTURO_SYSTEM_ROOT"_s, m_dir.file(u"root"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.file(u"home"_s));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s, args);
        if (!p.waitForFinished(30000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // The unit file the commands of this process write (system as root, else the user's).
    QString unitFile() const
    {
        return ::geteuid() == 0 ? m_dir.file(u"root/etc/systemd/system/"_s + kUnit)
                                : m_dir.file(u"home/systemd/user/"_s + kUnit);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The child run of startWithoutBus (below) works on no bus at all.
        if (qEnvironmentVariableIsSet("NCT_CHILD_WITHOUT_BUS"))
            return;
        m_skip = m_bus.start();
        if (m_skip.isEmpty() && !nct::test::MockBus::dbusmockInstalled())
            m_skip = u"python3-dbusmock is not installed"_s;
        if (!m_skip.isEmpty()) {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/nocturo-test-bus");
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nocturo-test-bus");
            return;
        }
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        QVERIFY(m_bus.startMock({u"--template"_s, u"systemd"_s}, kSystemd));
    }

    void init()
    {
        if (qEnvironmentVariableIsSet("NCT_CHILD_WITHOUT_BUS"))
            return;
        if (!m_skip.isEmpty())
            NCT_PEER_MISSING(m_skip);
        // A fresh systemd without units, with what the template lacks: LoadUnit (a unit it
        // does not know is no unit), Reload and the unit files' enabling.
        mock(u"Reset"_s);
        mock(u"AddMethod"_s, {kManager, u"LoadUnit"_s, u"s"_s, u"o"_s,
                              uR"(if args[0] not in self.units:
    raise dbus.exceptions.DBusException('Unit ' + args[0] + ' not found.', name='org.freedesktop.systemd1.NoSuchUnit')
ret = self.units[args[0]])"_s});
        // Reload finds the unit file that the command has just written.
        mock(u"AddMethod"_s, {kManager, u"Reload"_s, QString(), QString(),
                              u"if 'nctservice.service' not in self.units: self.AddMockUnit('nctservice.service')"_s});
        mock(u"AddMethod"_s, {kManager, u"EnableUnitFiles"_s, u"asbb"_s, u"ba(sss)"_s, u"ret = (True, [])"_s});
        mock(u"AddMethod"_s, {kManager, u"DisableUnitFiles"_s, u"asb"_s, u"a(sss)"_s, u"ret = []"_s});
        mock(u"ClearCalls"_s);
    }

    void startStep_data()
    {
        QTest::addColumn<QString>("load");     // empty: no such unit
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("starts");
        const QStringList once{kUnit + u", replace"_s};
        QTest::newRow("inactive") << u"loaded"_s << u"inactive"_s << once;
        QTest::newRow("failed") << u"loaded"_s << u"failed"_s << once;
        QTest::newRow("active") << u"loaded"_s << u"active"_s << QStringList{};
        QTest::newRow("activating") << u"loaded"_s << u"activating"_s << QStringList{};
        QTest::newRow("unit file missing") << u"not-found"_s << u"inactive"_s << QStringList{};
        QTest::newRow("absent") << QString() << QString() << QStringList{};
    }
    // The real platform asks systemd and starts the unit only when it is loaded and not
    // active, once, without asking anybody; nothing is logged when all is well.
    void startStep()
    {
        QFETCH(QString, load);
        QFETCH(QString, active);
        QFETCH(QStringList, starts);
        if (!load.isEmpty()) {
            mock(u"AddMockUnit"_s, {kUnit});
            setUnitProperty(u"LoadState"_s, load);
            setUnitProperty(u"ActiveState"_s, active);
        }
        mock(u"ClearCalls"_s);
        nct::platform::LinuxPlatform real;
        const nct::test::TempFolder folder;
        const nct::Log log(folder.file(u"nct.log"_s), {});
        nct::startBackgroundService(real, log);
        QCOMPARE(calls(u"StartUnit"_s), starts);
        QVERIFY(calls(u"LoadUnit"_s).contains(kUnit));
        QCOMPARE(nct::test::readLines(folder.file(u"nct.log"_s)).filter(u"Service"_s), QStringList{});
    }

    // A refused start is logged with systemd's reason.
    void refusedStartIsLogged()
    {
        mock(u"AddMockUnit"_s, {kUnit});
        setUnitProperty(u"ActiveState"_s, u"inactive"_s);
        mock(u"AddMethod"_s, {kManager, u"StartUnit"_s, u"ss"_s, u"o"_s,
                              u"raise dbus.exceptions.DBusException('Access denied', name='org.freedesktop.DBus.Error.AccessDenied')"_s});
        nct::platform::LinuxPlatform real;
        const nct::test::TempFolder folder;
        const nct::Log log(folder.file(u"nct.log"_s), {});
        nct::startBackgroundService(real, log);
        const QStringList lines = nct::test::readLines(folder.file(u"nct.log"_s)).filter(u"Service "_s);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(u"Access denied"_s) && lines.first().endsWith(u" - handled"_s), qPrintable(lines.first()));
    }

    // Without any bus the step ends at once and the program starts: run in a child of this
    // test, which reads the bus addresses once.
    void startWithoutBus()
    {
        if (qEnvironmentVariableIsSet("NCT_CHILD_WITHOUT_BUS")) {
            nct::platform::LinuxPlatform real;
            const nct::test::TempFolder folder;
            const nct::Log log(folder.file(u"nct.log"_s), {});
            nct::startBackgroundService(real, log);
            QVERIFY(!QFileInfo::exists(folder.file(u"nct.log"_s)));
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NCT_CHILD_WITHOUT_BUS"_s, u"1"_s);
        env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path=/nonexistent/nocturo-test-bus"_s);
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"disabled:"_s);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"startWithoutBus"_s});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
    }

    // Install: the unit written (ExecStart the canonical program), reloaded, enabled and
    // started; remove: stopped, disabled, deleted, reloaded. No temporary file stays.
    void installAndRemove()
    {
        const Run installed = nocturo({u"--install-service"_s, u"/bin/true"_s}, m_bus.address());
        QVERIFY2(installed.code == 0, qPrintable(installed.err));
        const QByteArray unit = nct::test::readAll(unitFile());
        QVERIFY2(unit.contains("\nExecStart=\"/usr/bin/true\"\n"), unit.constData());
        QVERIFY(unit.contains(::geteuid() == 0 ? "WantedBy=multi-user.target" : "WantedBy=default.target"));
        QVERIFY(installed.out.contains(unitFile()));
        QCOMPARE(calls(u"Reload"_s).size(), 1);
        QCOMPARE(calls(u"EnableUnitFiles"_s), QStringList{u"[nctservice.service], false, true"_s});
        QCOMPARE(calls(u"StartUnit"_s), QStringList{kUnit + u", replace"_s});
        QCOMPARE(QDir(QFileInfo(unitFile()).path()).entryList(QDir::Files), QStringList{kUnit});

        mock(u"ClearCalls"_s);
        const Run removed = nocturo({u"--remove-service"_s}, m_bus.address());
        QVERIFY2(removed.code == 0, qPrintable(removed.err));
        QVERIFY(!QFileInfo::exists(unitFile()));
        QCOMPARE(calls(u"StopUnit"_s), QStringList{kUnit + u", replace"_s});
        QCOMPARE(calls(u"DisableUnitFiles"_s), QStringList{u"[nctservice.service], false"_s});
        QCOMPARE(calls(u"Reload"_s).size(), 1);

        // Nothing left to remove: said, and systemd is not asked.
        mock(u"ClearCalls"_s);
        const Run again = nocturo({u"--remove-service"_s}, m_bus.address());
        QCOMPARE(again.code, 0);
        QVERIFY(again.out.startsWith(u"There is no "_s));
        QVERIFY(calls(u"DisableUnitFiles"_s).isEmpty());
    }

    // Without systemd the file is still written and removed, and one line says so.
    void withoutSystemd()
    {
        const QString noBus = u"unix:path=/nonexistent/nocturo-test-bus"_s;
        const Run installed = nocturo({u"--install-service"_s, u"/bin/true"_s}, noBus);
        QCOMPARE(installed.code, 0);
        QVERIFY(QFileInfo::exists(unitFile()));
        QCOMPARE(installed.out.split(u'\n').filter(u"is not running"_s).size(), 1);
        const Run removed = nocturo({u"--remove-service"_s}, noBus);
        QCOMPARE(removed.code, 0);
        QVERIFY(!QFileInfo::exists(unitFile()));
        QCOMPARE(removed.out.split(u'\n').filter(u"is not running"_s).size(), 1);
    }

    void refusedPrograms_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << m_dir.file(u"nothing"_s) << u"does not exist"_s;
        QTest::newRow("a folder") << m_dir.path() << u"is no executable file"_s;
        const QString plain = m_dir.file(u"plain"_s);
        nct::test::writeAll(plain, "#!/bin/sh\n");
        QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
        QTest::newRow("not executable") << plain << u"is no executable file"_s;
    }
    // A program that cannot serve leaves no unit behind and says why.
    void refusedPrograms()
    {
        QFETCH(QString, program);
        QFETCH(QString, error);
        const Run run = nocturo({u"--install-service"_s, program}, m_bus.address());
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(unitFile()));
        QVERIFY(calls(u"StartUnit"_s).isEmpty());
    }

    // A system unit runs its program as root: a program that another user could change
    // (here under the world-writable /tmp) is refused.
    void systemUnitNeedsRootOnlyProgram()
    {
        if (::geteuid() != 0)
            QSKIP("only root writes a system unit");
        const QString program = m_dir.file(u"nctservice"_s);
        QVERIFY(nct::test::writeAll(program, "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Run run = nocturo({u"--install-service"_s, program}, m_bus.address());
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(u"must belong to root and be writable by nobody else"_s), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(unitFile()));
        // The same program in a user's unit is the user's own business.
        const Run user = nocturo({u"--install-service"_s, u"--user"_s, program}, m_bus.address());
        QVERIFY2(user.code == 0, qPrintable(user.err));
        QVERIFY(QFileInfo::exists(m_dir.file(u"home/systemd/user/"_s + kUnit)));
        QVERIFY(nocturo({u"--remove-service"_s, u"--user"_s}, m_bus.address()).code == 0);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundServiceBus)
#include "tst_background_service.moc"
