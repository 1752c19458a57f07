#pragma once
// What each task does when it is due: the 28 built-in kinds, keyboard tasks and custom
// tasks, each with its own rule of success. One handler per kind, found in a table.

#include "actions/ShellOpen.h"
#include "core/ActionDispatcher.h"
#include "core/TaskKind.h"

#include <QList>
#include <QObject>

#include <array>
#include <optional>

namespace nct {

class KeyboardTaskPerformer;
struct Services;

class TaskActions final : public QObject, public ActionDispatcher {
    Q_OBJECT
public:
    explicit TaskActions(Services &services, QObject *parent = nullptr);
    ~TaskActions() override;

    bool perform(const QString &name, const QString &parameter) override;
    bool performTask(const QString &name, const QString &parameter, const ActionContext &context) override;

    // Keyboard tasks are performed through it; none: they fail.
    void setKeyboardTaskPerformer(KeyboardTaskPerformer *performer) { m_keyboard = performer; }

    // How "Start_Application" reads its parameter: file, arguments and working folder.
    static ShellCommand startApplicationCommand(const QString &parameter);
    // The name "Capture Screen" saves under, from the date and time of the capture.
    static QString captureFileName(const QDateTime &at);

Q_SIGNALS:
    // "Close Application" with "*+" or "**+" ends this program, with "**" it restarts.
    void programEndRequested(bool restart);

private:
    struct Call {
        const QString &name;
        const QString &parameter;
        const ActionContext &context;
    };
    using Handler = bool (TaskActions::*)(const Call &);

    bool turnOff(const Call &c);
    bool turnOn(const Call &c);
    bool restart(const Call &c);
    bool logOff(const Call &c);
    bool lockComputer(const Call &c);
    bool blockInput(const Call &c);
    bool unblockInput(const Call &c);
    bool turnOffMonitor(const Call &c);
    bool screenSaver(const Call &c);
    bool standby(const Call &c);
    bool hibernate(const Call &c);
    bool wakeUp(const Call &c);
    bool wakeOnLan(const Call &c);
    bool startApplication(const Call &c);
    bool closeApplication(const Call &c);
    bool defragmenter(const Call &c);
    bool emptyRecycleBin(const Call &c);
    bool emptyClipboard(const Call &c);
    bool ejectCdRom(const Call &c);
    bool closeCdRom(const Call &c);
    bool captureScreen(const Call &c);
    bool message(const Call &c);
    bool beep(const Call &c);
    bool sound(const Call &c);
    bool soundOff(const Call &c);
    bool soundOn(const Call &c);
    bool sendMessage(const Call &c);
    bool download(const Call &c);

    bool keyboardTask(const QString &name);
    bool customTask(const QString &name);

    // The platform's answer; a failure is logged with the platform's reason.
    bool checked(const QString &name, bool ok) const;
    bool sleep(const Call &c, bool hibernate);
    std::optional<QChar> cdDrive(const QString &parameter);

    // Close Application's helpers.
    struct Window {
        quint64 id = 0;
        qint64 pid = 0;
        QString title;
        QString exePath;
    };
    QList<Window> otherWindows();
    bool endProcess(qint64 pid);
    bool waitForProcessEnd(qint64 pid, int seconds);

    static const std::array<Handler, kTaskKindCount> kHandlers;

    Services &m_s;
    KeyboardTaskPerformer *m_keyboard = nullptr;
};

} // namespace nct
