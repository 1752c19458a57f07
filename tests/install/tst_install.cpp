// The installed program, as a user of the package meets it: this build folder installed
// with `cmake --install` into a temporary prefix, and the installed nocturo and nctcmd
// started from there, headless and simulated, with nothing of the build or source tree
// in their environment.

#include "TestSupport.h"
#include "core/TaskRecord.h"
#include "settings/Language.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestInstall : public QObject {
    Q_OBJECT

    nct::test::TempFolder m_prefix;
    nct::test::TempFolder m_run;   // configuration, runtime and machine folders
    QProcessEnvironment m_env;

    QString installed(const QString &path) const { return m_prefix.file(path); }

    // What the installed programs see: no display, no path into the build or source
    // tree, and this test's own folders for everything they would write.
    QProcessEnvironment installedEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : env.keys())
            if (name.startsWith(u"NOCTURO_"_s) || name == u"DISPLAY"_s || name == u"WAYLAND_DISPLAY"_s)
                env.remove(name);
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, m_run.file(u"run"_s));
        env.insert(u"NOCTURO_MACHINE_DIR"_s, m_run.file(u"machine"_s));
        env.insert(u"NOCTURO_CONFIG_DIR"_s, m_run.file(u"config"_s));
        env.insert(u"NOCTURO_SIMULATE"_s, u"1"_s);
        return env;
    }

    QStringList log() const { return nct::test::readLines(m_run.file(u"config/nct.log"_s)); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString cmake = qEnvironmentVariable("NOCTURO_CMAKE", u"cmake"_s);
        const QString build = qEnvironmentVariable("NOCTURO_BUILD_DIR");
        QVERIFY2(!build.isEmpty(), "NOCTURO_BUILD_DIR names the build folder to install");
        QProcess install;
        install.start(cmake, {u"--install"_s, build, u"--prefix"_s, m_prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAllStandardError().constData());
        m_env = installedEnvironment();
    }

    // Each hicolor size holds the icon rendered at that size, the scalable one the SVG.
    void icons()
    {
        const QString hicolor = installed(u"share/icons/hicolor"_s);
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString path = hicolor + u"/%1x%1/apps/nocturo.png"_s.arg(size);
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY2(image.hasAlphaChannel(), "a program icon keeps its transparent corners");
        }
        QVERIFY(nct::test::readAll(hicolor + u"/scalable/apps/nocturo.svg"_s).contains("<svg"));
    }

    // What the package holds besides the programs and the language files; the tests'
    // sample library and the test programs are never installed.
    void layout()
    {
        for (const char *path : {"bin/nocturo", "bin/nctcmd", "share/nocturo/Language/English.lng",
                                 "share/nocturo/Language/German.lng", "share/applications/nocturo.desktop",
                                 "share/metainfo/org.nocturo.Nocturo.metainfo.xml", "share/man/man1/nocturo.1.gz",
                                 "share/man/man1/nctcmd.1.gz", "share/bash-completion/completions/nctcmd",
                                 "lib/systemd/user/nocturo.service", "share/doc/nocturo/copyright",
                                 "share/nocturo/help/help.html", "libexec/nocturo/nctautologon", "etc/pam.d/nocturo",
                                 "share/polkit-1/actions/org.nocturo.Nocturo.autologon.policy"})
            QVERIFY2(QFileInfo::exists(installed(QLatin1String(path))), path);
        // The manual is where the installed program looks for it, beside its language files.
        QCOMPARE(nct::helpFileName(installed(u"share/nocturo/Language/"_s), u"English.lng"_s),
                 installed(u"share/nocturo/help/help.html"_s));

        QStringList strays;
        QDirIterator it(m_prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            if (name.contains(u"customtask"_s) || name.startsWith(u"tst_"_s) || name.startsWith(u"bench_"_s))
                strays << name;
        }
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(u", "_s)));

        // The modules loaded when first needed lie in the library folder.
        const QString modules = installed(qEnvironmentVariable("NOCTURO_INSTALL_LIBDIR") + u"/nocturo/"_s);
        for (const QString &module : {u"libnctdesktop.so"_s, u"libnctsound.so"_s})
            QVERIFY2(QFileInfo(modules + module).isFile(), qPrintable(modules + module));
    }

    // With a display the installed program loads its windows from the installed module.
    void installedProgramShowsItsWindow()
    {
        nct::test::TempFolder config;
        QProcessEnvironment env = m_env;
        env.insert(u"DISPLAY"_s, u":nocturo-test"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"NOCTURO_CONFIG_DIR"_s, config.path());
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, config.file(u"run"_s));
        QProcess nocturo;
        nocturo.setProcessEnvironment(env);
        nocturo.start(installed(u"bin/nocturo"_s), {u"--simulate"_s, u"--config"_s, config.path()});
        QVERIFY(nocturo.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config.file(u"run/TfrmNocturo"_s)) || nocturo.state() == QProcess::NotRunning, 20000);
        QVERIFY2(nocturo.state() == QProcess::Running, nocturo.readAllStandardError().constData());
        const QString module = QFileInfo(installed(qEnvironmentVariable("NOCTURO_INSTALL_LIBDIR") + u"/nocturo/libnctdesktop.so"_s)).canonicalFilePath();
        QVERIFY(nct::test::readAll(u"/proc/%1/maps"_s.arg(nocturo.processId())).contains(module.toUtf8()));
        ::kill(static_cast<pid_t>(nocturo.processId()), SIGTERM);
        QVERIFY(nocturo.waitForFinished(20000));
        QCOMPARE(nocturo.exitCode(), 0);
    }

    // One version everywhere: --version, the AppStream release and the man pages say the
    // project's version (the log lines too, below).
    void version()
    {
        const QString version = qEnvironmentVariable("NOCTURO_PROJECT_VERSION");
        QVERIFY(!version.isEmpty());
        QProcess program;
        program.setProcessEnvironment(m_env);
        program.start(installed(u"bin/nocturo"_s), {u"--version"_s});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput().trimmed()), QString(u"nocturo "_s + version));

        const QByteArray metainfo = nct::test::readAll(installed(u"share/metainfo/org.nocturo.Nocturo.metainfo.xml"_s));
        QVERIFY(metainfo.contains(QString(u"<release version=\""_s + version + u"\""_s).toUtf8()));
        QProcess man;
        man.start(u"gzip"_s, {u"-dc"_s, installed(u"share/man/man1/nctcmd.1.gz"_s)});
        QVERIFY(man.waitForFinished(20000));
        QVERIFY(man.readAllStandardOutput().contains(QString(u"\"Nocturo "_s + version + u"\""_s).toUtf8()));
    }

    // The installed program finds its language files, starts and takes a task from the
    // installed nctcmd; its autostart entry names the installed program; SIGTERM (how the
    // user service stops it) ends it in order, with "Log Off" and "Stop" in the log.
    void installedProgramRuns()
    {
        QProcess nocturo;
        nocturo.setProcessEnvironment(m_env);
        nocturo.start(installed(u"bin/nocturo"_s),
                      {u"--headless"_s, u"--simulate"_s, u"--config"_s, m_run.file(u"config"_s)});
        QVERIFY(nocturo.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!log().filter(u" - Start"_s).isEmpty() || nocturo.state() == QProcess::NotRunning, 30000);
        QVERIFY2(nocturo.state() == QProcess::Running, nocturo.readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_run.file(u"run/TfrmNocturo"_s)), 20000);
        const QString program = QFileInfo(installed(u"bin/nocturo"_s)).canonicalFilePath();
        QCOMPARE(log().filter(u" NCT "_s + qEnvironmentVariable("NOCTURO_PROJECT_VERSION") + u" - Start"_s).size(), 1);
        QCOMPARE(log().filter(u"setRunEntry(true, nocturo, "_s + program + u" /Startup)"_s).size(), 1);

        QProcess nctcmd;
        nctcmd.setProcessEnvironment(m_env);
        nctcmd.start(installed(u"bin/nctcmd"_s), {u"--task"_s, u"Beep"_s, u"--in"_s, u"600"_s});
        QVERIFY(nctcmd.waitForFinished(30000));
        QCOMPARE(nctcmd.exitCode(), 0);
        QCOMPARE(nctcmd.readAllStandardOutput(), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(
            nct::unpackTaskRecords(nct::test::readAll(m_run.file(u"config/Nocturo.cfg"_s))).records.size(), 1, 10000);
        QCOMPARE(log().filter(u" - Set Task: Beep"_s).size(), 1);

        ::kill(static_cast<pid_t>(nocturo.processId()), SIGTERM);
        QVERIFY(nocturo.waitForFinished(20000));
        QCOMPARE(nocturo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(nocturo.exitCode(), 0);
        const QStringList lines = log();
        QCOMPARE(lines.filter(u" - Log Off - Unknown reason"_s).size(), 1);
        QVERIFY(lines.last().endsWith(u" - Stop"_s));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
