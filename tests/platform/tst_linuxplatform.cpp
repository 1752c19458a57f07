// The parts of the real Linux platform that touch nothing but files, processes this test
// starts, loopback and a private D-Bus daemon: distribution name, autostart entries, the
// change notice, processes, starting programs, the trash, CD trays, the wake alarm, the
// power supply folder, and failing cleanly where logind, X11 or a sound card is missing.
//
// This program doubles as the helper that startProgram() runs: started with
// NCT_ARGV_FILE set, it writes its working folder and arguments there and ends.

#include "PeerProcess.h"
#include "TestSupport.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxSystemInfo.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nct;
using namespace Qt::StringLiterals;

// Receives the change notice from the bus.
class NoticeWatcher : public QObject {
    Q_OBJECT
public:
    // The codes of each notice received, in order of arrival.
    QList<uint> received;
public Q_SLOTS:
    // Connected by its SLOT() signature string, so it must stay a slot taking a uint.
    void onNotice(uint code) { received << code; }
};

class TestLinuxPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void osReleaseName_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        // PRETTY_NAME is preferred over NAME when both are present.
        QTest::newRow("pretty name") << QByteArray("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
                                     << u"Debian GNU/Linux 12 (bookworm)"_s;
        QTest::newRow("name only, single quotes") << QByteArray("NAME='Arch Linux'\nID=arch\n") << u"Arch Linux"_s;
        QTest::newRow("unquoted") << QByteArray("PRETTY_NAME=Gentoo\n") << u"Gentoo"_s;
        // Without PRETTY_NAME or NAME the result falls back to "Linux"; the missing-file row
        // expects the same.
        QTest::newRow("nothing useful") << QByteArray("ID=x\n") << u"Linux"_s;
        QTest::newRow("missing file") << QByteArray() << u"Linux"_s;
    }
    void osReleaseName()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        test::TempFolder dir;
        const QString path = dir.file(u"os-release"_s);
        // isNull, not isEmpty. The "missing file" row's QByteArray() is null, so no file is
        // written at all, while an empty but non-null value would write an empty file.
        if (!content.isNull())
            test::writeAll(path, content);
        QCOMPARE(platform::LinuxSystemInfo::osReleaseName(path), name);
    }

    void autostartEntries()
    {
        test::TempFolder user, system;
        qputenv("XDG_CONFIG_HOME", user.path().toUtf8());
        // This folder does not exist yet; the system-wide setRunEntry below has to create it.
        qputenv("NOCTURO_SYSTEM_AUTOSTART_DIR", system.file(u"autostart"_s).toUtf8());
        platform::LinuxPlatform real;
        auto &settings = real.settings();

        // The first argument picks the scope. true writes into the folder from
        // NOCTURO_SYSTEM_AUTOSTART_DIR and false into XDG_CONFIG_HOME/autostart, as the file
        // checks below show.
        QVERIFY(!settings.runEntry(true, u"nocturo"_s).has_value());
        const QString command = u"\"/opt/my apps/nocturo\" /Startup"_s;
        QVERIFY(settings.setRunEntry(true, u"nocturo"_s, command));
        // A quoted path with a blank and an argument must read back exactly as written.
        QCOMPARE(settings.runEntry(true, u"nocturo"_s).value_or(QString()), command);
        // An entry in one scope is not visible in the other.
        QVERIFY(!settings.runEntry(false, u"nocturo"_s).has_value());
        const QByteArray entry = test::readAll(system.file(u"autostart/nocturo.desktop"_s));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nType=Application\n"));

        QVERIFY(settings.setRunEntry(false, u"nocturo"_s, u"/usr/bin/nocturo /Startup"_s));
        QVERIFY(QFile::exists(user.file(u"autostart/nocturo.desktop"_s)));
        QVERIFY(settings.removeRunEntry(false, u"nocturo"_s));
        QVERIFY(!settings.runEntry(false, u"nocturo"_s).has_value());
        QVERIFY(settings.setTaskManagerPolicy(true));   // no meaning here, never a failure
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("NOCTURO_SYSTEM_AUTOSTART_DIR");
    }

    void datagramToLoopback()
    {
        QUdpSocket receiver;
        // Port 0 lets the system pick a free port, which localPort() then reports.
        QVERIFY(receiver.bind(QHostAddress(u"127.0.0.1"_s), 0));
        platform::LinuxPlatform real;
        QVERIFY(real.network().sendDatagram("hello", u"127.0.0.1"_s, receiver.localPort()));
        QTRY_VERIFY(receiver.hasPendingDatagrams());
        QCOMPARE(receiver.receiveDatagram().data(), QByteArray("hello"));
        // Names under ".invalid" never resolve, so sending fails and must leave a reason.
        QVERIFY(!real.network().sendDatagram("x", u"no-such-host.invalid"_s, 9));
        QVERIFY(!real.lastError().isEmpty());
    }

    void cpuTimes()
    {
        platform::LinuxPlatform real;
        const auto times = real.devices().cpuTimes();
        QVERIFY(times.has_value());
        // The kernel figure must be at least the idle figure, because idle time is counted inside
        // it.
        QVERIFY(times->kernel >= times->idle);
    }

    // The change notice is a signal on the session bus, and nothing without one.
    void changeNotice()
    {
        if (m_busAddress.isEmpty())
            NCT_PEER_MISSING(u"dbus-daemon is not installed"_s);
        // A separate named connection, so the watcher does not share the platform's own bus
        // connection.
        QDBusConnection watcherBus = QDBusConnection::connectToBus(m_busAddress, u"watcher"_s);
        QVERIFY(watcherBus.isConnected());
        NoticeWatcher watcher;
        // An empty service name matches the signal from any sender on the bus.
        QVERIFY(watcherBus.connect(QString(), u"/org/nocturo/Nocturo"_s, u"org.nocturo.Nocturo"_s,
                                   u"WM_NCTChangeSettings"_s, &watcher, SLOT(onNotice(uint))));
        platform::LinuxPlatform real;
        // With no address, the notice of 0 has no bus to go to and must do nothing.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        real.notices().postChangeNotice(0);   // no session bus: nobody to tell
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
        real.notices().postChangeNotice(3);
        // Only 3 arrives, so the notice sent without an address reached nobody.
        QTRY_COMPARE(watcher.received, QList<uint>{3});
        QDBusConnection::disconnectFromBus(u"watcher"_s);
    }

    void processes()
    {
        QProcess sleeper;
        // Thirty seconds keeps the process alive well beyond the checks, until it is terminated
        // below.
        sleeper.start(u"sleep"_s, {u"30"_s});
        QVERIFY(sleeper.waitForStarted());
        const qint64 pid = sleeper.processId();
        platform::LinuxPlatform real;
        auto &windows = real.windows();
        const QList<platform::ProcessInfo> all = windows.processes();
        const auto it = std::find_if(all.cbegin(), all.cend(), [&](const auto &p) { return p.pid == pid; });
        QVERIFY(it != all.cend());
        // name is the program's short name and exePath is its full path.
        QCOMPARE(it->name, u"sleep"_s);
        QVERIFY(it->exePath.endsWith(u"/sleep"_s));
        QCOMPARE(windows.processExePath(pid), it->exePath);
        QVERIFY(windows.processExists(pid));
        QVERIFY(windows.processExists(windows.ownPid()));

        QVERIFY2(windows.terminateProcess(pid, false), qPrintable(real.lastError()));
        QVERIFY(sleeper.waitForFinished(10000));
        // CrashExit means the sleeper ended by a signal, not by exiting itself.
        QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);
        // QProcess has already reaped the child, so the pid no longer exists.
        QVERIFY(!windows.processExists(pid));
        QVERIFY(!windows.terminateProcess(pid, true));   // gone: a failure with the reason
        QVERIFY(!real.lastError().isEmpty());
    }

    // A script's program file is its interpreter; its own short name is its file name.
    void scriptKeepsItsOwnName()
    {
        nct::test::TempFolder dir;
        const QString script = dir.file(u"probe.sh"_s);
        // The script blocks on `read line`, so it keeps running until its stdin is closed below.
        QVERIFY(nct::test::writeAll(script, "#!/bin/sh\nread line\n"));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcess probe;
        probe.start(script, {});
        QVERIFY(probe.waitForStarted());
        platform::LinuxPlatform real;
        const QList<platform::ProcessInfo> all = real.windows().processes();
        const auto it = std::find_if(all.cbegin(), all.cend(), [&](const auto &p) { return p.pid == probe.processId(); });
        QVERIFY(it != all.cend());
        QCOMPARE(it->command, u"probe.sh"_s);
        // The process name is that of the interpreter, not the script file's name.
        QVERIFY(it->name != u"probe.sh"_s);
        probe.closeWriteChannel();
        QVERIFY(probe.waitForFinished(10000));
    }

    // This program, init, and nonsense ids are never signalled.
    void terminateRefuses_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::newRow("own pid") << qint64(::getpid());
        QTest::newRow("init") << qint64(1);
        // Signalling pid 0 would reach the caller's whole process group.
        QTest::newRow("zero: the process group") << qint64(0);
        QTest::newRow("negative: a group or everyone") << qint64(-1);
        // 1 << 40 is 1099511627776, whose low 32 bits are all zero. Cut down to a 32-bit pid_t it
        // would become 0, the process group.
        QTest::newRow("beyond pid_t") << (qint64(1) << 40);
    }
    void terminateRefuses()
    {
        QFETCH(qint64, pid);
        platform::LinuxPlatform real;
        QVERIFY(!real.windows().terminateProcess(pid, true));
        QVERIFY(!real.lastError().isEmpty());
    }

    // A zombie waits only for its parent: it no longer counts as running.
    void zombieIsNoProcess()
    {
        const pid_t child = ::fork();
        // The child exits at once. The parent does not wait yet, so the child stays a zombie.
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        const QString stat = u"/proc/%1/stat"_s.arg(child);
        // The state letter follows the ")" that ends the command name in /proc/<pid>/stat, and "Z"
        // marks a zombie.
        QVERIFY(QTest::qWaitFor([&] { return test::readAll(stat).contains(") Z "); }, 5000));
        platform::LinuxPlatform real;
        // The result is taken before reaping. The child is reaped before the check, so a failed
        // QVERIFY does not leave a zombie behind.
        const bool exists = real.windows().processExists(child);
        ::waitpid(child, nullptr, 0);
        QVERIFY(!exists);
    }

    // Each argument arrives as it is: no shell sees them.
    void startProgramArguments()
    {
        test::TempFolder dir;
        const QString out = dir.file(u"argv"_s);
        // Shell metacharacters, quotes, blanks and an empty string. Each must arrive as one
        // argument, unchanged.
        const QStringList arguments{u"a;b"_s, u"$(touch X)"_s, u"\"quoted\" 'single'"_s, u"`touch Y`"_s,
                                    u"two words"_s, QString(), u"| rm -rf Z &"_s};
        // With this variable set, the program started below runs writeArgv() in main() instead of
        // the tests.
        qputenv("NCT_ARGV_FILE", QFile::encodeName(out));
        platform::LinuxPlatform real;
        // This test program itself is started, with the temporary folder as its working folder.
        const qint64 pid = real.launcher().startProgram(QCoreApplication::applicationFilePath(), arguments, dir.path());
        QVERIFY2(pid > 0, qPrintable(real.lastError()));
        const QStringList seen = readArgv(out);
        // The helper records QDir::currentPath(), so the comparison uses the canonical form of the
        // folder in case its path passes through a link.
        QCOMPARE(seen.value(0), QDir(dir.path()).canonicalPath());
        QCOMPARE(seen.mid(1), arguments);
        // X or Y would exist in the working folder if a shell had run the $( ) or backquote
        // command.
        QVERIFY(!QFile::exists(dir.file(u"X"_s)) && !QFile::exists(dir.file(u"Y"_s)));
        qunsetenv("NCT_ARGV_FILE");

        // A program that does not exist gives pid 0 and a reason.
        QCOMPARE(real.launcher().startProgram(dir.file(u"no-such-program"_s), {}, QString()), 0);
        QVERIFY(!real.lastError().isEmpty());
    }

    // A document or a URL goes to the desktop's opener as its one argument.
    void startProgramOpensDocuments()
    {
        test::TempFolder dir;
        const QString out = dir.file(u"argv"_s);
        QVERIFY(QDir(dir.path()).mkdir(u"bin"_s));
        // A link named xdg-open to this program, found first through PATH, so the opener's
        // arguments are recorded.
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), dir.file(u"bin/xdg-open"_s)));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.file(u"bin"_s)) + ':' + path);
        const QString document = dir.file(u"read me; now.txt"_s);
        QVERIFY(test::writeAll(document, "text"));
        qputenv("NCT_ARGV_FILE", QFile::encodeName(out));
        platform::LinuxPlatform real;
        // A document is not run itself. The desktop's opener gets its path as its only argument,
        // and the extra "ignored" argument is dropped.
        QVERIFY(real.launcher().startProgram(document, {u"ignored"_s}, QString()) > 0);
        QCOMPARE(readArgv(out).mid(1), QStringList{document});
        QVERIFY(real.launcher().openDocument(u"https://example.invalid/?a=1&b=$(x)"_s));
        QCOMPARE(readArgv(out).mid(1), QStringList{u"https://example.invalid/?a=1&b=$(x)"_s});
        qputenv("PATH", path);
        qunsetenv("NCT_ARGV_FILE");
    }

    // The defragmenter gets its parameter after "--": one that starts with "-" is a
    // file system's name, never an option.
    void defragmenterEndsTheOptions()
    {
        test::TempFolder dir;
        const QString out = dir.file(u"argv"_s);
        QVERIFY(QDir(dir.path()).mkdir(u"bin"_s));
        // A link named e4defrag to this program, which records the arguments it is given.
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), dir.file(u"bin/e4defrag"_s)));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.file(u"bin"_s)) + ':' + path);
        qputenv("NCT_ARGV_FILE", QFile::encodeName(out));
        platform::LinuxPlatform real;
        QVERIFY2(real.shell().defragment(u"-c"_s), qPrintable(real.lastError()));
        // "--" comes first, so "-c" is read as a file system's name and not as an option.
        QCOMPARE(readArgv(out).mid(1), (QStringList{u"--"_s, u"-c"_s}));
        qputenv("PATH", path);
        qunsetenv("NCT_ARGV_FILE");
    }

    // Everything inside the trash folders goes, links included; what a link points to stays.
    void emptyTrash()
    {
        test::TempFolder dir;
        // The per-user trash folders are named after the numeric user id, as in ".Trash-1000".
        const QString uid = QString::number(::getuid());
        const QString outside = dir.file(u"outside"_s);
        QVERIFY(QDir().mkpath(outside + u"/keep"_s));
        QVERIFY(test::writeAll(outside + u"/keep/precious.txt"_s, "keep me"));

        const QString home = dir.file(u"data/Trash"_s);
        makeFiles(home, {u"files/a.txt"_s, u"files/folder/sub/b.txt"_s, u"files/.hidden"_s, u"info/a.txt.trashinfo"_s,
                         u"info/folder.trashinfo"_s, u"directorysizes"_s});
        // Emptying must remove these links themselves, not follow them into `outside`.
        QVERIFY(QFile::link(outside, home + u"/files/link-to-folder"_s));
        QVERIFY(QFile::link(outside + u"/keep/precious.txt"_s, home + u"/files/folder/link-to-file"_s));
        // Two volumes, one with a blank in its name (written \040 in mountinfo), and a
        // shared ".Trash" that is not sticky and so must be left alone.
        const QString volume = dir.file(u"my volume"_s), other = dir.file(u"other"_s);
        makeFiles(volume + u"/.Trash-"_s + uid, {u"files/c.txt"_s, u"info/c.txt.trashinfo"_s});
        makeFiles(volume + u"/.Trash/"_s + uid, {u"files/d.txt"_s});
        // Sticky and writable by everyone, which is the mode that lets this volume's shared .Trash
        // be emptied. The .Trash on the other volume keeps its default mode, so its file must
        // stay.
        QVERIFY(::chmod(QFile::encodeName(volume + u"/.Trash"_s).constData(), 01777) == 0);
        makeFiles(other + u"/.Trash/"_s + uid, {u"files/e.txt"_s});
        QByteArray escaped = QFile::encodeName(volume);
        // mountinfo writes a blank in a mount point as \040, so the reader must turn it back into
        // a blank to find "my volume".
        escaped.replace(' ', "\\040");
        // The proc line is a mount without any trash folder. The two ext4 lines give the mount
        // points in their fifth field.
        QVERIFY(test::writeAll(dir.file(u"mountinfo"_s),
                               "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                               "36 35 98:0 / " + escaped + " rw,noatime shared:1 - ext4 /dev/sda1 rw\n"
                               "37 35 98:1 / " + QFile::encodeName(other) + " rw - ext4 /dev/sda2 rw\n"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.file(u"data"_s)));
        qputenv("NOCTURO_MOUNTINFO", QFile::encodeName(dir.file(u"mountinfo"_s)));

        platform::LinuxPlatform real;
        QVERIFY2(real.shell().emptyTrash(), qPrintable(real.lastError()));
        const QStringList emptiedFolders{home + u"/files"_s, home + u"/info"_s, volume + u"/.Trash-"_s + uid + u"/files"_s,
                                         volume + u"/.Trash/"_s + uid + u"/files"_s};
        for (const QString &emptied : emptiedFolders)
            QVERIFY2(QDir(emptied).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     qPrintable(emptied));
        QVERIFY(!QFile::exists(home + u"/directorysizes"_s));
        QCOMPARE(test::readAll(outside + u"/keep/precious.txt"_s), QByteArray("keep me"));
        QVERIFY(QFile::exists(other + u"/.Trash/"_s + uid + u"/files/e.txt"_s));
        // A second run over folders that are already empty must still succeed.
        QVERIFY(real.shell().emptyTrash());   // an empty trash empties again
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("NOCTURO_MOUNTINFO");
    }

    void cdDrives()
    {
        test::TempFolder dev;
        qputenv("NOCTURO_DEV_DIR", QFile::encodeName(dev.path()));
        platform::LinuxPlatform real;
        auto &shell = real.shell();
        QCOMPARE(shell.cdDriveLetters(), QString());
        // With no drive at all, even an empty letter fails with "no CD drive".
        QVERIFY(!shell.ejectCd(QChar()));
        QVERIFY(real.lastError().contains(u"no CD drive"_s));
        QVERIFY(!shell.closeCd(u'D'));

        // Plain files stand in the device folder. Only the "sr" names count as CD drives; "sda"
        // does not.
        for (const char *name : {"sr10", "sr1", "sr0", "sda"})
            QVERIFY(test::writeAll(dev.file(QLatin1String(name)), {}));
        // sr0, sr1 and sr10 become D, E and F in that order, and sda is left out.
        QCOMPARE(shell.cdDriveLetters(), u"DEF"_s);
        QVERIFY(!shell.ejectCd(u'G'));
        QVERIFY(real.lastError().contains(u"G:"_s));
        // A lowercase "e" is taken as E, the second letter, which maps to sr1. Since sr1 is a
        // plain file, the tray command fails and names it.
        QVERIFY(!shell.ejectCd(u'e'));   // not a drive: the tray command fails with the reason
        QVERIFY2(real.lastError().contains(u"/sr1"_s), qPrintable(real.lastError()));
        qunsetenv("NOCTURO_DEV_DIR");
    }

    void wakeAlarm()
    {
        test::TempFolder dir;
        const QString alarm = dir.file(u"wakealarm"_s);
        qputenv("NOCTURO_RTC_WAKEALARM", QFile::encodeName(alarm));
        platform::LinuxPlatform real;
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(3600);
        // The file must exist beforehand. A missing path is a failure (checked below) and is never
        // created.
        QVERIFY(test::writeAll(alarm, {}));
        QVERIFY2(real.power().setWakeAlarm(at), qPrintable(real.lastError()));
        // The file holds "0" followed by the alarm time in seconds since the epoch, each on its
        // own line: the alarm is cleared first, then set.
        QCOMPARE(test::readAll(alarm), "0\n" + QByteArray::number(at.toSecsSinceEpoch()) + '\n');

        QVERIFY(test::writeAll(alarm, {}));
        // An invalid QDateTime only clears the alarm, so the file holds just the clearing "0".
        QVERIFY(real.power().setWakeAlarm(QDateTime()));   // cancel
        QCOMPARE(test::readAll(alarm), QByteArray("0\n"));

        for (const QString &bad : {dir.path(), dir.file(u"missing"_s)}) {   // a folder; no file (no RTC)
            qputenv("NOCTURO_RTC_WAKEALARM", QFile::encodeName(bad));
            QVERIFY(!real.power().setWakeAlarm(at));
            QVERIFY(real.lastError().startsWith(u"Wake alarm "_s));
        }
        QVERIFY(!QFile::exists(dir.file(u"missing"_s)));
        qunsetenv("NOCTURO_RTC_WAKEALARM");
    }

    void powerSupplyFolder_data()
    {
        QTest::addColumn<QStringList>("files");   // "supply/attribute=value"
        QTest::addColumn<int>("acLine");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("lifeTime");
        // 20000000 energy at 10000000 power is two hours, which gives a life time of 7200 seconds.
        QTest::newRow("discharging, energy")
            << QStringList{u"AC/type=Mains"_s, u"AC/online=0"_s, u"BAT0/type=Battery"_s, u"BAT0/status=Discharging"_s,
                           u"BAT0/capacity=50"_s, u"BAT0/energy_now=20000000"_s, u"BAT0/power_now=10000000"_s}
            << 0 << 0 << 50 << 7200;
        QTest::newRow("charging, high")
            << QStringList{u"AC/type=Mains"_s, u"AC/online=1"_s, u"BAT0/type=Battery"_s, u"BAT0/status=Charging"_s,
                           u"BAT0/capacity=80"_s}
            << 1 << (1 | 8) << 80 << -1;
        // 1000000 charge at 2000000 current is half an hour, 1800 seconds. With no mains entry,
        // the AC line reads as off.
        QTest::newRow("critical, charge counters, no mains entry")
            << QStringList{u"BAT1/type=Battery"_s, u"BAT1/status=Discharging"_s, u"BAT1/capacity=4"_s,
                           u"BAT1/charge_now=1000000"_s, u"BAT1/current_now=2000000"_s}
            << 0 << (2 | 4) << 4 << 1800;
        // A battery with scope "Device" is not the computer's own, so the result matches the
        // "nothing at all" row.
        QTest::newRow("only a mouse's battery")
            << QStringList{u"AC/type=Mains"_s, u"AC/online=1"_s, u"hidpp_battery_0/type=Battery"_s,
                           u"hidpp_battery_0/scope=Device"_s, u"hidpp_battery_0/capacity=10"_s}
            << 1 << 128 << 255 << -1;
        QTest::newRow("nothing at all") << QStringList{} << 1 << 128 << 255 << -1;
        QTest::newRow("unreadable charge")
            << QStringList{u"BAT0/type=Battery"_s, u"BAT0/status=Unknown"_s, u"BAT0/capacity=garbage"_s}
            << 1 << 255 << 255 << -1;
    }
    // Without UPower the power status comes from the kernel's power supply folder.
    void powerSupplyFolder()
    {
        QFETCH(QStringList, files);
        test::TempFolder dir;
        for (const QString &entry : std::as_const(files)) {
            // The text before "=" is the file's path below the folder, and the text after it is
            // the file's contents.
            const QString file = dir.file(entry.section(u'=', 0, 0));
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            QVERIFY(test::writeAll(file, entry.section(u'=', 1).toUtf8() + '\n'));
        }
        qputenv("NOCTURO_POWER_SUPPLY_DIR", QFile::encodeName(dir.path()));
        platform::LinuxPlatform real;
        const platform::PowerStatus status = real.power().powerStatus();
        // Unset before the checks, so a failing QTEST does not leave the variable set for later
        // tests.
        qunsetenv("NOCTURO_POWER_SUPPLY_DIR");
        QTEST(int(status.acLineStatus), "acLine");
        QTEST(int(status.batteryFlag), "flag");
        QTEST(int(status.batteryLifePercent), "percent");
        QTEST(int(status.batteryLifeTime), "lifeTime");
    }

    // The machine's CPU times: idle within the kernel's share, and never going back.
    void cpuTimesOfThisMachine()
    {
        platform::LinuxPlatform real;
        const auto first = real.devices().cpuTimes();
        QVERIFY(first);
        QVERIFY(first->user + first->kernel > 0);
        QVERIFY(first->idle <= first->kernel);
        // A short wait so the second reading can move on; the check below only asks that no figure
        // goes back.
        QTest::qWait(30);
        const auto second = real.devices().cpuTimes();
        QVERIFY(second);
        QVERIFY(second->user >= first->user && second->kernel >= first->kernel && second->idle >= first->idle);
    }

    // Qt Multimedia is mapped only once a sound is played: the first sound loads the sound
    // module beside the program (build tree) and its player.
    void soundModuleIsLoadedAtTheFirstSound()
    {
        const auto mapped = [](const char *library) {
            // A library counts as loaded once its name appears anywhere in this process's memory
            // map.
            return test::readAll(u"/proc/self/maps"_s).contains(library);
        };
        platform::LinuxPlatform real;
        QVERIFY(!real.audio().playSound(u"/nonexistent/song.wav"_s));
        // A missing file must fail before any sound library is loaded.
        QVERIFY(!mapped("libQt6Multimedia") && !mapped("libnctsound"));   // a missing file loads nothing
        test::TempFolder folder;
        const QString song = folder.file(u"song.wav"_s);
        // A WAV header with no samples: enough for a player to take it.
        QByteArray wav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\0\0\0\0", 44);
        QVERIFY(test::writeAll(song, wav));
        // Cleared, so the check below sees only what this play left.
        real.setLastError({});
        const bool played = real.audio().playSound(song);
        // Playing may still fail here, since ALSA has no cards, but never because the sound module
        // is missing.
        QVERIFY2(played || !real.lastError().contains(u"not installed"_s), qPrintable(real.lastError()));
        QVERIFY(mapped("libnctsound") && mapped("libQt6Multimedia"));
    }

    // No logind, no X11, no sound card, no QGuiApplication here: each fails with a reason.
    void failsCleanlyWithoutServices()
    {
        platform::LinuxPlatform real;
        QVERIFY(!real.power().powerOff(true));
        QVERIFY(!real.lastError().isEmpty());
        QVERIFY(!real.power().hibernateAllowed());
        QVERIFY(!real.power().keepAwake(true));
        // Switching keep-awake off succeeds even without logind, and so does the shutdown
        // privilege.
        QVERIFY(real.power().keepAwake(false));
        QVERIFY(real.power().enableShutdownPrivilege(true));
        // Cleared, so the "Mixer" prefix checked next must come from setMasterMute.
        real.setLastError({});
        QVERIFY(!real.audio().setMasterMute(true));
        QVERIFY2(real.lastError().startsWith(u"Mixer"_s), qPrintable(real.lastError()));
        QVERIFY(!real.audio().playSound(u"/nonexistent/song.wav"_s));
        QVERIFY(!real.lastError().isEmpty());
        QVERIFY(!real.shell().emptyClipboard());
        QCOMPARE(real.lastError(), u"Emptying the clipboard: no X11 display"_s);
        QVERIFY(!real.display().monitorOff());
        QCOMPARE(real.lastError(), u"no X11 display"_s);
        // The idle time is unknown without a display, so the result is nullopt and not zero.
        QCOMPARE(real.display().idleSeconds(), std::nullopt);   // unknown, not 0
        QCOMPARE(real.display().idleSource(), QString());
    }

    // A private session bus for the whole run: Qt reads the bus address once per process.
    void initTestCase()
    {
        // Nothing here may reach the computer's own logind, X server or sound card.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/nocturo-test-bus");
        // No DISPLAY, so every X11 call has no server to reach.
        qunsetenv("DISPLAY");
        // An ALSA configuration with no cards keeps sound calls off the computer's real devices.
        test::writeAll(m_busDir.file(u"asound.conf"_s), "# no cards\n");
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(m_busDir.file(u"asound.conf"_s)));
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        // Without dbus-daemon the address stays empty, and changeNotice skips itself.
        if (daemon.isEmpty())
            return;
        test::endWithTest(m_bus);
        // --print-address makes the daemon write its address as its first line, and the socket
        // lives in the test's own folder.
        m_bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address"_s,
                             u"--address=unix:path="_s + m_busDir.file(u"bus"_s)});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    }

    void cleanupTestCase()
    {
        // Only a daemon that was started and is still running is stopped.
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished();
        }
    }

