#pragma once
// The parameter box `efParam`: an editable box of at most 255 characters that offers the
// last parameters used. Its pop-up menu removes the chosen line or all of them.

#include <QComboBox>

namespace nct {
class ParameterHistory;
}

namespace nct::gui {

class ParameterBox final : public QComboBox {
    Q_OBJECT
public:
    ParameterBox(ParameterHistory &history, QWidget *parent = nullptr);

    // The lines offered again from the history; the typed text stays.
    void reloadHistory();
    void setMenuCaptions(const QString &remove, const QString &clear);

    // The pop-up menu's two commands.
    void removeChosenLine();
    void clearHistory();

private:
    void showMenu(const QPoint &globalPos);

    ParameterHistory &m_history;
    QString m_removeCaption = QStringLiteral("Remove");
    QString m_clearCaption = QStringLiteral("Clear");
};

} // namespace nct::gui
