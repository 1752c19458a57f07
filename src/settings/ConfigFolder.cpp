/*
 * Works out the program's folders from the program folder, the command line, environment variables
 * and the desktop's standard locations. It then prepares the configuration folder at start:
 * creating it, copying older files in and collecting pending messages. resolveFolders runs first,
 * and the other functions read the Folders it returns, whose folder paths end in '/' so file names
 * can be appended.
 */
#include "settings/ConfigFolder.h"

#include "util/Log.h"
#include "util/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace nct {

namespace {
// cleanPath drops a trailing '/' except on the root, so one is added back: "/a//b/" gives "/a/b/",
// and "/" stays "/".
QString slashed(QString folder)
{
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString optionValue(const QStringList &arguments, const QString &option)
{
    // Starts at 1 to skip the program name; the first match wins, and both "--config DIR" and
    // "--config=DIR" are read. A bare "--config" as the last argument gives nothing, so the caller
    // falls back to the environment.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == option && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(option + QLatin1Char('=')))
            return arguments[i].mid(option.size() + 1);
    }
    return {};
}
} // namespace

Folders resolveFolders(const QString &programFolder, const QStringList &arguments)
{
    Folders f;
    f.program = slashed(programFolder);

    QString config = optionValue(arguments, QStringLiteral("--config"));
    if (config.isEmpty())
        config = qEnvironmentVariable("NOCTURO_CONFIG_DIR");
    if (config.isEmpty())
        config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                 + QStringLiteral("/nocturo");
    // A relative --config value is made absolute against the current working folder at this
    // moment.
    f.config = slashed(QFileInfo(config).absoluteFilePath());
    f.log = f.config + QStringLiteral("nct.log");
    f.userStore = f.config + QStringLiteral("HKCU.reg");

    QString language = qEnvironmentVariable("NOCTURO_LANGUAGE_DIR");
    if (language.isEmpty()) {
        // A Language folder beside the program wins; otherwise the path goes up one level to
        // share/nocturo/Language, and that path is used even when it does not exist.
        language = f.program + QStringLiteral("Language");
        if (!QFileInfo(language).isDir())
            language = f.program + QStringLiteral("../share/nocturo/Language");
    }
    f.language = slashed(language);

    QString machine = qEnvironmentVariable("NOCTURO_MACHINE_DIR");
    if (machine.isEmpty())
        machine = QStringLiteral("/etc/nocturo");
    f.machineStore = slashed(machine) + QStringLiteral("HKLM.reg");

    // The desktop's download folder; a folder beside the program when there is none.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    f.download = downloads.isEmpty() ? f.program + QStringLiteral("download/") : slashed(downloads);
    return f;
}

bool ensureConfigFolder(const Folders &folders, const Log &log)
{
    if (QDir().mkpath(folders.config))
        return true;
    log.handled(QStringLiteral("Folders"), QStringLiteral("Cannot create ") + folders.config);
    return false;
}

bool downloadFolderReady(const QString &folder, const Folders &folders, const Log &log, bool simulated)
{
    if (folder.isEmpty())
        return false;
    // An existing folder is ready. A missing one is created only when it equals the default after
    // cleanPath, so "/home/a/Downloads/" matches "/home/a/Downloads"; any other missing folder, or
    // an empty default, gives false.
    if (QFileInfo(folder).isDir())
        return true;
    if (folders.download.isEmpty() || QDir::cleanPath(folder) != QDir::cleanPath(folders.download))
        return false;
    // When simulated, success is reported without creating anything.
    if (simulated) {
        log.write(QStringLiteral("Simulated: create the download folder ") + folder);
        return true;
    }
    if (QDir().mkpath(folder)) {
        log.write(QStringLiteral("Download folder created: ") + folder);
        return true;
    }
    log.handled(QStringLiteral("Folders"), QStringLiteral("Cannot create ") + folder);
    return false;
}

void migrateOldFiles(const Folders &folders, const Log &log)
{
    const QDir program(folders.program);
    const QDir config(folders.config);
    // Copies one file from the program folder. It skips the copy when the source is missing or the
    // target exists, so an existing configuration file is never overwritten, and a failed copy is
    // only logged.
    auto copy = [&](const QString &name) {
        const QString source = program.filePath(name);
        const QString target = config.filePath(name);
        if (!QFileInfo::exists(source) || QFileInfo::exists(target))
            return;
        if (!QFile::copy(source, target))
            log.handled(QStringLiteral("Folders"), QStringLiteral("Cannot copy ") + source);
    };
    copy(QStringLiteral("Nocturo.cfg"));
    copy(QStringLiteral("CustomTasks.ini"));
    // The rename runs after CustomTasks.ini was copied, so a CustomTasks.ini from the program
    // folder wins, and an old CustomEvents.ini then stays beside it under its old name.
    const QString oldCustom = config.filePath(QStringLiteral("CustomEvents.ini"));
    const QString custom = config.filePath(QStringLiteral("CustomTasks.ini"));
    if (QFileInfo::exists(oldCustom) && !QFileInfo::exists(custom) && !QFile::rename(oldCustom, custom))
        log.handled(QStringLiteral("Folders"), QStringLiteral("Cannot rename ") + oldCustom);
    for (const char *name : {"Keyboard.ini", "Power.ini", "Remote.ini", "HotKey.ini", "History.txt"})
        copy(QLatin1String(name));
}

QStringList takePendingMessages(const Folders &folders, const Log &log)
{
    const QString path = folders.config + QStringLiteral("Messages.txt");
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        log.handled(QStringLiteral("Messages"), file.errorString());
        return {};
    }
    // Lines are split on LF with a trailing CR removed, and the empty piece after a final newline
    // is dropped: "a\r\nb\r\n" gives "a" and "b".
    const QString text = decodeTextFile(file.readAll());
    file.close();
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The file is deleted so the messages are taken once. When deletion fails, that is logged and
    // the lines are still returned, so the file is read again at the next start.
    if (!QFile::remove(path))
        log.handled(QStringLiteral("Messages"), QStringLiteral("Cannot delete ") + path);
    return lines;
}

} // namespace nct
