/*
 * A list widget whose check boxes mirror a single selection. Every selection change and every
 * check-box click goes through followSelection. That method rechecks the rows to match the
 * selected one and updates the hint. It emits choiceChanged only when the chosen row differs from
 * m_lastChoice. m_syncing keeps its own setCheckState calls from re-entering it.
 */
#include "main/ChoiceList.h"

#include <QMouseEvent>
#include <QSignalBlocker>

namespace nct::gui {

ChoiceList::ChoiceList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, &ChoiceList::followSelection);
    // A click on a check box must not leave a second entry checked or none at all.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        if (!m_syncing)
            followSelection();
    });
}

void ChoiceList::addChoice(const QString &caption, const QIcon &icon)
{
    auto *item = new QListWidgetItem(icon, caption);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // m_syncing is set while adding, so an itemChanged raised by the insertion does not run
    // followSelection.
    m_syncing = true;
    addItem(item);
    m_syncing = false;
}

void ChoiceList::clearChoices()
{
    clear();
    // m_lastChoice is reset, so a later choice of the same row index still emits choiceChanged.
    m_lastChoice = -1;
    setToolTip(QString());
}

int ChoiceList::choice() const
{
    const QList<QListWidgetItem *> items = selectedItems();
    // With SingleSelection at most one item is selected; its row is the choice.
    return items.isEmpty() ? -1 : row(items.first());
}

QString ChoiceList::choiceText() const
{
    const int r = choice();
    return r < 0 ? QString() : item(r)->text();
}

void ChoiceList::choose(int r)
{
    if (r < 0 || r >= count())
        return;
    setCurrentRow(r);
    item(r)->setSelected(true);
    scrollToItem(item(r));
    followSelection();
}

bool ChoiceList::chooseText(const QString &caption)
{
    for (int r = 0; r < count(); ++r) {
        // The first matching row wins.
        if (item(r)->text().compare(caption, Qt::CaseInsensitive) == 0) {
            choose(r);
            return true;
        }
    }
    return false;
}

void ChoiceList::followSelection()
{
    const int chosen = choice();
    m_syncing = true;
    for (int r = 0; r < count(); ++r) {
        // A click on another row's check box leaves the selection unchanged, so that row is
        // unchecked again here.
        const Qt::CheckState wanted = r == chosen ? Qt::Checked : Qt::Unchecked;
        if (item(r)->checkState() != wanted)
            item(r)->setCheckState(wanted);
    }
    m_syncing = false;
    setToolTip(choiceText());
    if (chosen != m_lastChoice) {
        m_lastChoice = chosen;
        Q_EMIT choiceChanged(chosen);
    }
}

void ChoiceList::mousePressEvent(QMouseEvent *event)
{
    if (!itemAt(event->position().toPoint())) {
        // Beside the entries: the choice stays, or the last entry becomes it.
        if (choice() < 0 && count() > 0)
            choose(count() - 1);
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

} // namespace nct::gui
