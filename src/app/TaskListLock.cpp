/*
 * Takes the per-folder lock for one start of the program. When another process holds it, the code
 * either asks the running instance to come to the front or names the holder's process id in the
 * message.
 */
#include "app/TaskListLock.h"

#include "control/SingleInstance.h"

#include <QDir>

namespace nct {

QString TaskListLock::lockPath(const QString &configFolder)
{
    return QDir(configFolder).filePath(QStringLiteral("Nocturo.lock"));
}

TaskListLock::Outcome TaskListLock::claim(const QString &configFolder)
{
    if (!QDir().mkpath(configFolder)) {
        m_message = QStringLiteral("cannot create the configuration folder ") + configFolder;
        return Outcome::Failed;
    }
    const QString path = lockPath(configFolder);
    QString error;
    // A failed attempt that fills `error` counts as an unusable lock file; one that leaves it
    // empty counts as a lock held elsewhere.
    if (m_lock.tryLock(path, &error))
        return Outcome::First;
    if (!error.isEmpty()) {
        m_message = error;
        return Outcome::Failed;
    }
    // Bringing the other program forward is tried before the holder's pid is looked up, so a
    // program that answers ends this start quietly.
    if (restoreRunningInstance()) {
        m_message = QStringLiteral("already running; its window was brought to the front.");
        return Outcome::OtherRestored;
    }
    const qint64 pid = platform::InstanceLock::holderPid(path);
    m_message = QStringLiteral("the task list in %1 is in use by %2; nothing was changed.")
                    .arg(QDir::toNativeSeparators(configFolder),
                         pid > 0 ? QStringLiteral("process ") + QString::number(pid) : QStringLiteral("another process"));
    return Outcome::HeldElsewhere;
}

} // namespace nct
