// The Python client of docs/ (written from docs/local-requests.md alone) against the real
// program: it sets a task and removes it again, and it refuses a socket folder that is
// not private before it sends anything.

#include "TestSupport.h"
#include "core/TaskRecord.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
const QString kPython = u"/usr/bin/python3"_s;

struct Run {
    int exitCode = -1;
    QString out, err;
};
} // namespace

class TestPythonClient : public QObject {
    Q_OBJECT

    test::TempFolder m_root;
    // m_config is handed to the program through --config, and storedParameters reads the task file
    // inside it.
    QString m_config = m_root.file(u"config"_s);
    // The same runtime folder goes to the program and, through NOCTURO_RUNTIME_DIR, to each
    // client, so both use the socket kept there.
    QString m_runtime = m_root.file(u"run"_s);
    QProcess m_program;

    // Runs docs/nctclient.py from NOCTURO_SOURCE_DIR with the given runtime folder, and returns
    // exit code and trimmed output; if the client hasn't finished in 20 s, it returns a default
    // Run with exitCode -1 and empty texts.
    Run client(const QStringList &arguments, const QString &runtime)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, runtime);
        p.setProcessEnvironment(env);
        p.start(kPython, QStringList{qEnvironmentVariable("NOCTURO_SOURCE_DIR") + u"/docs/nctclient.py"_s} + arguments);
        if (!p.waitForFinished(20000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    // Decodes Nocturo.cfg into one "name|parameter" string per record, so a comparison checks both
    // fields of every stored task.
    QStringList storedParameters() const
    {
        QStringList parameters;
        for (const TaskRecord &r : unpackTaskRecords(test::readAll(m_config + u"/Nocturo.cfg"_s)).records)
            parameters << r.name + u'|' + r.parameter;
        return parameters;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(kPython))
            QFAIL("/usr/bin/python3 is missing: scripts/install-deps.sh installs it");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NOCTURO_RUNTIME_DIR"_s, m_runtime);
        m_program.setProcessEnvironment(env);
        m_program.start(qEnvironmentVariable("NOCTURO_BIN_DIR") + u"/nocturo"_s,
                        {u"--headless"_s, u"--simulate"_s, u"--config"_s, m_config});
        QVERIFY(m_program.waitForStarted());
        // The program's socket appearing in the runtime folder is the sign that it can take
        // requests; the test cases run only after it does, for up to 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_runtime + u"/TfrmNocturo"_s), 20000);
    }
    void cleanupTestCase()
    {
        m_program.terminate();
        m_program.waitForFinished(20000);
    }

    void setsAndRemovesATask()
    {
        // The non-ASCII parameter checks that the text is stored unchanged after passing through
        // the client.
        const Run added = client({u"add"_s, u"Message"_s, u"Grüße aus Python"_s, u"--in"_s, u"3600"_s}, m_runtime);
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        bool number = false;
        const int id = added.out.toInt(&number);
        QVERIFY2(number && id > 0, qPrintable(added.out));
        // This polls for up to 5 s, as the task file is read from disk rather than from the reply.
        QTRY_COMPARE_WITH_TIMEOUT(storedParameters(), QStringList{u"Message|Grüße aus Python"_s}, 5000);

        const Run removed = client({u"remove"_s, QString::number(id)}, m_runtime);
        QCOMPARE(removed.out, u"1"_s);
        QCOMPARE(removed.exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(storedParameters().isEmpty(), 5000);

        // Removing an id that is already gone prints "0" and exits with 1.
        const Run again = client({u"remove"_s, QString::number(id)}, m_runtime);
        QCOMPARE(again.out, u"0"_s);
        QCOMPARE(again.exitCode, 1);
        const Run unknown = client({u"add"_s, u"Fly Away"_s, u"x"_s, u"--in"_s, u"60"_s}, m_runtime);
        // Only the output is checked here: a task name the program doesn't know gives -3.
        QCOMPARE(unknown.out, u"-3"_s);
    }

    void refusesAFolderOthersMayReach()
    {
        const QString open = m_root.file(u"open"_s);
        QVERIFY(QDir().mkpath(open));
        // With 0755, group and others can read and enter the folder, so the client must stop with
        // exit code 1 and name the folder as not private.
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0755) == 0);
        const Run run = client({u"remove"_s, u"1"_s}, open);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"is not a private folder of this user"_s), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestPythonClient)
#include "tst_pythonclient.moc"
