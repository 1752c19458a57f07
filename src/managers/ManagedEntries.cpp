/*
 * Reads the managed start-up and wake-up entries of a RegStore and starts each enabled one on its
 * own TStartupThread. readManagedEntries() turns each subkey into a ManagedEntry. The two start
 * functions choose the stores that the given Services allow and pass the lists to
 * startManagedEntries(), which counts the entries that wait.
 */
#include "managers/ManagedEntries.h"

#include "core/Services.h"
#include "managers/StartupThread.h"
#include "platform/Platform.h"
#include "settings/ConfigFolder.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"
#include "util/TextRoutines.h"

namespace nct {

QList<ManagedEntry> readManagedEntries(const RegStore &store, const QString &key, const Log *log,
                                       const QString &component)
{
    // Problems are logged only when a log is given; callers that only fill a list pass none.
    const auto note = [&](const QString &text) {
        if (log)
            log->handled(component, text);
    };
    QList<ManagedEntry> entries;
    for (const QString &name : store.subKeys(key)) {
        const QString entryKey = key + QLatin1Char('\\') + name;
        ManagedEntry entry;
        entry.name = name;
        try {
            // Only an unreadable Path drops the entry; an unreadable Delay or Enabled falls back
            // to the field's default.
            entry.path = store.readString(entryKey, QStringLiteral("Path")).trimmed();
        } catch (const RegistryError &error) {
            note(error.message());
            continue;
        }
        try {
            const QString text = store.readString(entryKey, QStringLiteral("Delay"));
            bool ok = false;
            // Blanks around the number are accepted, so " 12 " reads as 12, while "abc" gives 0
            // and a log line.
            entry.delay = text.trimmed().toInt(&ok);
            if (!ok) {
                entry.delay = 0;
                note(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
            }
        } catch (const RegistryError &error) {
            note(error.message());
        }
        try {
            // On a read error, enabled keeps its default of true.
            entry.enabled = readFlagText(store.readString(entryKey, QStringLiteral("Enabled")));
        } catch (const RegistryError &error) {
            note(error.message());
        }
        entries.append(entry);
    }
    return entries;
}

int startManagedEntries(const QList<ManagedEntry> &entries, const Log &log, platform::Launcher &launcher,
                        QObject *owner)
{
    int waiting = 0;
    for (const ManagedEntry &entry : entries) {
        if (!entry.enabled)
            continue;
        (new TStartupThread(entry.path, log, entry.delay, launcher, owner))->start();
        // Only a delay above 0 counts as waiting, so a negative delay counts like 0.
        if (entry.delay > 0)
            ++waiting;
    }
    return waiting;
}

int startDelayedPrograms(const Services &services, QObject *owner)
{
    const Log &log = *services.log;
    platform::Launcher &launcher = services.platform->launcher();
    const QString component = QStringLiteral("Startup");
    int waiting = 0;
    // The machine store is read only for an administrator and only when folders are set.
    if (services.administrator && services.folders) {
        const RegStore machine(services.folders->machineStore, QStringLiteral("HKEY_LOCAL_MACHINE"));
        const QList<ManagedEntry> entries = readManagedEntries(machine, kStartupKey, &log, component);
        // A load error of the machine store is logged too, and whatever entries were read still
        // start.
        if (!machine.loadError().isEmpty())
            log.handled(component, machine.loadError());
        waiting += startManagedEntries(entries, log, launcher, owner);
    }
    if (services.userStore)
        waiting += startManagedEntries(readManagedEntries(*services.userStore, kStartupKey, &log, component), log,
                                       launcher, owner);
    return waiting;
}

void startWakeUpPrograms(const Services &services, QObject *owner)
{
    // Nothing starts for a user who is not an administrator, or when there is no user store.
    if (!services.administrator || !services.userStore)
        return;
    const Log &log = *services.log;
    startManagedEntries(readManagedEntries(*services.userStore, kWakeupKey, &log, QStringLiteral("Wakeup")), log,
                        services.platform->launcher(), owner);
}

} // namespace nct
