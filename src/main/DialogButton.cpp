/*
 * Creates a button with the given object name and caption, uses the caption as its tooltip, and
 * turns auto-default off.
 */
#include "main/DialogButton.h"

#include <QPushButton>

namespace nct::gui {

QPushButton *button(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setToolTip(text);
    b->setAutoDefault(false);
    return b;
}

} // namespace nct::gui
