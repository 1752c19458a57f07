#pragma once
// The managed start-up and wake-up entries of a store: one subkey per entry under
// "…\Settings\Startup" or "…\Settings\Wakeup" with "Path", "Delay" and "Enabled", and
// their start after a logon or a resume, each by a TStartupThread after its own delay.

#include <QList>
#include <QString>

class QObject;

namespace nct {

class Log;
class RegStore;
struct Services;
namespace platform { class Launcher; }

struct ManagedEntry {
    QString name;       // the subkey
    QString path;       // "Path", trimmed: the command line
    int delay = 0;      // "Delay" in seconds
    bool enabled = true;
    friend bool operator==(const ManagedEntry &, const ManagedEntry &) = default;
};

// The entries below `key`, in the store's order. A "Delay" that is no integer counts as 0
// and an "Enabled" that cannot be read as on, each with a handled log line under
// `component`; an entry whose "Path" cannot be read is logged and left out. Without a log
// the same rules hold silently (filling a list).
QList<ManagedEntry> readManagedEntries(const RegStore &store, const QString &key, const Log *log,
                                       const QString &component);

// Starts a worker for each enabled entry, all counted from now; `owner` must outlive the
// waits (it parents the workers). Returns how many wait, i.e. have a delay above 0.
int startManagedEntries(const QList<ManagedEntry> &entries, const Log &log, platform::Launcher &launcher,
                        QObject *owner);

// The start at logon: an administrator's all-users entries (the machine store) first,
// then the current user's. Returns how many wait.
int startDelayedPrograms(const Services &services, QObject *owner);

// The wake-up manager's entries after an automatic resume: the current user's, and only
// for an administrator.
void startWakeUpPrograms(const Services &services, QObject *owner);

} // namespace nct
