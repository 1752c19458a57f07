/*
 * Shows a computer list as a flat, multi-select tree with address, name and, when the headers give
 * one, MAC columns, a check box per row for the active flag and a picture in the address column.
 * Rows are filled from TClientServerItem values. m_filling is raised while the view sets row text,
 * check states and pictures, so itemChangedSlot() reports only check boxes the user toggles, as
 * activeChanged(). Header clicks sort through sortBy(). The free functions build line edits and
 * menu actions with object names and hints.
 */
#include "remote/ComputerListView.h"

#include <QPushButton>

#include <QMenu>

#include <QAction>

#include "main/DialogButton.h"
#include "main/Pictures.h"
#include "util/IpText.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace nct::gui {

namespace {

// Stored next to the check state so itemChangedSlot() can tell a toggled check box from any other
// change of the row.
constexpr int kCheckedRole = Qt::UserRole + 1;   // the check state last seen

// A row that orders its address column by the numbers of the address.
class ComputerRow final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == ComputerListView::IpColumn)
            return compareIpTexts(text(column), other.text(column)) < 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

QLineEdit *addressField(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setToolTip(hint);
    e->setMaxLength(15);
    // Only digits and dots, at most 15; the validator does not check the shape of the address, so
    // 1..2 is accepted.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,15}")), e));
    return e;
}

QAction *menuItem(QMenu *menu, const QString &objectName, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(objectName);
    return a;
}

QLineEdit *upperCaseField(const QString &objectName, const QString &hint, int maxLength, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setToolTip(hint);
    e->setMaxLength(maxLength);
    // Setting the upper-case text fires textChanged again; that second call finds nothing to
    // change and returns, which ends the loop.
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText() moves the cursor to the end, so the position is saved and put back, letting
        // the user keep typing mid-text.
        const int cursor = e->cursorPosition();
        e->setText(upper);
        e->setCursorPosition(cursor);
    });
    return e;
}

ComputerListView::ComputerListView(const QStringList &headers, QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(int(headers.size()));
    setHeaderLabels(headers);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionClicked, this, &ComputerListView::sortBy);
    connect(this, &QTreeWidget::itemChanged, this, &ComputerListView::itemChangedSlot);
}

void ComputerListView::fill(const QList<TClientServerItem> &entries)
{
    clear();
    for (const TClientServerItem &item : entries)
        addRow(item, item.MAC);
    // Resets the sort state without sorting: rows keep the order of `entries`, and the next click
    // on the address column sorts them descending.
    m_sortColumn = IpColumn;
    m_sortOrder = Qt::AscendingOrder;
    header()->setSortIndicator(m_sortColumn, m_sortOrder);
}

QTreeWidgetItem *ComputerListView::addRow(const TClientServerItem &item, const QString &macShown, int image)
{
    auto *row = new ComputerRow;
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    // Guards the add so that no itemChanged it causes reaches itemChangedSlot().
    m_filling = true;
    addTopLevelItem(row);
    m_filling = false;
    showRow(row, item, macShown, image);
    return row;
}

void ComputerListView::showRow(QTreeWidgetItem *row, const TClientServerItem &item, const QString &macShown, int image)
{
    m_filling = true;
    row->setText(IpColumn, item.IP);
    row->setText(NameColumn, item.Name);
    if (columnCount() > MacColumn)
        row->setText(MacColumn, macShown);
    const Qt::CheckState state = item.Active ? Qt::Checked : Qt::Unchecked;
    row->setCheckState(IpColumn, state);
    // Records the state just set, so a later itemChanged for this row is not taken as a toggle.
    row->setData(IpColumn, kCheckedRole, int(state));
    m_filling = false;
    // Called after the guard is lowered; setImage() raises and lowers it itself.
    setImage(row, image);
}

void ComputerListView::setImage(QTreeWidgetItem *row, int image)
{
    m_filling = true;
    row->setData(IpColumn, ImageRole, image);
    row->setIcon(IpColumn, Pictures::icon(image));
    m_filling = false;
}

void ComputerListView::setImageOfAll(int image)
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        setImage(topLevelItem(i), image);
}

int ComputerListView::imageOf(const QTreeWidgetItem *row)
{
    // -1 for no row; a row without a stored picture gives 0.
    return row ? row->data(IpColumn, ImageRole).toInt() : -1;
}

QTreeWidgetItem *ComputerListView::rowOf(const QString &ip) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(IpColumn).compare(ip, Qt::CaseInsensitive) == 0)
            return topLevelItem(i);
    return nullptr;
}

QStringList ComputerListView::selectedIps() const
{
    QStringList ips;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            ips << topLevelItem(i)->text(IpColumn);
    return ips;
}

QStringList ComputerListView::allIps() const
{
    QStringList ips;
    for (int i = 0; i < topLevelItemCount(); ++i)
        ips << topLevelItem(i)->text(IpColumn);
    return ips;
}

void ComputerListView::removeRows(const QStringList &ips)
{
    // Runs from the end backwards, so taking a row does not shift the rows still to visit.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        if (ips.contains(topLevelItem(i)->text(IpColumn), Qt::CaseInsensitive))
            delete takeTopLevelItem(i);
}

QString ComputerListView::selectedTexts(int column) const
{
    QStringList texts;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            texts << topLevelItem(i)->text(column);
    return texts.join(QLatin1Char('\n'));
}

void ComputerListView::sortBy(int column)
{
    // A second click on the same column flips the order; a click on another column starts
    // ascending.
    if (column == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = column;
    sortItems(column, m_sortOrder);
    header()->setSortIndicator(column, m_sortOrder);
}

void ComputerListView::itemChangedSlot(QTreeWidgetItem *item, int column)
{
    // Changes the view makes itself and changes in other columns are ignored.
    if (m_filling || column != IpColumn)
        return;
    const Qt::CheckState state = item->checkState(IpColumn);
    if (item->data(IpColumn, kCheckedRole).toInt() == int(state))
        return;   // another change of the row (text, picture)
    item->setData(IpColumn, kCheckedRole, int(state));
    // The stored state is updated before the signal, so a repeated itemChanged with the same state
    // is ignored.
    Q_EMIT activeChanged(item->text(IpColumn), state == Qt::Checked);
}

} // namespace nct::gui
