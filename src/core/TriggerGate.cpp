/*
 * Runs a press's handler only when no earlier one is still running: m_busy is set before the call,
 * and a scope guard clears it on return or exception.
 */
#include "core/TriggerGate.h"

#include "util/Log.h"

namespace nct {

bool TriggerGate::pass(const QString &trigger, const std::function<void()> &handle)
{
    if (m_busy) {
        ++m_dropped;
        m_log.write(trigger + QStringLiteral(": a press was dropped while a box of an earlier press is open"));
        return false;
    }
    m_busy = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_busy};
    handle();
    return true;
}

} // namespace nct
