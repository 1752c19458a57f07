#pragma once
// An exclusive lock on a file, held until the object goes: one running program per task
// list. The holder's process id is written into the file so that another start can say
// who holds it.

#include <QString>

namespace nct::platform {

class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    // Takes the lock on `path` without waiting (the file is made 0600 when missing).
    // False when another process holds it (`error` stays empty) or the file cannot be
    // opened (`error` says why).
    bool tryLock(const QString &path, QString *error);
    bool isHeld() const { return m_fd >= 0; }

    // The process id the holder wrote; 0 when unknown.
    static qint64 holderPid(const QString &path);

private:
    int m_fd = -1;
};

} // namespace nct::platform
