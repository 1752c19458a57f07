#pragma once
// Top-level windows through EWMH (or the root's children without a window manager) and
// processes through /proc and signals.

#include "platform/Platform.h"

namespace nct::platform {

class X11Connection;

class LinuxWindowsAndProcesses final : public WindowsAndProcesses {
public:
    LinuxWindowsAndProcesses(Platform &owner, X11Connection &x11) : m_owner(owner), m_x11(x11) {}

    QList<WindowInfo> topLevelWindows(bool visibleOnly) override;
    bool closeWindow(quint64 window) override;
    bool activateWindow(quint64 window) override;
    QList<ProcessInfo> processes() override;
    QString processExePath(qint64 pid) override;
    bool processExists(qint64 pid) override;
    bool terminateProcess(qint64 pid, bool kill) override;
    qint64 ownPid() const override;
    std::optional<ProcessInfo> process(qint64 pid) override;
    bool terminateProcessStartedAt(qint64 pid, quint64 startTime, bool kill) override;
    bool canListWindows() override;
    QList<ProcessInfo> displayProcesses() override;

    // The readers behind process() and displayProcesses(), over a /proc tree at `procRoot`
    // (a copy in a temporary folder for tests and benchmarks). The user is the owner of
    // the process's folder.
    static std::optional<ProcessInfo> readProcess(const QString &procRoot, qint64 pid);
    static QList<ProcessInfo> readDisplayProcesses(const QString &procRoot, uint uid);
    // Field 22 of PROCROOT/PID/stat; 0 when the process is gone or the line is damaged.
    static quint64 readStartTime(const QString &procRoot, qint64 pid);

private:
    bool fail(const QString &reason);
    QList<unsigned long> clientWindows();
    bool sendSignal(qint64 pid, quint64 startTime, bool checkStart, bool kill);

    Platform &m_owner;
    X11Connection &m_x11;
};

} // namespace nct::platform
