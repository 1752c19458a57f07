/*
 * Asks the kernel for the peer's credentials with SO_PEERCRED and returns only the user id.
 */
#include "platform/PeerCredentials.h"

#include <sys/socket.h>
#include <sys/types.h>

namespace nct::platform {

std::optional<uint> peerUid(qintptr socketDescriptor)
{
    // A negative descriptor gives nullopt without a system call.
    if (socketDescriptor < 0)
        return std::nullopt;
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // A returned size other than that of struct ucred counts as failure.
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return static_cast<uint>(credentials.uid);
}

} // namespace nct::platform
