#pragma once
// The seam between the scheduler and what a task does: performs a task by its name
// (a built-in kind in the current language, a keyboard task or a custom task).

#include <QString>

namespace nct {

class ActionDispatcher {
public:
    virtual ~ActionDispatcher() = default;
    // Performs the task now; true on success.
    virtual bool perform(const QString &name, const QString &parameter) = 0;
};

} // namespace nct
