#pragma once
// The icon shown beside a start-up or wake-up entry: the icon theme's icon named after
// the program the command line starts ("firefox" for "/usr/bin/firefox --new"), else a
// generic program icon.

#include <QIcon>
#include <QString>

namespace nct::gui {

QIcon programIcon(const QString &commandLine);

} // namespace nct::gui
