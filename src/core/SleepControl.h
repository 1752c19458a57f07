#pragma once
// Standby and hibernation that the program itself asks for. The power events implement
// it, so that the wake-up alarm is armed before the computer sleeps.

namespace nct {

class SleepControl {
public:
    enum class Sleep { Standby, Hibernate };

    virtual ~SleepControl() = default;
    // The sleep handling, then the platform's call; false when the system refused.
    virtual bool sleepNow(Sleep how) = 0;
};

} // namespace nct
