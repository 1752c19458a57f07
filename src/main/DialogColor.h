#pragma once
// Dialogs take the main window's colour (the "Color" setting) as their background.

#include <QColor>

class QWidget;

namespace nct::gui {

// `color` as the dialog's background; an invalid colour leaves the style's own.
void setWindowColor(QWidget *dialog, const QColor &color);
// The background of `owner` (none: the style's own) as the dialog's.
void takeWindowColor(QWidget *dialog, const QWidget *owner);

} // namespace nct::gui
