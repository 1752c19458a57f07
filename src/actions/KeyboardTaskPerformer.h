#pragma once
// The seam to keyboard tasks (sections of "Keyboard.ini"): sends a task's keys to its
// window. Until one is set, a keyboard task cannot be performed and fails.

#include <QString>

namespace nct {

class KeyboardTaskPerformer {
public:
    virtual ~KeyboardTaskPerformer() = default;
    // Performs the keyboard task of that name; false when it could not be read or sent.
    virtual bool performKeyboardTask(const QString &name) = 0;
};

} // namespace nct
