#pragma once
// One box at a time for the triggers (hot keys, infrared remote, serial link, remote
// requests that ask a person). A press is handled on the main thread; when its handling
// opens a modal box (the password step of the short form, a lock-down error), the box's
// event loop can deliver the next press while the first is still open. Every trigger
// hands its press to this gate: a press that arrives while an earlier one is still being
// handled is dropped with a log line, so a flood of presses cannot stack boxes or nest
// event loops.

#include <QString>

#include <functional>

namespace nct {

class Log;

class TriggerGate {
public:
    explicit TriggerGate(const Log &log) : m_log(log) {}

    // Handles the press of `trigger` ("Hot key", "Infrared remote", …) by calling
    // `handle`, unless another press is still being handled: then `handle` is not called,
    // one line is logged, and the result is false.
    bool pass(const QString &trigger, const std::function<void()> &handle);
    bool busy() const { return m_busy; }
    // Presses dropped since the program started.
    int dropped() const { return m_dropped; }

private:
    const Log &m_log;
    bool m_busy = false;
    int m_dropped = 0;
};

} // namespace nct