private:
    static void makeFiles(const QString &root, const QStringList &files)
    {
        for (const QString &name : files) {
            const QString path = root + u'/' + name;
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(test::writeAll(path, "x"));
        }
    }

    // What the helper run of this program wrote: its working folder, then its arguments.
    static QStringList readArgv(const QString &path)
    {
        // The helper renames its file into place only once it is complete. Waiting for the name
        // therefore means the contents are whole, or an empty list after ten seconds.
        if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 10000))
            return {};
        const QByteArray bytes = test::readAll(path);
        // Removed, so the next call waits for a new file and not this one
        // (startProgramOpensDocuments reads twice).
        QFile::remove(path);
        QStringList parts;
        for (const QByteArray &part : bytes.split('\0'))
            parts << QString::fromUtf8(part);
        // Every part ends with a zero byte, so split() leaves one empty part after the last
        // terminator.
        parts.removeLast();   // after the last terminator
        return parts;
    }

    test::TempFolder m_busDir;
    QProcess m_bus;
    QString m_busAddress;
};

// Run as the helper: the working folder and each argument, each ended by a zero byte,
// written whole under the name the test waits for.
static int writeArgv(const QByteArray &path, int argc, char **argv)
{
    QByteArray bytes = QFile::encodeName(QDir::currentPath()) + '\0';
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i)
        bytes += QByteArray(argv[i]) + '\0';
    const QString target = QFile::decodeName(path);
    // Written to a ".part" file and then renamed, so the waiting test never reads a half-written
    // file. The exit code is 0 on success and 1 on any failure.
    return test::writeAll(target + u".part"_s, bytes) && QFile::rename(target + u".part"_s, target) ? 0 : 1;
}

int main(int argc, char **argv)
{
    // Checked before QCoreApplication is created, so a helper run never starts the tests.
    const QByteArray argvFile = qgetenv("NCT_ARGV_FILE");
    if (!argvFile.isEmpty())
        return writeArgv(argvFile, argc, argv);
    QCoreApplication app(argc, argv);
    TestLinuxPlatform test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_linuxplatform.moc"
