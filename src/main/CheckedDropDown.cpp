/*
 * A combo box whose own QStandardItemModel holds checkable rows. Model item changes, bulk updates
 * and the context menu all end in changed(), which refreshes the hint, repaints and emits the bit
 * mask. m_bulk silences the per-item itemChanged notifications during setEntries and setMask, so
 * one signal follows the whole update.
 */
#include "main/CheckedDropDown.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStylePainter>

namespace nct::gui {

CheckedDropDown::CheckedDropDown(QWidget *parent) : QComboBox(parent)
{
    setModel(&m_model);
    // A click on an entry checks or unchecks it and leaves the list open.
    view()->viewport()->installEventFilter(this);
    connect(&m_model, &QStandardItemModel::itemChanged, this, [this] {
        if (!m_bulk)
            changed();
    });
}

void CheckedDropDown::setEntries(const QStringList &captions)
{
    m_bulk = true;
    m_model.clear();
    for (const QString &caption : captions) {
        auto *item = new QStandardItem(caption);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_model.appendRow(item);
    }
    m_bulk = false;
    changed();
}

quint32 CheckedDropDown::mask() const
{
    quint32 m = 0;
    // Only the first 32 rows fit the quint32: with rows 0 and 2 checked the mask is 1 | 4 = 5, and
    // later rows are ignored both here and in setMask.
    for (int r = 0; r < m_model.rowCount() && r < 32; ++r)
        if (m_model.item(r)->checkState() == Qt::Checked)
            m |= 1u << r;
    return m;
}

void CheckedDropDown::setMask(quint32 mask)
{
    m_bulk = true;
    for (int r = 0; r < m_model.rowCount() && r < 32; ++r)
        m_model.item(r)->setCheckState((mask >> r) & 1u ? Qt::Checked : Qt::Unchecked);
    m_bulk = false;
    changed();
}

QString CheckedDropDown::checkedText() const
{
    QStringList parts;
    for (int r = 0; r < m_model.rowCount(); ++r)
        if (m_model.item(r)->checkState() == Qt::Checked)
            parts << m_model.item(r)->text();
    return parts.join(QStringLiteral(", "));
}

void CheckedDropDown::selectAll()
{
    setMask(0xFFFFFFFFu);
}

void CheckedDropDown::deselectAll()
{
    setMask(0);
}

void CheckedDropDown::invertAll()
{
    // ~mask() also sets bits past the last row, but setMask reads only existing rows, so only
    // these flip.
    setMask(~mask());
}

void CheckedDropDown::changed()
{
    setToolTip(checkedText());
    update();
    Q_EMIT maskChanged(mask());
}

void CheckedDropDown::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The closed box shows the joined checked captions in place of the current item, with no icon.
    option.currentText = checkedText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CheckedDropDown::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(tr("&Select all"), this, &CheckedDropDown::selectAll);
    menu.addAction(tr("&Deselect all"), this, &CheckedDropDown::deselectAll);
    menu.addAction(tr("&Invert all"), this, &CheckedDropDown::invertAll);
    menu.exec(event->globalPos());
}

bool CheckedDropDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (QStandardItem *item = m_model.itemFromIndex(index)) {
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            // Consuming the release keeps QComboBox from taking it as a selection; a release
            // outside any row passes on to the combo box.
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace nct::gui
