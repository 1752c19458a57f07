#pragma once
// One running program per task list: the lock on "Nocturo.lock" in the configuration
// folder is taken before anything of the folder is read and held until the end. A start
// that cannot take it brings the running program to the front, or says who holds the list.

#include "platform/InstanceLock.h"

#include <QString>

namespace nct {

class TaskListLock {
public:
    enum class Outcome {
        First,          // the lock is ours: run
        OtherRestored,  // the running program came to the front: end quietly
        HeldElsewhere,  // held by a program that does not answer: end with an error
        Failed,         // the folder or the lock file cannot be used: end with an error
    };

    static QString lockPath(const QString &configFolder);

    // Creates the configuration folder when missing, then takes the lock.
    Outcome claim(const QString &configFolder);
    // What to tell the person when the outcome is not First.
    const QString &message() const { return m_message; }

private:
    platform::InstanceLock m_lock;
    QString m_message;
};

} // namespace nct
