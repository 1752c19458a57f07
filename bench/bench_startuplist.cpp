// Filling the start-up manager's list from 200 entries: 100 autostart files (50 for the
// current user, 50 for all users) and 100 managed entries in the two stores, on the real
// platform in temporary folders.

#include "managers/StartupManager.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

class BenchStartupList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fillFrom200Entries()
    {
        QTemporaryDir root;
        // Points the XDG config home into the temporary folder, so user autostart files are read
        // from "home/autostart" there rather than from the real user's configuration.
        qputenv("XDG_CONFIG_HOME", root.filePath(u"home"_s).toUtf8());
        // Sends all-users autostart files to the temporary "system" folder, which keeps the
        // benchmark away from the machine's own entries.
        qputenv("NOCTURO_SYSTEM_AUTOSTART_DIR", root.filePath(u"system"_s).toUtf8());
        QDir().mkpath(root.filePath(u"home/autostart"_s));
        QDir().mkpath(root.filePath(u"system"_s));
        for (int i = 0; i < 100; ++i) {
            // Indices 0 to 49 become home/autostart/user0.desktop to user49.desktop; 50 to 99
            // become system/all50.desktop to all99.desktop.
            QFile file(root.filePath(i < 50 ? u"home/autostart/user%1.desktop"_s.arg(i) : u"system/all%1.desktop"_s.arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Every file has the same content, with a translated name, an OnlyShowIn list and a %U
            // field code in Exec.
            file.write("[Desktop Entry]\nType=Application\nName=Entry\nName[de]=Eintrag\nIcon=app\n"
                       "Exec=/usr/bin/app --tray %U\nOnlyShowIn=GNOME;KDE;\n");
        }
        RegStore user(root.filePath(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s);
        RegStore machine(root.filePath(u"HKLM.reg"_s), u"HKEY_LOCAL_MACHINE"_s);
        for (int i = 0; i < 100; ++i) {
            // The first 50 managed entries go to the current-user store and the other 50 to the
            // machine store.
            RegStore &store = i < 50 ? user : machine;
            // Gives keys managed0 to managed99 below kStartupKey, joined with a backslash.
            const QString key = kStartupKey + u"\\managed"_s + QString::number(i);
            store.writeString(key, u"Path"_s, u"/usr/bin/app --n "_s + QString::number(i));
            store.writeString(key, u"Enabled"_s, u"1"_s);
            store.writeString(key, u"Delay"_s, QString::number(i));
        }
        platform::LinuxPlatform real;
        Log log;
        StartupManager manager(real, user, machine, log);
        // 100 files plus 100 managed entries make 200 rows. This is checked once before timing, so
        // only a complete list is measured.
        QCOMPARE(manager.rows().size(), 200);
        QBENCHMARK {
            manager.rows();
        }
    }
};

// Runs under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(BenchStartupList)
#include "bench_startuplist.moc"
