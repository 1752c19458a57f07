#pragma once
// The task list `lvTask`: the engine's task list with the kinds' pictures, each entry in
// red or black by the weekend rule, the hint of the selected entry, and hidden ID and Tag
// columns. The half-second refresh of the Remaining column repaints only that column's
// visible cells, and nothing while the window is hidden.

#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

namespace nct {
class LanguageTexts;
class TaskList;
}

namespace nct::gui {

class TaskListView final : public QTreeView {
    Q_OBJECT
public:
    // `weekendMask`: the weekend days (bit 0 Monday) that label and colour the entries.
    TaskListView(TaskList &list, const LanguageTexts &texts, quint32 weekendMask, QWidget *parent = nullptr);

    // The weekend days (bit 0 Monday); the entries are labelled by them from now on.
    void setWeekendMask(quint32 mask);
    quint32 weekendMask() const { return m_weekend; }
    // Width 95, or hidden when the remaining time is not shown.
    void setRemainingShown(bool shown);
    // The column captions from the language texts.
    void applyTexts();
    // The list positions of the selected entries, in ascending order.
    QList<int> selectedRows() const;
    int currentRow() const;

Q_SIGNALS:
    // Any click in the list, on an entry or beside the entries.
    void listClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Space asks to switch the current entry's check box, wherever its focus cell is.
    void keyPressEvent(QKeyEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void reset() override;

private:
    void updateHint();

    TaskList &m_list;
    const LanguageTexts &m_texts;
    quint32 m_weekend = 96;
    QStringList m_shownRemaining;   // the Remaining texts of the visible rows, top first
};

} // namespace nct::gui
