// What a program killed in the middle of a write leaves behind, and what the next start
// removes: the temporary files of its own files, never a person's files beside them.

#include "TestSupport.h"
#include "util/AtomicFile.h"

#include <QFile>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

class TestAtomicFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void interruptedWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("temporary of the task list") << u"Nocturo.cfg.SrmGUt"_s << true;
        QTest::newRow("temporary with digits") << u"HKCU.reg.a1B2c3"_s << true;
        QTest::newRow("a person's backup") << u"Nocturo.cfg.backup"_s << false;
        QTest::newRow("a damaged file set aside") << u"Groups.xml.damaged"_s << false;
        QTest::newRow("seven letters") << u"Nocturo.cfg.SrmGUtx"_s << false;
        QTest::newRow("a file that is not ours") << u"notes.txt.SrmGUt"_s << false;
        QTest::newRow("the file itself") << u"Nocturo.cfg"_s << false;
    }
    void interruptedWrites()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        test::TempFolder dir;
        QVERIFY(test::writeAll(dir.file(name), "x"));
        const QStringList gone = removeInterruptedWrites(dir.path(), {u"Nocturo.cfg"_s, u"HKCU.reg"_s, u"Groups.xml"_s});
        QCOMPARE(!QFile::exists(dir.file(name)), removed);
        QCOMPARE(gone, removed ? QStringList{name} : QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
