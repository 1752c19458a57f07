#pragma once
// The seam between the scheduler and what a task does: performs a task by its name
// (a built-in kind in the current language, a keyboard task or a custom task).

#include <QString>

#include <functional>

namespace nct {

// What the scheduler tick hands to the action besides the name and the parameter.
struct ActionContext {
    // The interval the task's timer was last armed with ("Turn Off Monitor" waits a
    // little after a timer of 2 ms or less, so the key that set it is let go first).
    quint32 timerIntervalMs = 0;
    // Set for "Turn Off", "Restart" and "Log Off": releases the scheduler lock; called
    // just before the system call, so that the end of the session is not held up.
    std::function<void()> releaseLock;
    // Set for "Standby" and "Hibernate": writes the task's success report; called
    // before the computer goes to sleep.
    std::function<void()> reportFirst;
};

class ActionDispatcher {
public:
    virtual ~ActionDispatcher() = default;
    // Performs the task now; true on success.
    virtual bool perform(const QString &name, const QString &parameter) = 0;
    // The scheduler's call. A dispatcher that has no use for the context gets its hooks
    // run before the task is performed.
    virtual bool performTask(const QString &name, const QString &parameter, const ActionContext &context)
    {
        if (context.reportFirst)
            context.reportFirst();
        if (context.releaseLock)
            context.releaseLock();
        return perform(name, parameter);
    }
};

} // namespace nct
