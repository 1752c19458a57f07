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

private:
    bool fail(const QString &reason);
    QList<unsigned long> clientWindows();

    Platform &m_owner;
    X11Connection &m_x11;
};

} // namespace nct::platform
