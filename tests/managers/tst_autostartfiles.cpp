// Autostart files as the start-up manager's plain entries, on the real platform in
// temporary folders: what is listed, damaged files skipped and never changed, changes that
// keep every other byte, and names that must be file names.

#include "TestSupport.h"
#include "managers/StartupManager.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/RegStore.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
// Points the user's config folder and the all-users autostart folder at two temporary folders for
// one test, and creates "autostart" in each. The destructor unsets both variables.
struct Folders {
    test::TempFolder user, system;
    Folders()
    {
        qputenv("XDG_CONFIG_HOME", user.path().toUtf8());
        qputenv("NOCTURO_SYSTEM_AUTOSTART_DIR", system.file(u"autostart"_s).toUtf8());
        QDir().mkpath(user.file(u"autostart"_s));
        QDir().mkpath(system.file(u"autostart"_s));
    }
    ~Folders()
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("NOCTURO_SYSTEM_AUTOSTART_DIR");
    }
    QString userFile(const QString &name) const { return user.file(u"autostart/"_s + name); }
    QString systemFile(const QString &name) const { return system.file(u"autostart/"_s + name); }
};

// Name and command line pairs. The name is the file name without ".desktop".
QStringList names(const QList<platform::StartupEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.name + u'=' + e.commandLine;
    return out;
}
} // namespace

class TestAutostartFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listing()
    {
        Folders f;
        platform::LinuxPlatform real;
        auto &settings = real.settings();
        test::writeAll(f.userFile(u"Mail.desktop"_s), "[Desktop Entry]\nType=Application\nExec=mail --tray\n");
        // Hidden=true hides this entry from the list and from runEntry.
        test::writeAll(f.userFile(u"off.desktop"_s), "[Desktop Entry]\nType=Application\nExec=off\nHidden=true\n");
        test::writeAll(f.userFile(u"shared.desktop"_s), "[Desktop Entry]\nType=Application\nExec=mine\n");
        // The user's file and the all-users file share the name "shared".
        test::writeAll(f.systemFile(u"shared.desktop"_s), "[Desktop Entry]\nType=Application\nExec=theirs\n");
        // A comment before the group and blanks around "=" are accepted. The value keeps its inner
        // double space.
        test::writeAll(f.systemFile(u"agent.desktop"_s), "# comment\n[Desktop Entry]\nType = Application\nExec = agent  %U\n");
        // Only .desktop files are listed, so notes.txt is ignored despite its valid content.
        test::writeAll(f.userFile(u"notes.txt"_s), "[Desktop Entry]\nType=Application\nExec=x\n");
        QCOMPARE(names(settings.runEntries(false)), (QStringList{u"Mail=mail --tray"_s, u"shared=mine"_s}));
        // The all-users "shared" is shadowed by the user's file of that name.
        QCOMPARE(names(settings.runEntries(true)), QStringList{u"agent=agent  %U"_s});
        QCOMPARE(settings.runEntry(false, u"Mail"_s), std::optional<QString>(u"mail --tray"_s));
        QVERIFY(!settings.runEntry(false, u"mail"_s));   // names are used as they are
        // A hidden entry is not found by name either.
        QVERIFY(!settings.runEntry(false, u"off"_s));
    }

    void damagedFilesSkippedAndUnchanged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no group") << QByteArray("Type=Application\nExec=x\n") << u"no [Desktop Entry] group"_s;
        QTest::newRow("another group only") << QByteArray("[Desktop Action a]\nExec=x\n") << u"no [Desktop Entry] group"_s;
        QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\n") << u"no Exec= line"_s;
        QTest::newRow("a link") << QByteArray("[Desktop Entry]\nType=Link\nURL=x\n") << u"not of Type=Application"_s;
        QTest::newRow("invalid UTF-8") << QByteArray("[Desktop Entry]\nType=Application\nExec=\xff\xfe\n") << u"not UTF-8 text"_s;
        // The explicit length 42 keeps the NUL and the "y\n" after it in the content.
        QTest::newRow("binary") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\0y\n", 42) << u"binary data"_s;
        // A valid entry followed by a comment padded to over 1 MiB.
        QTest::newRow("1 MiB") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n#") + QByteArray(1 << 20, 'a')
                               << u"too big for an autostart entry"_s;
        // A null array marks the case where a folder takes the file's name.
        QTest::newRow("a directory") << QByteArray() << u"not a file"_s;
    }
    void damagedFilesSkippedAndUnchanged()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        Folders f;
        platform::LinuxPlatform real;
        auto &settings = real.settings();
        const QString path = f.userFile(u"x.desktop"_s);
        // isNull tells the directory case apart, since every other row has content.
        if (content.isNull())
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(test::writeAll(path, content));
        // A good file next to the damaged one shows that one bad file does not stop the listing.
        test::writeAll(f.userFile(u"good.desktop"_s), "[Desktop Entry]\nType=Application\nExec=good\n");

        QStringList skipped;
        QCOMPARE(names(settings.runEntries(false, &skipped)), QStringList{u"good=good"_s});
        // Each skipped file is reported as its path, a colon and the reason.
        QCOMPARE(skipped, QStringList{path + u": "_s + reason});
        // A file that is no entry at all is never written; one that only lacks what
        // would start it may be completed.
        const bool entry = reason.startsWith(u"no Exec"_s) || reason.startsWith(u"not of"_s);
        // Hiding and replacing are refused for files that are no entry at all. Removing, if it
        // reports success, must still leave the file in place.
        if (!entry) {
            QVERIFY(!settings.hideRunEntry(false, u"x"_s));
            QVERIFY(!settings.setRunEntry(false, u"x"_s, u"other"_s));
            QVERIFY(!settings.removeHiddenRunEntry(false, u"x"_s) || QFileInfo::exists(path));
        }
        // The damaged file or folder must be exactly as it was.
        if (content.isNull())
            QVERIFY(QFileInfo(path).isDir());
        else
            QCOMPARE(test::readAll(path), content);
    }

    void unreadableFileSkipped()
    {
        Folders f;
        platform::LinuxPlatform real;
        const QString path = f.userFile(u"secret.desktop"_s);
        const QByteArray content = "[Desktop Entry]\nType=Application\nExec=secret\n";
        QVERIFY(test::writeAll(path, content));
        // No permission bits at all, so an ordinary account cannot read the file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        QFile probe(path);
        // The root account reads the file anyway, so this case cannot be shown there and is
        // skipped.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this account reads files without read permission (root)");
        QStringList skipped;
        QCOMPARE(real.settings().runEntries(false, &skipped).size(), 0);
        QCOMPARE(skipped.size(), 1);
        QVERIFY(!real.settings().hideRunEntry(false, u"secret"_s));
        // Read permission is given back so that the unchanged content can be checked.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(test::readAll(path), content);
    }

    // Unchecking and checking again through the start-up manager leaves the file as it was
    // (its Exec= names a program every system has, so the value is kept as written).
    void uncheckAndCheckKeepTheFile()
    {
        Folders f;
        test::TempFolder config;
        platform::LinuxPlatform real;
        // A CRLF line end, a translated name, a list value, a blank line and a second group must
        // all survive an uncheck followed by a check.
        const QByteArray original = "[Desktop Entry]\r\nName=Editor\nName[de]=Bearbeiter\nIcon=accessories-text-editor\n"
                                    "Type=Application\nExec=sh --tray %U\nOnlyShowIn=GNOME;KDE;\n\n"
                                    "[Desktop Action new]\nName=New\nExec=editor --new\n";
        const QString path = f.userFile(u"editor.desktop"_s);
        QVERIFY(test::writeAll(path, original));
        // Both stores are files in a temporary folder, named after their hives.
        RegStore user(config.file(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s);
        RegStore machine(config.file(u"HKLM.reg"_s), u"HKEY_LOCAL_MACHINE"_s);
        Log log;
        StartupManager manager(real, user, machine, log);

        QList<StartupRow> rows = manager.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].icon, u"accessories-text-editor"_s);   // the dialog shows the entry's own icon
        // Unchecking adds Hidden=true and the marker after the entry group's last key, before the
        // blank line and the next group.
        manager.setChecked(rows[0], false);
        const QByteArray hidden = test::readAll(path);
        QVERIFY(hidden.contains("OnlyShowIn=GNOME;KDE;\nHidden=true\nX-Nocturo-Managed=true\n\n[Desktop Action new]"));
        rows = manager.rows();
        // The file now stands as a managed, unchecked row with the same command line.
        QCOMPARE(rows, (QList<StartupRow>{{u"editor"_s, u"sh --tray %U"_s, StartupScope::CurrentUser,
                                           StartupKind::Managed, 0, false, {}}}));
        manager.setChecked(rows[0], true);
        // Checking again removes what the uncheck added and leaves the exact original bytes and no
        // store key.
        QCOMPARE(test::readAll(path), original);
        QVERIFY(!user.keyExists(u"Software\\Vorn Soft\\Nocturo\\Shared\\Settings\\Startup\\editor"_s));

        // Removing a managed entry deletes its file only when it carries our marker.
        rows = manager.rows();
        manager.setDelay(rows, 30);
        // A hidden file without our marker, with a store key of its own, forms the second managed
        // row.
        test::writeAll(f.userFile(u"foreign.desktop"_s), "[Desktop Entry]\nType=Application\nExec=f\nHidden=true\n");
        user.writeString(u"Software\\Vorn Soft\\Nocturo\\Shared\\Settings\\Startup\\foreign"_s, u"Path"_s, u"f"_s);
        rows = manager.rows();
        QCOMPARE(rows.size(), 2);
        // Removing both rows deletes only the marked file. Both store keys are cleared either way.
        manager.remove(rows);
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(f.userFile(u"foreign.desktop"_s)));
        QCOMPARE(user.subKeys(u"Software\\Vorn Soft\\Nocturo\\Shared\\Settings\\Startup"_s), QStringList{});
    }

    // Making a managed entry plain writes its command line quoted by the Exec= rules, into a
    // new file when there is none.
    void execValueWritten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("well-formed, kept") << u"sh -c \"echo \\\\$HOME\""_s << u"sh -c \"echo \\\\$HOME\""_s;
        // PATH is set to /bin below, so "sh" becomes /bin/sh. ";" and "$(id)" are quoted, and the
        // "$" is escaped.
        QTest::newRow("shell syntax quoted") << u"sh ; $(id)"_s << u"/bin/sh \";\" \"\\\\$(id)\""_s;
        // A path with blanks is quoted whole.
        QTest::newRow("a path with blanks") << u"{root}/My Tools/run me"_s << u"\"{root}/My Tools/run me\""_s;
        // A file that is not executable is opened through xdg-open, and "%" is doubled as the Exec
        // rules need.
        QTest::newRow("a document") << u"{root}/notes 100%.txt"_s << u"xdg-open \"{root}/notes 100%%.txt\""_s;
    }
    void execValueWritten()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        test::TempFolder root;
        QDir().mkpath(root.file(u"My Tools"_s));
        test::writeAll(root.file(u"My Tools/run me"_s), "#!/bin/sh\n");
        QFile::setPermissions(root.file(u"My Tools/run me"_s), QFile::ReadOwner | QFile::ExeOwner);
        test::writeAll(root.file(u"notes 100%.txt"_s), "x");
        const QByteArray oldPath = qgetenv("PATH");
        // A fixed PATH makes the resolved program path the same on every machine.
        qputenv("PATH", "/bin");
        const QString r = root.path();
        QCOMPARE(StartupManager::execValueFor(QString(path).replace(u"{root}"_s, r)), QString(exec).replace(u"{root}"_s, r));
        qputenv("PATH", oldPath);
    }

    void namesMustBeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << u"../x"_s;
        QTest::newRow("a path") << u"a/b"_s;
        QTest::newRow("dot") << u"."_s;
        QTest::newRow("dot dot") << u".."_s;
        // An empty name is refused like any name that is not a single file name.
        QTest::newRow("empty") << QString();
    }
    void namesMustBeFileNames()
    {
        QFETCH(QString, name);
        Folders f;
        test::TempFolder config;
        platform::LinuxPlatform real;
        QVERIFY(!real.settings().setRunEntry(false, name, u"x"_s));
        QVERIFY(!real.settings().removeRunEntry(false, name));
        // Each refusal leaves an error message on the platform.
        QVERIFY(!real.lastError().isEmpty());

        // A store subkey of that name: checking it writes nothing anywhere.
        RegStore user(config.file(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s);
        RegStore machine(config.file(u"HKLM.reg"_s), u"HKEY_LOCAL_MACHINE"_s);
        Log log(config.file(u"nct.log"_s), {u"Linux"_s, u"test"_s, true});
        StartupManager manager(real, user, machine, log);
        // A managed row carrying the bad name, as if read from a store subkey of that name.
        StartupRow row{name, u"x"_s, StartupScope::CurrentUser, StartupKind::Managed, 0, false, {}};
        const QByteArray store = test::readAll(config.file(u"HKCU.reg"_s));
        // Checking would write a file and change the store. For this name both stay untouched.
        manager.setChecked(row, true);
        QCOMPARE(test::readAll(config.file(u"HKCU.reg"_s)), store);
        // Only the autostart folder exists in the user folder, and it stays empty.
        QCOMPARE(QDir(f.user.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"autostart"_s});
        QCOMPARE(QDir(f.userFile(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
        // The refusal is logged instead.
        QVERIFY(test::readAll(config.file(u"nct.log"_s)).contains("is no file name"));
    }
};

QTEST_GUILESS_MAIN(TestAutostartFiles)
#include "tst_autostartfiles.moc"
