// Where the program and nctcmd look for the request socket: the same folder for both,
// chosen from the environment in a fixed order.

#include "control/SocketFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

using namespace nct;
using namespace Qt::StringLiterals;

// Qt Test fixture that sets NOCTURO_RUNTIME_DIR and XDG_RUNTIME_DIR for each data row, then checks
// socketFolder and socketFilePath against the folder the row expects.
class TestSocketFolder : public QObject {
    Q_OBJECT

    QByteArray m_own = qgetenv("NOCTURO_RUNTIME_DIR");
    // Both fields are read when the fixture is constructed, before any row writes the variables,
    // so cleanup can put back the values the process started with.
    QByteArray m_runtime = qgetenv("XDG_RUNTIME_DIR");

private Q_SLOTS:
    void cleanup()
    {
        qputenv("NOCTURO_RUNTIME_DIR", m_own);
        qputenv("XDG_RUNTIME_DIR", m_runtime);
    }

    void order_data()
    {
        QTest::addColumn<QString>("own");       // NOCTURO_RUNTIME_DIR
        QTest::addColumn<QString>("runtime");   // XDG_RUNTIME_DIR
        QTest::addColumn<QString>("expected");  // "fallback": /run/user/<uid>/nocturo or /tmp/nocturo-<uid>

        QTest::newRow("own variable first") << u"/srv/test-run"_s << u"/run/user/1000"_s << u"/srv/test-run"_s;
        // The trailing slash is dropped, so the socket path built on this folder gets no doubled
        // separator.
        QTest::newRow("own variable, trailing slash") << u"/srv/test-run/"_s << QString() << u"/srv/test-run"_s;
        QTest::newRow("runtime folder") << QString() << u"/run/user/1000/"_s << u"/run/user/1000/nocturo"_s;
        QTest::newRow("relative runtime folder is ignored") << QString() << u"run"_s << u"fallback"_s;
        QTest::newRow("no variables") << QString() << QString() << u"fallback"_s;
    }

    void order()
    {
        QFETCH(QString, own);
        QFETCH(QString, runtime);
        QFETCH(QString, expected);
        // An empty QString becomes an empty variable; the rows expect an empty value to count as
        // unset.
        qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(own));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        if (expected == u"fallback"_s) {
            // Rebuilds the fallback rule: /run/user/<uid> is used only when it is a real
            // directory, not a symlink, and owned by this user; otherwise /tmp/nocturo-<uid>, e.g.
            // /tmp/nocturo-1000 for uid 1000.
            const QString uid = QString::number(::getuid());
            const QString userRuntime = u"/run/user/"_s + uid;
            const QFileInfo info(userRuntime);
            const bool ours = info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid();
            expected = ours ? userRuntime + u"/nocturo"_s : u"/tmp/nocturo-"_s + uid;
        }
        QCOMPARE(socketFolder(), expected);
        QCOMPARE(socketFilePath(), expected + u"/TfrmNocturo"_s);
    }
};

QTEST_GUILESS_MAIN(TestSocketFolder)
#include "tst_socketfolder.moc"
