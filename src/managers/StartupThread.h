#pragma once
// The worker that starts one program after a delay, for the start-up manager (programs
// of the logon) and the wake-up manager (programs after a resume). It waits on its own
// thread, then the main thread launches the command line, without a shell, and logs
// "Start-up/Wake-up Manager: " and the command line (with " - Failed" when nothing
// started). It frees itself after the launch; deleting it earlier ends the wait and
// nothing is launched.

#include "actions/ShellOpen.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace nct {

class Log;
namespace platform { class Launcher; }

class TStartupThread final : public QThread {
    Q_OBJECT
public:
    // `log` and `launcher` must outlive the worker (its parent should own it).
    TStartupThread(QString commandLine, const Log &log, int delaySeconds, platform::Launcher &launcher,
                   QObject *parent = nullptr);
    ~TStartupThread() override;

    const QString &commandLine() const { return m_commandLine; }

    // How a command line is launched: the whole line when it names a file; else (a lone
    // double quote deleted) the words of an Exec= value whose first word names an
    // existing program (see DesktopExec.h); else the program in double quotes with the
    // text after it, or the text before the last blank with the word after it, so that an
    // unquoted path with blanks still works. The folder is the program's when it exists.
    static ShellCommand launchCommand(const QString &commandLine);
    // The launch step itself, at once: the command line started by launchCommand() and
    // the log line above. The managers' Run starts its rows with it too.
    static bool launchNow(platform::Launcher &launcher, const Log &log, const QString &commandLine);

Q_SIGNALS:
    // On the main thread, right after the launch.
    void launched(bool ok);

protected:
    void run() override;

private:
    void launch();

    QString m_commandLine;
    const Log &m_log;
    qint64 m_delayMs;
    platform::Launcher &m_launcher;
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stop = false;
};

} // namespace nct
