#pragma once
// The desktop's small jobs: the trash, the X11 clipboards, the CD trays (/dev/sr*, drive
// letters D, E, … in their order; NOCTURO_DEV_DIR overrides /dev for tests) and e4defrag.

#include "platform/Platform.h"

namespace nct::platform {

class X11Connection;

class LinuxShellActions final : public ShellActions {
public:
    LinuxShellActions(Platform &owner, X11Connection &x11) : m_owner(owner), m_x11(x11) {}

    bool emptyTrash() override;
    bool emptyClipboard() override;
    QString cdDriveLetters() override;
    bool ejectCd(QChar driveLetter) override;
    bool closeCd(QChar driveLetter) override;
    bool defragment(const QString &drive) override;

    // The CD devices in the order of their numbers: sr0, sr1, …, sr10.
    static QStringList cdDevices();

private:
    bool trayCommand(QChar driveLetter, unsigned long request, const char *what);
    bool fail(const QString &reason);

    Platform &m_owner;
    X11Connection &m_x11;
};

} // namespace nct::platform
