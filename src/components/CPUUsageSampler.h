#pragma once
// The processor load of the whole computer in percent, from two readings of the
// system's time counters: load = 100 × (1 − idle time passed ÷ time passed).

#include "platform/Platform.h"

#include <optional>

namespace nct {

class CPUUsageSampler {
public:
    explicit CPUUsageSampler(platform::Devices &devices) : m_devices(devices) {}

    // Reads the counters and gives the load since the last reading, 0..100. The first
    // reading, a failed one, or counters that went back give 0.
    int sample();
    // Forgets the last reading and takes a fresh one as the start of the next interval.
    void restart();

    // The load between two readings, rounded; 0 when either is missing, when no time
    // passed or when a counter went back (the counters were reset).
    static int load(const std::optional<platform::CpuTimes> &before,
                    const std::optional<platform::CpuTimes> &after);

private:
    platform::Devices &m_devices;
    std::optional<platform::CpuTimes> m_last;
};

} // namespace nct
