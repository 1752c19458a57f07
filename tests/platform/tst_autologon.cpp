// Automatic logon through the display manager's file, in a temporary root per display
// manager (NOCTURO_SYSTEM_ROOT): which one is set up, whether it is on (drop-ins too), and
// switching it, directly and through a stand-in pkexec that runs the real helper. The
// password check with PAM through a test folder of service files (pam_permit, pam_deny).

#include "TestSupport.h"
#include "platform/linux/DisplayManagerConfig.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxSystemSettings.h"
#include "platform/linux/PamPasswordCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using nct::platform::DisplayManagerConfig;

using Files = QList<QPair<QString, QByteArray>>;

namespace {
// Returns the login name of the effective user (geteuid, not getuid), or an empty string when the
// password database has no entry for that id.
QString me()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Writes `files` ("path" -> bytes; a "->target" value makes a symbolic link) under `root`.
void lay(const QString &root, const Files &files)
{
    // Each path is appended to `root` as it stands, so every path in a Files list starts with "/"
    // to land inside the root.
    for (const auto &[path, bytes] : files) {
        const QString full = root + path;
        // Parent folders are made first, so a deep path such as
        // "/usr/share/lightdm/lightdm.conf.d/50-x.conf" needs no earlier entries.
        QDir().mkpath(QFileInfo(full).path());
        // The link target is the text after "->", used as given and not placed under `root`.
        // "->/lib/systemd/system/sddm.service" therefore makes a link whose target need not exist;
        // only its name is there to be read.
        if (bytes.startsWith("->"))
            QFile::link(QString::fromUtf8(bytes.mid(2)), full);
        else
            nct::test::writeAll(full, bytes);
    }
}

// Files under `root` whose names look like a temporary file of a write.
QStringList strays(const QString &root)
{
    QStringList out;
    // Hidden files and every subfolder are walked, so a dot-named temporary file beside a drop-in
    // is caught as well.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        // A name counts when its last suffix has exactly six characters, as in
        // "lightdm.conf.aB3xYz" (suffix "aB3xYz"). Real configuration files, whose suffix is
        // "conf", never match.
        if (QFileInfo(name).suffix().size() == 6 && !name.endsWith(u".conf"_s))
            out << name;
    }
    return out;
}

// LightDM text with a comment line that holds "=", a commented-out autologin-user in [Seat:*] and
// further sections after it. The switching rows expect the live key to go in right after
// "greeter-session=example", the last line of [Seat:*], with the commented key left where it is.
const QByteArray kLightDm = "[LightDM]\n# a comment = here\nrun-directory=/run/lightdm\n\n[Seat:*]\n#autologin-user=\n"
                            "greeter-session=example\n\n[XDMCPServer]\nenabled=false\n";
// GDM text with CR LF line ends and commented, indented keys in [daemon]. The expected output adds
// the live keys after "#  AutomaticLogin = user1", again with CR LF.
const QByteArray kGdm = "# GDM configuration storage\r\n[daemon]\r\n#WaylandEnable=false\r\n#  AutomaticLoginEnable = true\r\n"
                        "#  AutomaticLogin = user1\r\n\r\n[security]\r\n";
} // namespace

