// The background service at the program's start, on the simulated platform: started only
// for an administrator, on Windows 2000 or later, when installed and not running; a
// failed start is logged and the start goes on.

#include "EngineFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestBackgroundService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startAtStart_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("service");   // -1 absent, 0 stopped, 1 running
        QTest::addColumn<bool>("started");
        QTest::newRow("stopped") << true << 21 << 0 << true;
        QTest::newRow("Windows 2000") << true << 10 << 0 << true;
        QTest::newRow("running") << true << 21 << 1 << false;
        QTest::newRow("absent") << true << 21 << -1 << false;
        QTest::newRow("no administrator") << false << 21 << 0 << false;
        QTest::newRow("Windows 98") << true << 5 << 0 << false;
    }
    void startAtStart()
    {
        QFETCH(bool, administrator);
        QFETCH(int, version);
        QFETCH(int, service);
        QFETCH(bool, started);
        nct::test::EngineFixture f;
        f.sim.fakes().administrator = administrator;
        f.sim.fakes().versionCode = version;
        if (service >= 0)
            f.sim.fakes().services.insert(u"nctservice"_s, service == 1);
        QCOMPARE(f.start(), nct::Engine::StartResult::Running);
        QCOMPARE(f.sim.callTexts().filter(u"startService"_s), started ? QStringList{u"startService(nctservice)"_s} : QStringList{});
    }

    void failedStartIsLogged()
    {
        nct::test::EngineFixture f;
        f.sim.fakes().services.insert(u"nctservice"_s, false);
        f.sim.setResult(u"startService"_s, false);
        QCOMPARE(f.start(), nct::Engine::StartResult::Running);
        QCOMPARE(f.logLines().filter(u"Service Simulated failure of startService - handled"_s).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundService)
#include "tst_backgroundservice.moc"
