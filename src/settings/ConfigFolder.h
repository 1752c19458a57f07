#pragma once
// Where the program keeps its files, and the start-up work on the configuration folder:
// old files moved in, messages left for the person picked up.

#include <QString>
#include <QStringList>

namespace nct {

class Log;

struct Folders {
    QString program;     // the executable's folder, with a trailing "/"
    QString config;      // the configuration folder, with a trailing "/"
    QString log;         // config + "nct.log"
    QString language;    // the folder of the ".lng" files, with a trailing "/"
    QString download;    // the default download folder, with a trailing "/"
    QString machineStore;// the machine-wide store (HKEY_LOCAL_MACHINE)
    QString userStore;   // the user's store (HKEY_CURRENT_USER)
};

// The configuration folder is --config DIR, else $NOCTURO_CONFIG_DIR, else
// $XDG_CONFIG_HOME/nocturo. The language folder is $NOCTURO_LANGUAGE_DIR, else
// "Language" beside the program, else the installed share/nocturo/Language. The
// machine-wide store lives in $NOCTURO_MACHINE_DIR, else /etc/nocturo.
Folders resolveFolders(const QString &programFolder, const QStringList &arguments);

// Creates the configuration folder when missing; a failure is logged and the start goes on.
bool ensureConfigFolder(const Folders &folders, const Log &log);

// Whether downloads and screen captures can go into `folder` (the setting "DownloadDir").
// The default one, the desktop's Downloads folder, is created when it is missing, as
// on a fresh account; simulated, that is only logged. A folder the person chose is
// never created.
bool downloadFolderReady(const QString &folder, const Folders &folders, const Log &log, bool simulated);

// Copies the list files of older versions from the program folder into the
// configuration folder (never over an existing file) and renames "CustomEvents.ini".
void migrateOldFiles(const Folders &folders, const Log &log);

// The lines of "Messages.txt", which is then deleted; empty when there is none.
QStringList takePendingMessages(const Folders &folders, const Log &log);

} // namespace nct
