/*
 * Chooses a row's icon by falling back from the entry's own icon to theme icons named after the
 * program it starts, and then to a generic program icon.
 */
#include "managers/ProgramIcon.h"

#include "managers/StartupThread.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace nct::gui {

QIcon programIcon(const QString &commandLine, const QString &iconName)
{
    if (QFileInfo(iconName).isAbsolute()) {
        const QIcon icon(iconName);
        // An image file that offers no size counts as missing, so the search goes on.
        if (!icon.isNull() && !icon.availableSizes().isEmpty())
            return icon;
    } else if (!iconName.isEmpty()) {
        const QIcon icon = QIcon::fromTheme(iconName);
        if (!icon.isNull())
            return icon;
    }
    const QFileInfo program(TStartupThread::launchCommand(commandLine).file);
    // The full file name is tried first, then the name without its last extension, for example
    // "app.sh" then "app".
    for (const QString &name : {program.fileName(), program.completeBaseName()}) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon;
    }
    return QIcon::fromTheme(QStringLiteral("application-x-executable"),
                            QApplication::style()->standardIcon(QStyle::SP_FileIcon));
}

} // namespace nct::gui
