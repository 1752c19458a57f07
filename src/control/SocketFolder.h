#pragma once
// Where the running program's request socket lives, and whether what is found there may
// be trusted. One routine for the program (which creates and listens) and for nctcmd
// (which connects and sends, a password among others), so both always agree.

#include <QString>
#include <QtGlobal>

namespace nct {

// $NOCTURO_RUNTIME_DIR; else $XDG_RUNTIME_DIR/nocturo (an absolute one only); else
// /run/user/<uid>/nocturo when /run/user/<uid> is a folder of this user; else
// /tmp/nocturo-<uid>.
QString socketFolder();
// The socket file in socketFolder().
QString socketFilePath();

enum class FolderTrust {
    Missing,   // nothing there: the program is not running
    Private,   // a real folder (no symbolic link) of this user, no access for group or others
    Unsafe,    // anything else; `reason` says what
};
FolderTrust checkSocketFolder(const QString &folder, QString *reason);

// Whether the process at the other end of a connected local socket runs under this
// user's id; false with the reason otherwise (also when the kernel will not say).
bool isOwnPeer(qintptr socketDescriptor, QString *reason);

} // namespace nct
