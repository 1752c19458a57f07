#pragma once
// Waits that keep the event loop turning: actions that wait inside a scheduler tick
// let other timers, sockets and windows go on meanwhile, as a message loop would.

namespace nct {

// Processes events for `ms` milliseconds and returns; never longer than that plus the
// time one event takes.
void pumpEventsFor(int ms);

} // namespace nct
