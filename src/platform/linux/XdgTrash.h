#pragma once
// Emptying the desktop's trash in freedesktop.org's trash layout: the home trash
// ($XDG_DATA_HOME/Trash) and, on every mounted volume, "$top/.Trash/$uid" and
// "$top/.Trash-$uid". Symbolic links are removed, never followed.

#include <QString>
#include <QStringList>

namespace nct::platform {

class XdgTrash {
public:
    // Empties every trash of this user; true when nothing was left behind. `error` names
    // the first thing that could not be removed.
    static bool empty(QString *error);

    // The trash folders that exist for this user: the home trash first.
    static QStringList trashFolders();
    // Mount points listed in a mountinfo file (NOCTURO_MOUNTINFO overrides
    // /proc/self/mountinfo for tests), without pseudo and network file systems.
    static QStringList mountPoints();
    // Removes everything inside `folder`, not following symbolic links.
    static bool emptyFolder(const QString &folder, QString *error);
};

} // namespace nct::platform
