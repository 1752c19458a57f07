// Which kinds the kind list offers on which system: the Windows versions' rules kept for
// the simulated codes, and Linux offering the kinds it has a meaning for.

#include "core/TaskKind.h"

#include <QTest>

using namespace nct;

// Checks isShownInKindList, which decides from a task kind, a version code and an elevated flag
// whether that kind appears in the kind list. Defragmenter, SoundOff, SoundOn and SendMessage are
// shown under codes 10 and 21 and hidden under 15 and 20. BlockInput under 21 is shown only when
// elevated, and Beep is shown under 15. QTEST compares each answer with the row's "shown" column.
class TestTaskKind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownInKindList_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<bool>("shown");
        for (TTaskKind k : {TTaskKind::Defragmenter, TTaskKind::SoundOff, TTaskKind::SoundOn, TTaskKind::SendMessage}) {
            // Row names start with the kind's English name, turned to Latin-1 bytes because newRow
            // takes a char pointer.
            const QByteArray name = englishTaskName(k).toLatin1();
            QTest::newRow(QByteArray(name + " on XP").constData()) << int(k) << 10 << false << true;
            QTest::newRow(QByteArray(name + " on Vista").constData()) << int(k) << 15 << false << false;
            QTest::newRow(QByteArray(name + " on 10").constData()) << int(k) << 20 << false << false;
            QTest::newRow(QByteArray(name + " on Linux").constData()) << int(k) << 21 << false << true;
        }
        QTest::newRow("Block Input on Linux, not elevated") << int(TTaskKind::BlockInput) << 21 << false << false;
        QTest::newRow("Block Input on Linux, elevated") << int(TTaskKind::BlockInput) << 21 << true << true;
        QTest::newRow("Beep everywhere") << int(TTaskKind::Beep) << 15 << false << true;
    }
    void shownInKindList()
    {
        QFETCH(int, kind);
        QFETCH(int, versionCode);
        QFETCH(bool, elevated);
        QTEST(isShownInKindList(TTaskKind(kind), versionCode, elevated), "shown");
    }
};

QTEST_GUILESS_MAIN(TestTaskKind)
#include "tst_taskkind.moc"
