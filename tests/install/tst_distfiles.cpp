// The files that make Nocturo a desktop program, checked by the tools that software
// centres, menus and man use: desktop-file-validate, appstreamcli and man. And the bash
// completion of nctcmd, run in bash as a person's Tab key would.

#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QString sourceFile(const QString &path)
{
    return qEnvironmentVariable("NOCTURO_SOURCE_DIR") + u"/"_s + path;
}
// A file the build made in its dist/ folder.
QString builtFile(const QString &path)
{
    return qEnvironmentVariable("NOCTURO_BUILD_DIR") + u"/dist/"_s + path;
}
} // namespace

class TestDistFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: the tool, its arguments; the file passes when the tool exits 0 and says
    // nothing on stderr (man prints its groff warnings there).
    void validators_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry")
            << u"desktop-file-validate"_s << QStringList{sourceFile(u"dist/nocturo.desktop"_s)};
        QTest::newRow("AppStream metadata")
            << u"appstreamcli"_s
            << QStringList{u"validate"_s, u"--no-net"_s, builtFile(u"org.nocturo.Nocturo.metainfo.xml"_s)};
        for (const auto &page : {u"nocturo"_s, u"nctcmd"_s})
            QTest::newRow(qPrintable(u"man page "_s + page))
                << u"man"_s
                << QStringList{u"--warnings"_s, u"-E"_s, u"UTF-8"_s, u"-l"_s, builtFile(u"man/"_s + page + u".1.gz"_s)};
    }
    void validators()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        if (QStandardPaths::findExecutable(tool).isEmpty())
            NCT_PEER_MISSING(tool + u" is not installed"_s);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        env.insert(u"MANWIDTH"_s, u"80"_s);
        p.setProcessEnvironment(env);
        p.start(tool, arguments);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitCode() == 0, QByteArray(out + err).constData());
        QVERIFY2(err.trimmed().isEmpty(), err.constData());
    }

    // Each row: the words on the line (the last is the one being completed), and the
    // completions offered.
    void completion_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("options") << QStringList{u"nctcmd"_s, u"--i"_s} << QStringList{u"--idle"_s, u"--in"_s};
        QTest::newRow("first word of a name") << QStringList{u"nctcmd"_s, u"--task"_s, u"Tu"_s}
                                              << QStringList{u"Turn"_s};
        QTest::newRow("second word of a name") << QStringList{u"nctcmd"_s, u"--task"_s, u"Turn"_s, u"O"_s}
                                               << QStringList{u"Off"_s, u"On"_s};
        QTest::newRow("third word of a name")
            << QStringList{u"nctcmd"_s, u"--task"_s, u"Turn"_s, u"Off"_s, u"M"_s} << QStringList{u"Monitor"_s};
        QTest::newRow("idle requests take no Turn On")
            << QStringList{u"nctcmd"_s, u"--idle"_s, u"5"_s, u"--task"_s, u"Turn"_s, u"O"_s} << QStringList{u"Off"_s};
        QTest::newRow("any letter case") << QStringList{u"nctcmd"_s, u"--TASK"_s, u"eject"_s, u"cd"_s}
                                         << QStringList{u"CD-ROM"_s};
        QTest::newRow("no names after another option")
            << QStringList{u"nctcmd"_s, u"--task"_s, u"Beep"_s, u"--in"_s, u""_s} << QStringList{};
        QTest::newRow("an unknown start") << QStringList{u"nctcmd"_s, u"--task"_s, u"Xyz"_s} << QStringList{};
    }
    void completion()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QStringList quoted;
        for (const QString &w : std::as_const(words))
            quoted << u"'"_s + w + u"'"_s;
        const QString script = u"source \"$1\" && COMP_WORDS=("_s + quoted.join(u' ') + u") && COMP_CWORD=%1 && _nctcmd "_s
                                   .arg(words.size() - 1)
                               + u"&& printf '%s\\n' \"${COMPREPLY[@]}\""_s;
        QProcess bash;
        bash.start(u"bash"_s, {u"--norc"_s, u"--noprofile"_s, u"-c"_s, script, u"bash"_s,
                               builtFile(u"completion/nctcmd"_s)});
        QVERIFY(bash.waitForFinished(20000));
        QVERIFY2(bash.exitCode() == 0, bash.readAllStandardError().constData());
        QStringList got = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        got.sort();
        QCOMPARE(got, offered);
    }
};

QTEST_GUILESS_MAIN(TestDistFiles)
#include "tst_distfiles.moc"
