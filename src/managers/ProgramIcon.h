#pragma once
// The icon shown beside a start-up, wake-up or application manager row: the entry's own
// icon (an autostart file's Icon=: a theme name, or an image file by its absolute path),
// else the icon theme's icon named after the program the command line starts ("firefox"
// for "/usr/bin/firefox --new"), else a generic program icon.

#include <QIcon>
#include <QString>

namespace nct::gui {

QIcon programIcon(const QString &commandLine, const QString &iconName = {});

} // namespace nct::gui
