#pragma once
// A list with one check box per entry that behaves as a single choice: the selected
// entry, and only it, is checked. A click beside the entries keeps the choice, or
// chooses the last entry when there is none. The hint is the chosen caption.

#include <QListWidget>

namespace nct::gui {

class ChoiceList final : public QListWidget {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget *parent = nullptr);

    void addChoice(const QString &caption, const QIcon &icon = QIcon());
    // Empties the list; nothing is chosen afterwards.
    void clearChoices();
    // -1 when nothing is chosen.
    int choice() const;
    QString choiceText() const;
    void choose(int row);
    // Chooses the entry with that caption (ignoring case); false when there is none.
    bool chooseText(const QString &caption);

Q_SIGNALS:
    void choiceChanged(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void followSelection();

    bool m_syncing = false;
    int m_lastChoice = -1;
};

} // namespace nct::gui
