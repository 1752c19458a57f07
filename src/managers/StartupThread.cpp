/*
 * Waits out a delay on a worker thread, then queues the launch back to the thread the object lives
 * on, where launchNow() turns the command line into a ShellCommand, starts it and logs the
 * outcome. run() and the destructor share m_stop, m_mutex and m_wake: the destructor sets m_stop
 * under the mutex and wakes the wait, so deleting the worker before the deadline ends run() with
 * no launch. After a launch, launch() emits launched() and schedules its own deletion.
 */
#include "managers/StartupThread.h"

#include "managers/DesktopExec.h"
#include "platform/Platform.h"
#include "util/Log.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace nct {

// The delay is clamped and widened before multiplying: -5 seconds gives 0 ms, 30 gives 30000 ms,
// and a large count cannot overflow int.
TStartupThread::TStartupThread(QString commandLine, const Log &log, int delaySeconds, platform::Launcher &launcher,
                               QObject *parent)
    : QThread(parent), m_commandLine(commandLine.trimmed()), m_log(log),
      m_delayMs(qint64(std::max(0, delaySeconds)) * 1000), m_launcher(launcher)
{
    setObjectName(QStringLiteral("TStartupThread"));
}

TStartupThread::~TStartupThread()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    // Blocks until run() has returned; with m_stop set and the wait woken, that is prompt.
    wait();
}

void TStartupThread::run()
{
    QMutexLocker lock(&m_mutex);
    // A zero delay gives a deadline that has already expired, so the loop below is skipped.
    const QDeadlineTimer deadline(m_delayMs);
    // The loop re-checks both conditions because a wait can return early without a wake.
    while (!m_stop && !deadline.hasExpired())
        m_wake.wait(&m_mutex, deadline);
    // Checked after the loop so that a stop arriving right at the deadline still prevents the
    // launch.
    if (m_stop)
        return;
    // Released before queuing, so the destructor's locker is not held up by this thread.
    lock.unlock();
    // The object lives on the main thread: the launch runs there.
    QMetaObject::invokeMethod(this, &TStartupThread::launch, Qt::QueuedConnection);
}

ShellCommand TStartupThread::launchCommand(const QString &commandLine)
{
    ShellCommand command;
    QString c = commandLine.trimmed();
    // A line naming an existing file is the program itself with no arguments, even when it
    // contains blanks.
    if (QFileInfo(c).isFile()) {
        command.file = c;
        command.folder = folderOfPath(c);
        return command;
    }
    // A lone quote is dropped: "C:\P F\a.exe becomes C:\P F\a.exe.
    if (c.count(QLatin1Char('"')) == 1)
        c.remove(QLatin1Char('"'));
    // A command line in the form of an autostart entry's Exec= value.
    if (const auto exec = execCommand(c)) {
        command.file = exec->program;
        command.arguments = joinArguments(exec->arguments);
        command.folder = folderOfPath(exec->program);
        return command;
    }
    const auto folderIfExists = [](const QString &program) {
        return QFileInfo::exists(program) ? folderOfPath(program) : QString();
    };
    if (c.contains(QLatin1Char('"'))) {
        const QString after = c.mid(c.indexOf(QLatin1Char('"')) + 1);
        const qsizetype second = after.indexOf(QLatin1Char('"'));
        // Example: "C:\P F\a.exe" -x gives the file C:\P F\a.exe and the arguments -x; an empty
        // pair "" has second == 0 and falls to the else branch.
        if (second > 0) {
            command.file = after.left(second).trimmed();
            const QString rest = after.mid(second + 1);
            // A rest of fewer than two characters, such as a lone blank, carries no argument.
            if (rest.size() >= 2)
                command.arguments = rest.trimmed();
            command.folder = folderIfExists(command.file);
        } else {
            command.file = after.trimmed();
        }
    } else if (c.contains(QLatin1Char(' '))) {
        // Example: C:\P F\a.exe -x splits at the last blank into the file C:\P F\a.exe and the
        // argument -x.
        const qsizetype blank = c.lastIndexOf(QLatin1Char(' '));
        command.file = c.left(blank).trimmed();
        command.arguments = c.mid(blank + 1);
        command.folder = folderIfExists(command.file);
    } else {
        command.file = c;
    }
    return command;
}

bool TStartupThread::launchNow(platform::Launcher &launcher, const Log &log, const QString &commandLine)
{
    const QString c = commandLine.trimmed();
    const bool ok = shellOpen(launcher, launchCommand(c));
    log.write(QStringLiteral("Start-up/Wake-up Manager: ") + c + (ok ? QString() : QStringLiteral(" - Failed")));
    return ok;
}

void TStartupThread::launch()
{
    const bool ok = launchNow(m_launcher, m_log, m_commandLine);
    Q_EMIT launched(ok);
    // Receivers of launched() must not keep the pointer: the object is deleted once control
    // returns to the event loop.
    deleteLater();
}

} // namespace nct
