// The processor load from two readings of the system's time counters.

#include "components/CPUUsageSampler.h"
#include "platform/sim/SimPlatform.h"

#include <QTest>

using namespace nct;
using platform::CpuTimes;
using Reading = std::optional<CpuTimes>;

Q_DECLARE_METATYPE(Reading)

namespace {
// Kernel time includes idle time, as the system counts it.
Reading times(quint64 idle, quint64 busyKernel, quint64 user)
{
    return CpuTimes{idle, busyKernel + idle, user};
}
} // namespace

class TestCPUUsageSampler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void load_data()
    {
        QTest::addColumn<Reading>("before");
        QTest::addColumn<Reading>("after");
        QTest::addColumn<int>("percent");
        const Reading start = times(1000, 300, 700);
        QTest::newRow("first reading") << Reading() << start << 0;
        // Two processors over 100 ticks each: one idle the whole time, one busy.
        QTest::newRow("two CPUs, one busy") << start << times(1100, 300, 800) << 50;
        QTest::newRow("busy in the kernel") << start << times(1100, 400, 700) << 50;
        QTest::newRow("all busy") << start << times(1000, 400, 800) << 100;
        QTest::newRow("all idle") << start << times(1200, 300, 700) << 0;
        QTest::newRow("a third busy, rounded") << start << times(1200, 300, 800) << 33;
        QTest::newRow("no time passed") << start << start << 0;
        QTest::newRow("counters went back") << start << times(10, 3, 7) << 0;
        QTest::newRow("idle went back alone") << start << times(900, 500, 700) << 0;
        QTest::newRow("reading failed") << start << Reading() << 0;
    }
    void load()
    {
        QFETCH(Reading, before);
        QFETCH(Reading, after);
        QTEST(CPUUsageSampler::load(before, after), "percent");
    }

    // The sampler over the system's counters: the first sample is 0, each later one is
    // the load since the one before; restart() makes a fresh start of the interval.
    void samplesInTurn()
    {
        platform::SimPlatform sim;
        CPUUsageSampler sampler(sim.devices());
        sim.fakes().cpuTimes = *times(1000, 0, 0);
        QCOMPARE(sampler.sample(), 0);
        sim.fakes().cpuTimes = *times(1050, 0, 150);
        QCOMPARE(sampler.sample(), 75);
        sim.fakes().cpuTimes = *times(1150, 0, 150);
        QCOMPARE(sampler.sample(), 0);
        // A long pause with the machine busy, then restart: only the time after counts.
        sim.fakes().cpuTimes = *times(1150, 0, 5000);
        sampler.restart();
        sim.fakes().cpuTimes = *times(1250, 0, 5100);
        QCOMPARE(sampler.sample(), 50);
    }
};

QTEST_GUILESS_MAIN(TestCPUUsageSampler)
#include "tst_cpuusagesampler.moc"