// Every test builds its own temporary root, so the computer's real display manager files are never
// read or written.
class TestAutoLogon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detect_data()
    {
        // The bytes of /etc/X11/default-display-manager. An empty value means the file is not
        // written at all.
        QTest::addColumn<QByteArray>("named");       // /etc/X11/default-display-manager
        // The target of the display-manager.service link. An empty value means there is no link.
        QTest::addColumn<QByteArray>("link");        // display-manager.service's target
        QTest::addColumn<QString>("name");
        // The reason available() must give; the same rows must make state() fail.
        QTest::addColumn<QString>("why");            // empty: available
        QTest::newRow("GDM by name") << QByteArray("/usr/sbin/gdm3\n") << QByteArray() << u"GDM"_s << QString();
        // Both sources are present here and the expected name is LightDM, so the named file wins
        // over the systemd link.
        QTest::newRow("LightDM by name, before a link") << QByteArray("/usr/sbin/lightdm\n")
                                                        << QByteArray("/lib/systemd/system/sddm.service") << u"LightDM"_s << QString();
        QTest::newRow("SDDM by link") << QByteArray() << QByteArray("/lib/systemd/system/sddm.service") << u"SDDM"_s << QString();
        QTest::newRow("GDM by link, Fedora") << QByteArray() << QByteArray("/usr/lib/systemd/system/gdm.service") << u"GDM"_s << QString();
        // The name reported is the last path component of "/usr/bin/xdm", and it appears in the
        // reason.
        QTest::newRow("unsupported") << QByteArray("/usr/bin/xdm\n") << QByteArray() << u"xdm"_s
                                     << u"The display manager xdm is not supported (GDM, LightDM and SDDM are)"_s;
        QTest::newRow("none") << QByteArray() << QByteArray() << QString()
                              << u"No display manager is set up on this computer"_s;
    }
    // Which display manager is set up, and why automatic logon cannot be switched.
    void detect()
    {
        QFETCH(QByteArray, named);
        QFETCH(QByteArray, link);
        QFETCH(QString, name);
        QFETCH(QString, why);
        const nct::test::TempFolder root;
        // GDM and LightDM configuration files exist in every row. Detection can therefore only
        // come from the named file or the link, never from which configuration files happen to be
        // present.
        Files files{{u"/etc/gdm3/daemon.conf"_s, kGdm}, {u"/etc/gdm/custom.conf"_s, kGdm},
                                                {u"/etc/lightdm/lightdm.conf"_s, kLightDm}};
        if (!named.isEmpty())
            files.append({u"/etc/X11/default-display-manager"_s, named});
        if (!link.isEmpty())
            files.append({u"/etc/systemd/system/display-manager.service"_s, "->" + link});
        lay(root.path(), files);
        // The temporary root is the system root, so every /etc path above is looked up beneath it.
        const DisplayManagerConfig config(root.path());
        QCOMPARE(config.name(), name);
        QString said;
        // available() returns true exactly for the rows with no reason, and it fills `said` with
        // that reason otherwise.
        QCOMPARE(config.available(&said), why.isEmpty());
        QCOMPARE(said, why);
        QString error;
        // state() fails for exactly the rows that are not available.
        QCOMPARE(config.state(&error).has_value(), why.isEmpty());
    }

    void switching_data()
    {
        // The user must be a real account on this computer, because switchOn refuses any other
        // name (see refusedUsers).
        const QString user = me();
        const QByteArray u = user.toUtf8();
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("mainFile");
        // The user state() reports before any switch. It may come from a drop-in, not from the
        // main file.
        QTest::addColumn<QString>("userBefore");   // the effective user before the switch
        QTest::addColumn<bool>("onBefore");
        // The exact bytes the main file must hold after switchOn, so any reordering or
        // reformatting of untouched lines fails the test.
        QTest::addColumn<QByteArray>("afterOn");
        QTest::addColumn<QByteArray>("afterOff");
        // An empty value means switchOff clears the user (LightDM, SDDM). GDM keeps the name and
        // only flips its own enable key.
        QTest::addColumn<QString>("userAfterOff");
        // A drop-in names another user; the main file has the last word.
        QTest::newRow("LightDM")
            << Files{{u"/etc/X11/default-display-manager"_s, "/usr/sbin/lightdm\n"},
                                                 {u"/usr/share/lightdm/lightdm.conf.d/50-x.conf"_s, "[Seat:*]\nautologin-user=dropin\n"},
                                                 {u"/etc/lightdm/lightdm.conf"_s, kLightDm}}
            << u"/etc/lightdm/lightdm.conf"_s << u"dropin"_s << true
            << QByteArray(kLightDm).replace("greeter-session=example\n", QByteArray("greeter-session=example\nautologin-user=" + u + "\n"))
            << QByteArray(kLightDm).replace("greeter-session=example\n", "greeter-session=example\nautologin-user=\n")
            << QString();
        // CR LF lines kept; off keeps the user name, GDM has a switch of its own.
        QTest::newRow("GDM")
            << Files{{u"/etc/X11/default-display-manager"_s, "/usr/sbin/gdm3\n"},
                                                 {u"/etc/gdm3/daemon.conf"_s, kGdm}}
            << u"/etc/gdm3/daemon.conf"_s << QString() << false
            << QByteArray(kGdm).replace("user1\r\n", QByteArray("user1\r\nAutomaticLoginEnable=true\r\nAutomaticLogin=" + u + "\r\n"))
            << QByteArray(kGdm).replace("user1\r\n", QByteArray("user1\r\nAutomaticLoginEnable=false\r\nAutomaticLogin=" + u + "\r\n"))
            << user;
        // Existing keys change in place, whatever their spacing.
        const QByteArray customOn = "[daemon]\nAutomaticLoginEnable = True\nAutomaticLogin= someone\n[xdmcp]\nEnable=false\n";
        // Detection comes through the /usr/lib link only. "True" already reads as on, and the
        // rewrite keeps each key's spacing around "=", changing only the value. The [xdmcp]
        // section stays as it was.
        QTest::newRow("GDM, keys set")
            << Files{{u"/etc/systemd/system/display-manager.service"_s, "->/usr/lib/systemd/system/gdm.service"},
                                                 {u"/etc/gdm/custom.conf"_s, customOn}}
            << u"/etc/gdm/custom.conf"_s << u"someone"_s << true
            << QByteArray(customOn).replace("= True", "= true").replace("= someone", QByteArray("= " + u))
            << QByteArray(customOn).replace("= True", "= false").replace("= someone", QByteArray("= " + u))
            << user;
        // No main file yet: it is made.
        QTest::newRow("SDDM")
            << Files{{u"/etc/systemd/system/display-manager.service"_s, "->/lib/systemd/system/sddm.service"},
                                                 {u"/usr/lib/sddm/sddm.conf.d/10-a.conf"_s, "[Autologin]\nUser=first\n"},
                                                 {u"/etc/sddm.conf.d/20-b.conf"_s, "[Autologin]\nUser=second\nSession=plasma\n"}}
            << u"/etc/sddm.conf"_s << u"second"_s << true
            << QByteArray("[Autologin]\nUser=" + u + "\n") << QByteArray("[Autologin]\nUser=\n") << QString();
    }
    // On and off edit only their keys in the main file, read back as the display manager
    // would, leave no temporary file and keep the file's mode.
    void switching()
    {
        QFETCH(Files, files);
        QFETCH(QString, mainFile);
        QFETCH(QString, userBefore);
        QFETCH(bool, onBefore);
        QFETCH(QByteArray, afterOn);
        QFETCH(QByteArray, afterOff);
        QFETCH(QString, userAfterOff);
        const nct::test::TempFolder root;
        lay(root.path(), files);
        const QString main = root.path() + mainFile;
        // The SDDM row has no main file, so it is created by switchOn.
        const bool existed = QFileInfo::exists(main);
        // An existing main file is set to owner read/write plus group read, so the mode check
        // further down can tell whether a rewrite keeps the file's own mode.
        if (existed)
            QVERIFY(QFile::setPermissions(main, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const DisplayManagerConfig config(root.path());
        // mainFile() returns the full path under the temporary root, such as root +
        // "/etc/sddm.conf" for SDDM.
        QCOMPARE(config.mainFile(), main);
        QString error;
        auto state = config.state(&error);
        QVERIFY2(state, qPrintable(error));
        // These values come from the files as laid out. For LightDM the main file's key is
        // commented out, so the drop-in's "dropin" is in force. For SDDM the /etc drop-in 20-b
        // overrides the /usr/lib one, which gives "second".
        QCOMPARE(state->on, onBefore);
        QCOMPARE(state->user, userBefore);

        QVERIFY2(config.switchOn(me(), &error), qPrintable(error));
        // The file is compared byte for byte with the row's expected text.
        QCOMPARE(nct::test::readAll(main), afterOn);
        state = config.state(&error);
        QVERIFY(state && state->on);
        QCOMPARE(state->user, me());
        // The mask keeps only Qt's User, Group and Other flags. An existing file must keep the
        // mode set above; a newly made one must also be readable by others.
        QCOMPARE(QFileInfo(main).permissions() & 0x0777,
                 existed ? QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                         : QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);

        QVERIFY2(config.switchOff(&error), qPrintable(error));
        QCOMPARE(nct::test::readAll(main), afterOff);
        state = config.state(&error);
        QVERIFY(state && !state->on);
        QCOMPARE(state->user, userAfterOff);
        // No temporary file may be left behind anywhere under the root after both writes.
        QCOMPARE(strays(root.path()), QStringList{});
        for (const auto &[path, bytes] : files)   // the drop-ins and the other files stay
            if (root.path() + path != main && !bytes.startsWith("->"))
                QCOMPARE(nct::test::readAll(root.path() + path), bytes);
    }

    void refusedUsers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("unknown") << u"no-such-user-here"_s;
        // The name begins with a real user, but its line break would add a second key to the file.
        QTest::newRow("a line break") << me() + u"\nautologin-session=x"_s;
        QTest::newRow("empty") << QString();
    }
    // Only a user of this computer, written as one plain value.
    void refusedUsers()
    {
        QFETCH(QString, user);
        const nct::test::TempFolder root;
        // The named file holds a bare "lightdm", with no path and no line break.
        lay(root.path(), {{u"/etc/X11/default-display-manager"_s, "lightdm"}, {u"/etc/lightdm/lightdm.conf"_s, kLightDm}});
        QString error;
        QVERIFY(!DisplayManagerConfig(root.path()).switchOn(user, &error));
        QVERIFY(error.contains(u"is no user of this computer"_s));
        // A refused name must leave the file byte for byte as laid out. root.file() takes a path
        // relative to the root, with no leading "/".
        QCOMPARE(nct::test::readAll(root.file(u"etc/lightdm/lightdm.conf"_s)), kLightDm);
    }

    // Without root the switch goes through pkexec and the helper, with a verb only; the
    // helper takes the user from PKEXEC_UID. A refusal by polkit is a failure with reason.
    void throughPkexec()
    {
        const nct::test::TempFolder root;
        lay(root.path(), {{u"/etc/X11/default-display-manager"_s, "/usr/sbin/lightdm\n"},
                          {u"/etc/lightdm/lightdm.conf"_s, kLightDm}});
        const nct::test::TempFolder bin;
        // Each run of the pkexec script appends its arguments here, one per line.
        const QString record = bin.file(u"pkexec.args"_s);
        // The script records its arguments first. With NCT_PKEXEC_REFUSE set it writes "Not
        // authorized" to stderr and exits with 126. Otherwise it sets PKEXEC_UID to the caller's
        // own id and execs the arguments, so the real helper runs as this user against the
        // temporary root.
        QVERIFY(nct::test::writeAll(bin.file(u"pkexec"_s),
                                    "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.toUtf8() + "'\n"
                                    "[ -n \"$NCT_PKEXEC_REFUSE\" ] && { echo 'Not authorized' >&2; exit 126; }\n"
                                    "PKEXEC_UID=$(id -u) exec \"$@\"\n"));
        QVERIFY(QFile::setPermissions(bin.file(u"pkexec"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldPath = qgetenv("PATH");
        // The bin folder goes first in PATH, so the name "pkexec" resolves to the script before
        // any system copy.
        qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
        // The helper inherits this variable and so edits the temporary root, not /etc.
        qputenv("NOCTURO_SYSTEM_ROOT", root.path().toUtf8());
        // The guard restores PATH and clears both variables on every way out of this function,
        // including an early return from a failed QVERIFY.
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", oldPath);
            qunsetenv("NOCTURO_SYSTEM_ROOT");
            qunsetenv("NCT_PKEXEC_REFUSE");
        });
        nct::platform::LinuxPlatform real;
        nct::platform::LinuxSystemSettings settings(real);
        const QString helper = nct::platform::LinuxSystemSettings::autoLogonHelper();
        // The helper must exist as an executable file, because the script execs it for real.
        QVERIFY2(QFileInfo(helper).isExecutable(), qPrintable(helper));
        QString error;
        QVERIFY2(settings.switchAutoLogonWithHelper(true, real.system().userName(), &error), qPrintable(error));
        QVERIFY(settings.autoLogonOn());
        // The helper was given only a verb (checked below), so the user name in the file must have
        // come from PKEXEC_UID.
        QVERIFY(nct::test::readAll(root.file(u"etc/lightdm/lightdm.conf"_s)).contains(QByteArray("\nautologin-user=" + me().toUtf8() + "\n")));
        QVERIFY2(settings.switchAutoLogonWithHelper(false, QString(), &error), qPrintable(error));
        QVERIFY(!settings.autoLogonOn());
        const auto recorded = [&] { return QString::fromUtf8(nct::test::readAll(record)).split(u'\n', Qt::SkipEmptyParts); };
        // Two calls mean four lines: the helper path and then the verb each time, with no user
        // name passed on.
        QCOMPARE(recorded(), (QStringList{helper, u"on"_s, helper, u"off"_s}));

        // Another user's name never reaches pkexec.
        QVERIFY(!settings.switchAutoLogonWithHelper(true, u"someone-else"_s, &error));
        // Set only now, so the earlier calls ran without the refusal branch.
        qputenv("NCT_PKEXEC_REFUSE", "1");
        QVERIFY(!settings.switchAutoLogonWithHelper(true, real.system().userName(), &error));
        // The reason is the text the script wrote to stderr.
        QVERIFY2(error.startsWith(u"Not authorized"_s), qPrintable(error));
        // The four earlier lines plus two from the refused call make six. The "someone-else" call
        // added none, so it was turned down before pkexec ran.
        QCOMPARE(recorded().size(), 6);
        QVERIFY(!settings.autoLogonOn());
    }

    void helperRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("uid");   // PKEXEC_UID; "unset" leaves it out
        QTest::newRow("not through pkexec") << QStringList{u"on"_s} << u"unset"_s;
        // An id with extra text after a number must not be accepted.
        QTest::newRow("an id that is no number") << QStringList{u"on"_s} << u"0; rm"_s;
        QTest::newRow("another verb") << QStringList{u"status"_s} << u"0"_s;
        // Even a valid verb is refused when a user name follows it, because the helper takes the
        // user only from PKEXEC_UID.
        QTest::newRow("a user name as well") << QStringList{u"on"_s, u"root"_s} << u"0"_s;
        QTest::newRow("no verb") << QStringList{} << u"0"_s;
    }
    // The helper does nothing with any other input.
    void helperRefuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, uid);
        const nct::test::TempFolder root;
        // A bare display manager name again, as in refusedUsers.
        lay(root.path(), {{u"/etc/X11/default-display-manager"_s, "lightdm"}, {u"/etc/lightdm/lightdm.conf"_s, kLightDm}});
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NOCTURO_SYSTEM_ROOT"_s, root.path());
        if (uid != u"unset"_s)
            env.insert(u"PKEXEC_UID"_s, uid);
        else
            env.remove(u"PKEXEC_UID"_s);
        helper.setProcessEnvironment(env);
        // The helper is started directly, without pkexec, under the environment built above.
        helper.start(nct::platform::LinuxSystemSettings::autoLogonHelper(), args);
        QVERIFY(helper.waitForFinished(10000));
        // Every row must end with exit code 2.
        QCOMPARE(helper.exitCode(), 2);
        // The configuration file must be unchanged after every refused input.
        QCOMPARE(nct::test::readAll(root.file(u"etc/lightdm/lightdm.conf"_s)), kLightDm);
    }

    void pam_data()
    {
        QTest::addColumn<QByteArray>("service");
        QTest::addColumn<bool>("accepted");
        // With pam_permit in both phases any password passes, so the test never needs the
        // account's real password.
        QTest::newRow("permit") << QByteArray("auth required pam_permit.so\naccount required pam_permit.so\n") << true;
        // Each denied row fails in a different phase, so both the authentication and the account
        // results must be checked.
        QTest::newRow("auth denied") << QByteArray("auth required pam_deny.so\naccount required pam_permit.so\n") << false;
        QTest::newRow("account denied") << QByteArray("auth required pam_permit.so\naccount required pam_deny.so\n") << false;
    }
    // Our own service file decides, authentication and account both; the reason of a
    // refusal never holds the password.
    void pam()
    {
        QFETCH(QByteArray, service);
        QFETCH(bool, accepted);
        const nct::test::TempFolder folder;
        // The service file is named "nocturo" inside the folder that NOCTURO_PAM_DIR points to.
        QVERIFY(nct::test::writeAll(folder.file(u"nocturo"_s), service));
        qputenv("NOCTURO_PAM_DIR", folder.path().toUtf8());
        // The guard clears the variable on every way out, so later tests use the normal PAM
        // lookup.
        const auto restore = qScopeGuard([] { qunsetenv("NOCTURO_PAM_DIR"); });
        const QString password = u"Pa55-w0rd-that-stays-secret"_s;
        nct::platform::LinuxPlatform real;
        QCOMPARE(real.settings().checkPassword(me(), password), accepted);
        // Checked in every row, including the accepted one.
        QVERIFY(!real.lastError().contains(password));
        if (!accepted)
            QVERIFY(real.lastError().startsWith(u"Password check for "_s + me()));
    }
};

// No QGuiApplication is created, so the platform code runs here without any display.
QTEST_GUILESS_MAIN(TestAutoLogon)
#include "tst_autologon.moc"
