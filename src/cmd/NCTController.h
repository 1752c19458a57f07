#pragma once
// TNCTController: talks to the running main program through its local socket (see
// docs/local-requests.md) — finds it, starts it when needed, and sends the unlock, task
// and idle-time requests. Reusable by any console front end.

#include "core/IdleTaskRequest.h"
#include "core/TaskRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace nct {

// Thrown by every operation that reaches the program when its socket cannot be trusted:
// the folder belongs to another user or others may reach it, or the program at the other
// end runs under another user id. Nothing has been sent then.
struct UntrustedSocket {
    QString reason;
};

class TNCTController : public QObject {
    Q_OBJECT

public:
    static constexpr double kVersion = 1.08;
    // The request codes of message 0 (WM_COPYDATA).
    static constexpr quint32 kAddTask = 0;
    static constexpr quint32 kUnlock = 1;
    static constexpr quint32 kSetIdleTask = 2;

    explicit TNCTController(QObject *parent = nullptr);

    // A task request with everything empty or zero, time = now, date = today.
    static TTaskRequest initTaskRequest();
    static TIdleTaskRequest initIdleRequest();

    // Kind outside 0..10: -2; a name that needs a parameter without one: -4; no
    // program: -1; else the program's answer.
    int sendTaskRequest(const TTaskRequest &request);
    // Unknown name: -3; a name that needs a parameter without one: -4; no program: -1;
    // else the program's answer.
    int sendIdleRequest(const TIdleTaskRequest &request);
    // No program: -1; else the program's answer.
    virtual int sendUnlock(const QString &password);

    virtual bool isMainProgramRunning();
    // 1 when the program was found and started (then waited for, up to 5 s); -1 when no
    // program file was found; 0 when the machine-wide store cannot be read. The program
    // runs in a session of its own with nothing of this one's terminal or pipes.
    virtual int startMainProgram();
    // The program to start: "nocturo" in the machine-wide "Path" folder, else beside this
    // program, else in a folder of PATH; never in the current folder (a relative "Path"
    // or PATH entry is skipped). Empty when there is none.
    static QString findMainProgram(const QString &installedFolder);

    // The task names a request may carry (compared without regard to case).
    static const QStringList &taskNames();
    static bool isKnownTaskName(const QString &name);
    static bool taskNeedsParameter(const QString &name);

    // Where the running program listens (the same routine as the program's).
    static QString socketPath();

protected:
    // One WM_COPYDATA frame with `code` and `payload`; the answer, -1 when nothing
    // listens, 0 when the connection ends without an answer.
    virtual int sendCopyData(quint32 code, const QByteArray &payload);
};

} // namespace nct
