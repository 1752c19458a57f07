#pragma once
// F1 in a dialog: the help file opens; the dialog's topic number stays with the key.

class QWidget;

namespace nct {
class Engine;
}

namespace nct::gui {

// Gives `dialog` an F1 shortcut (object name "helpKey", property "helpTopic") that
// opens the help file when there is one.
void addHelpKey(QWidget *dialog, Engine &engine, int topic);

} // namespace nct::gui
