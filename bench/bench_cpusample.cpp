// One CPU load sample: the system's time counters read from /proc/stat by the real
// platform, and the sampler's whole tick over them. Figures in microseconds per sample.

#include "components/CPUUsageSampler.h"
#include "platform/linux/LinuxPlatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace nct;

namespace {

template <class F>
void report(const char *what, int rounds, F &&sample)
{
    std::vector<double> us;
    us.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        sample();
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us)
        sum += v;
    std::printf("%-28s mean %6.2f us  p50 %6.2f us  p99 %6.2f us  max %7.2f us  (%d samples)\n", what,
                sum / double(us.size()), us[us.size() / 2], us[us.size() * 99 / 100], us.back(), rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qunsetenv("DISPLAY");   // the counters need no X server
    platform::LinuxPlatform real;
    platform::Devices &devices = real.devices();
    if (!devices.cpuTimes()) {
        std::fprintf(stderr, "no /proc/stat here\n");
        return 1;
    }
    const int rounds = 20000;
    report("cpuTimes()", rounds, [&] { (void)devices.cpuTimes(); });
    CPUUsageSampler sampler(devices);
    report("CPUUsageSampler::sample()", rounds, [&] { (void)sampler.sample(); });
    std::printf("target: one cpuTimes sample <= 20 us\n");
    return 0;
}
