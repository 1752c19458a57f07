#pragma once
// The user id of the process at the other end of a connected Unix-domain socket.

#include <QtGlobal>

#include <optional>

namespace nct::platform {

// Nullopt when the descriptor is no connected local socket or the kernel will not say.
std::optional<uint> peerUid(qintptr socketDescriptor);

} // namespace nct::platform
