#pragma once
// One Nocturo per user: a second start finds the first through its request socket, asks
// it to bring its window to the front, and ends without touching anything.

namespace nct {

// True when a running instance answered the restore request.
bool restoreRunningInstance(int timeoutMs = 1000);

} // namespace nct
