/*
 * Measures load as the share of non-idle time between two counter readings. sample() compares the
 * stored reading with a new one and then keeps the new one; restart() replaces the stored reading
 * without measuring.
 */
#include "components/CPUUsageSampler.h"

#include <algorithm>
#include <cmath>

namespace nct {

int CPUUsageSampler::load(const std::optional<platform::CpuTimes> &before,
                          const std::optional<platform::CpuTimes> &after)
{
    if (!before || !after)
        return 0;
    // Kernel time includes idle time, as the system's times count it.
    const quint64 totalBefore = before->kernel + before->user;
    const quint64 totalAfter = after->kernel + after->user;
    // For example, 1000 units passed with 250 of them idle gives lround(100 × 0.75) = 75.
    if (totalAfter <= totalBefore || after->idle < before->idle)
        return 0;
    const double passed = double(totalAfter - totalBefore);
    const double idle = double(after->idle - before->idle);
    const long percent = std::lround(100.0 * (1.0 - idle / passed));
    // The clamp catches an idle count that grew faster than the total.
    return int(std::clamp(percent, 0L, 100L));
}

int CPUUsageSampler::sample()
{
    std::optional<platform::CpuTimes> now = m_devices.cpuTimes();
    const int percent = load(m_last, now);
    m_last = now;
    return percent;
}

void CPUUsageSampler::restart()
{
    m_last = m_devices.cpuTimes();
}

} // namespace nct
