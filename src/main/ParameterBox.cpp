/*
 * An editable combo box whose items mirror the ParameterHistory lines in the same order.
 * reloadHistory rebuilds the items and keeps the typed text. Both menu commands change the history
 * first and then reload, so item index and history index stay equal. Right-clicks on the line edit
 * and on the box itself open the same menu.
 */
#include "main/ParameterBox.h"

#include "core/ParameterHistory.h"

#include <QLineEdit>
#include <QMenu>

namespace nct::gui {

ParameterBox::ParameterBox(ParameterHistory &history, QWidget *parent) : QComboBox(parent), m_history(history)
{
    setEditable(true);
    // With NoInsert, pressing Enter never adds the typed text as an item, so the history is the
    // only source of items.
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setMaxLength(255);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lineEdit(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { showMenu(lineEdit()->mapToGlobal(p)); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { showMenu(mapToGlobal(p)); });
    reloadHistory();
}

void ParameterBox::reloadHistory()
{
    const QString typed = currentText();
    clear();
    addItems(m_history.lines());
    // An index of -1 leaves no item chosen, so the text put back is not mistaken for the chosen
    // line.
    setCurrentIndex(-1);
    setEditText(typed);
}

void ParameterBox::setMenuCaptions(const QString &remove, const QString &clear)
{
    m_removeCaption = remove;
    m_clearCaption = clear;
}

void ParameterBox::removeChosenLine()
{
    const int index = currentIndex();
    // A line counts as chosen only while the edit text still equals that item. Once the person
    // edits the text, the index may still point at the item, but nothing is removed.
    if (index < 0 || itemText(index) != currentText())
        return;
    m_history.removeAt(index);
    reloadHistory();
}

void ParameterBox::clearHistory()
{
    m_history.clear();
    reloadHistory();
}

void ParameterBox::showMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    QAction *remove = menu.addAction(m_removeCaption, this, &ParameterBox::removeChosenLine);
    // This uses the same test as removeChosenLine, so Remove is enabled exactly when it would act.
    remove->setEnabled(currentIndex() >= 0 && itemText(currentIndex()) == currentText());
    QAction *clear = menu.addAction(m_clearCaption, this, &ParameterBox::clearHistory);
    clear->setEnabled(count() > 0);
    menu.exec(globalPos);
}

} // namespace nct::gui
