/*
 * A QTreeView over the engine's TaskList model, with a private delegate for colour, picture and
 * alignment. The view holds the weekend mask. Both the delegate's red-or-black choice and
 * relabelWeekendEntries read it, and entries are relabelled when rows arrive, on reset and when
 * the mask changes. The dataChanged override splits the half-second Remaining refresh, which
 * repaints only the visible cells whose text changed, from all other changes, which go to
 * QTreeView and refresh the hint when the Date column is touched. Space toggles the current
 * entry's check box, and every mouse release emits listClicked.
 */
#include "main/TaskListView.h"

#include "core/TaskList.h"
#include "core/TaskListPresentation.h"
#include "main/Pictures.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace nct::gui {

namespace {
constexpr int kRemainingWidth = 95;

// Draws each entry in the colour of the weekend rule, with the kind's picture.
class TaskItemDelegate final : public QStyledItemDelegate {
public:
    // The delegate is parented to the view, so the view deletes it. The TaskList it reads must
    // outlive both.
    TaskItemDelegate(TaskListView &view, const TaskList &list) : QStyledItemDelegate(&view), m_view(view), m_list(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A row outside the list gets only the default look.
        if (index.row() < 0 || index.row() >= m_list.count())
            return;
        // The mask is read through the view at paint time, so a repaint after setWeekendMask shows
        // the new colours.
        if (entryLook(m_list.at(index.row()), m_list.labels(), m_view.weekendMask()).red)
            option->palette.setColor(QPalette::Text, Qt::red);
        if (index.column() == TaskList::ColTask) {
            // An index with no picture gives a null icon. The decoration flag is then left unset,
            // so no empty icon space is reserved.
            option->icon = Pictures::icon(index.data(TaskList::ImageIndexRole).toInt());
            if (!option->icon.isNull())
                option->features |= QStyleOptionViewItem::HasDecoration;
        }
        if (index.column() == TaskList::ColRemaining)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    const TaskListView &m_view;
    const TaskList &m_list;
};
} // namespace

TaskListView::TaskListView(TaskList &list, const LanguageTexts &texts, quint32 weekendMask, QWidget *parent)
    : QTreeView(parent), m_list(list), m_texts(texts), m_weekend(weekendMask)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);   // no row's height is measured again on a refresh
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column is drawn by the one delegate, which picks the per-column parts by
    // index.column().
    setItemDelegate(new TaskItemDelegate(*this, m_list));
    setModel(&m_list);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // The ID and Tag columns stay in the model but are not shown.
    setColumnHidden(TaskList::ColId, true);
    setColumnHidden(TaskList::ColTag, true);
    setColumnWidth(TaskList::ColTask, 160);
    setColumnWidth(TaskList::ColParameter, 180);
    setColumnWidth(TaskList::ColDate, 100);
    setColumnWidth(TaskList::ColTime, 80);
    setColumnWidth(TaskList::ColRemaining, kRemainingWidth);
    applyTexts();
}

void TaskListView::applyTexts()
{
    // Only the visible columns get a caption.
    const struct {
        int column;
        int slot;
    } captions[] = {{TaskList::ColTask, slot::ColumnTask},
                    {TaskList::ColParameter, slot::Parameter},
                    {TaskList::ColDate, slot::ColumnDate},
                    {TaskList::ColTime, slot::ColumnTime},
                    {TaskList::ColRemaining, slot::ColumnRemaining}};
    for (const auto &c : captions)
        m_list.setHeaderData(c.column, Qt::Horizontal, m_texts.text(c.slot));
    header()->viewport()->update();
}

void TaskListView::setWeekendMask(quint32 mask)
{
    m_weekend = mask;
    // The whole viewport is repainted because the delegate chooses red or black from the mask each
    // time it paints.
    relabelWeekendEntries(m_list, m_weekend);
    viewport()->update();
}

