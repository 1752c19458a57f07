/*
 * Decides from the file name alone, ignoring case, whether a program is spared: a fixed list of
 * names, or the running executable's own file name.
 */
#include "actions/SparedPrograms.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace nct {

bool isSparedProgram(const QString &exePath)
{
    static const QStringList kSpared{QStringLiteral("nocturo"), QStringLiteral("nctservice"), QStringLiteral("nctserv")};
    const QString name = QFileInfo(exePath).fileName();
    if (name.isEmpty())
        return false;
    if (kSpared.contains(name, Qt::CaseInsensitive))
        return true;
    // Without an application object, only the fixed list applies.
    return QCoreApplication::instance()
        && name.compare(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), Qt::CaseInsensitive) == 0;
}

} // namespace nct
