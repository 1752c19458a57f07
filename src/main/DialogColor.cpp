/*
 * Sets a dialog's window palette colour and enables background filling, so the colour is painted;
 * the owner variant copies the owner's window colour.
 */
#include "main/DialogColor.h"

#include <QPalette>
#include <QWidget>

namespace nct::gui {

void setWindowColor(QWidget *dialog, const QColor &color)
{
    if (!color.isValid())
        return;
    QPalette own = dialog->palette();
    own.setColor(QPalette::Window, color);
    dialog->setPalette(own);
    dialog->setAutoFillBackground(true);
}

void takeWindowColor(QWidget *dialog, const QWidget *owner)
{
    if (owner)
        setWindowColor(dialog, owner->palette().color(QPalette::Window));
}

} // namespace nct::gui
