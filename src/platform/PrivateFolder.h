#pragma once
// Files that only this user may reach: the folder of the request socket and the socket
// file in it.

#include <QString>

namespace nct::platform {

uint currentUid();
// The folder exists (made with mode 0700 when missing) and is a real folder of this
// user; false with the reason otherwise.
bool preparePrivateFolder(const QString &folder, QString *error);

enum class PathKind { Missing, Socket, Other };
PathKind pathKind(const QString &path);   // not following a symbolic link

// Mode 0600: read and write for this user only.
bool restrictToOwner(const QString &path);

} // namespace nct::platform
