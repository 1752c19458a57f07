/*
 * Reads RLIMIT_NOFILE and, unless the soft limit already equals the hard one, sets the soft limit
 * to the hard limit; on failure *error gets the strerror text.
 */
#include "platform/ResourceLimits.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace nct::platform {

bool raiseDescriptorLimit(QString *error)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        *error = QStringLiteral("Cannot read the descriptor limit: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Already at the ceiling: returns true without calling setrlimit.
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        *error = QStringLiteral("Cannot raise the descriptor limit: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace nct::platform