void TaskListView::setRemainingShown(bool shown)
{
    setColumnHidden(TaskList::ColRemaining, !shown);
    // Each time the column is shown again it gets width kRemainingWidth, whatever width it had
    // before.
    if (shown)
        setColumnWidth(TaskList::ColRemaining, kRemainingWidth);
}

QList<int> TaskListView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // One index per selected row, taken in column ColTask. Selection order is arbitrary, so the
    // rows are sorted.
    const QModelIndexList selected = selectionModel()->selectedRows(TaskList::ColTask);
    for (const QModelIndex &i : selected)
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TaskListView::currentRow() const
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return -1;
    const QModelIndex current = currentIndex();
    // The current row wins only if it is selected; otherwise the lowest selected row is used. With
    // rows 2 and 5 selected and the current row at 7, the result is 2.
    return current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
}

void TaskListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    // The signal follows the base handling and is emitted on every release, including one on empty
    // space below the entries.
    Q_EMIT listClicked();
}

void TaskListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        const int row = currentRow();
        if (row >= 0 && row < m_list.count()) {
            const QModelIndex cell = m_list.index(row, TaskList::ColTask);
            // The new state comes from the entry's active flag, and the change is asked of the
            // model through CheckStateRole on the ColTask cell, whichever cell has focus.
            m_list.setData(cell, m_list.at(row).active ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // Accepting and returning keeps the base view's own Space handling from running.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TaskListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // This is true only when both corners of the change lie in the Remaining column, which is the
    // shape of the periodic refresh.
    const bool remainingOnly = topLeft.column() == TaskList::ColRemaining && bottomRight.column() == TaskList::ColRemaining;
    if (remainingOnly) {
        // The half-second refresh: repaint only the visible cells of that column whose
        // text changed (most change once a second); a hidden window repaints nothing.
        if (!isVisible() || window()->isMinimized() || isColumnHidden(TaskList::ColRemaining)) {
            m_shownRemaining.clear();
            return;
        }
        const int x = columnViewportPosition(TaskList::ColRemaining);
        const int width = columnWidth(TaskList::ColRemaining);
        QStringList shown;
        // Rows are walked from the one at the viewport's top edge, going down with indexBelow,
        // until a row starts at or below the viewport's bottom.
        for (QModelIndex row = indexAt(QPoint(0, 0)); row.isValid(); row = indexBelow(row)) {
            const QRect rect = visualRect(row);
            if (rect.top() >= viewport()->height())
                break;
            const QString text = row.siblingAtColumn(TaskList::ColRemaining).data().toString();
            // Texts are compared by position with the last pass. With a previous ["0:05", "0:10"]
            // and a new ["0:04", "0:10"], only the first cell is repainted. A row past the
            // previous count is always repainted.
            if (shown.size() >= m_shownRemaining.size() || m_shownRemaining[shown.size()] != text)
                viewport()->update(QRect(x, rect.top(), width, rect.height()));
            shown << text;
        }
        // Kept for the next pass's comparison.
        m_shownRemaining = shown;
        return;
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    // Date, time or kind changes to the chosen entry may change its hint. The check is true for
    // any range that spans the Date column.
    if (topLeft.column() <= TaskList::ColDate && bottomRight.column() >= TaskList::ColDate)
        updateHint();
}

void TaskListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTreeView::rowsInserted(parent, start, end);
    // Only the newly inserted rows are labelled here.
    relabelWeekendEntries(m_list, m_weekend, start, end);
}

void TaskListView::reset()
{
    QTreeView::reset();
    // After a reset every row may be new, so all of them are relabelled and the hint is rebuilt.
    relabelWeekendEntries(m_list, m_weekend);
    updateHint();
}

void TaskListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    updateHint();
}

void TaskListView::updateHint()
{
    const int row = currentRow();
    // With no selected row the tooltip becomes empty.
    setToolTip(row < 0 || row >= m_list.count() ? QString() : entryHint(m_list.at(row), m_list.labels(), m_texts));
}

} // namespace nct::gui
