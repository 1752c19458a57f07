#pragma once
// The help: an HTML manual opened with the desktop's opener, at a dialog's topic or at
// its top.

class QWidget;

namespace nct {
class Engine;
}

namespace nct::gui {

// Opens the help file of the current language at the section "topic-N", or at its top
// when `topic` is 0. Without a help file nothing opens.
void openHelp(Engine &engine, int topic = 0);

// Gives `dialog` an F1 shortcut (object name "helpKey", property "helpTopic") that
// opens the help at the dialog's topic.
void addHelpKey(QWidget *dialog, Engine &engine, int topic);

} // namespace nct::gui
