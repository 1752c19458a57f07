#pragma once
// The push button of every dialog: named for the tests, its caption as its hint, and never
// pressed by Enter (Enter belongs to the dialog's edit fields and default button).

#include <QString>

class QPushButton;
class QWidget;

namespace nct::gui {

QPushButton *button(const QString &objectName, const QString &text, QWidget *parent);

} // namespace nct::gui
