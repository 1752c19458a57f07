#pragma once
// A drop-down list whose entries have check boxes (the week days, the days of a month).
// The closed box shows the checked entries; its pop-up menu checks all, none, or the
// other ones. The mask is the OR of 2 to the power of each checked entry's index.

#include <QComboBox>
#include <QStandardItemModel>

namespace nct::gui {

class CheckedDropDown final : public QComboBox {
    Q_OBJECT
public:
    explicit CheckedDropDown(QWidget *parent = nullptr);

    void setEntries(const QStringList &captions);
    quint32 mask() const;
    void setMask(quint32 mask);
    // The captions of the checked entries, joined by ", ".
    QString checkedText() const;

    void selectAll();
    void deselectAll();
    void invertAll();

Q_SIGNALS:
    void maskChanged(quint32 mask);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed();

    QStandardItemModel m_model;
    bool m_bulk = false;
};

} // namespace nct::gui
