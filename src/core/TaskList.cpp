/*
 * Keeps the tasks in a deque ordered by remaining time, with a parallel cache of packed records at
 * the same row indexes and an owned timer per task id sharing one TimerQueue. add, rearm and
 * armTimer turn an interval into an absolute due instant (dueAtMs); remainingInterval derives the
 * sort key and the Remaining column from it. Bulk loading appends unsorted and sorts once when the
 * outermost bulk ends. Every row change updates m_tasks and m_packed together and emits the model
 * signals views need, plus dueTimesChanged for whatever waits on the next due task.
 */
#include "core/TaskList.h"

#include "core/DueTime.h"
#include "core/TaskTimer.h"
#include "platform/Clock.h"

#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace nct {

// The clock is held by reference and must outlive the list.
TaskList::TaskList(const platform::Clock &clock, QObject *parent)
    : QAbstractTableModel(parent), m_clock(clock)
{
}

TaskList::~TaskList()
{
    // Deleted in the body, while m_queue still exists, since each timer leaves the queue as it
    // goes.
    qDeleteAll(m_timers);
}

void TaskList::setLabels(const ScheduleLabels &labels)
{
    m_labels = labels;
    // Labels feed both the packed records and the Remaining text, so every cached record is
    // dropped and that column redrawn.
    m_packed.fill(QByteArray());
    refreshRemaining();
}

qint64 TaskList::nowMs() const
{
    return m_clock.nowMs();
}

int TaskList::indexOfId(int id) const
{
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i].id == id)
            return static_cast<int>(i);
    return -1;
}

TaskTimer *TaskList::timerOf(int id) const
{
    // Gives nullptr for an id with no timer, such as a task added with plan.create false.
    return m_timers.value(id);
}

quint32 TaskList::remainingInterval(const Task &task, qint64 now) const
{
    if (task.beyondHorizon)
        return kDueNever;
    const qint64 left = task.dueAtMs - now;
    // Overdue gives 0; a far instant is capped at kDueNever - 1 so an armed task never reads as
    // never due. Example: dueAtMs = now + 5000 gives 5000, now - 10 gives 0.
    return left <= 0 ? 0u : static_cast<quint32>(std::min<qint64>(left, kDueNever - 1));
}

qint64 TaskList::dueInstant(qint64 nowMs, quint32 interval)
{
    // Intervals count wall-clock time, as the schedule's date-time values do: the due
    // instant is that local time, so a change to or from daylight saving time in
    // between does not move the task by an hour. Between two changes of the offset the
    // instant is plain arithmetic.
    const qint64 plain = nowMs + interval;
    // The span with a fixed UTC offset is cached and looked up again only when nowMs leaves it;
    // both bounds start at 0, so the first call always looks.
    if (nowMs < m_offsetStableFromMs || nowMs >= m_offsetStableUntilMs) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QTimeZone::OffsetData next = zone.nextTransition(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC));
        m_offsetStableFromMs = nowMs;
        // With no further transition known, every later instant is plain arithmetic.
        m_offsetStableUntilMs = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch()
                                                     : std::numeric_limits<qint64>::max();
    }
    if (plain < m_offsetStableUntilMs)
        return plain;
    // The due instant crosses an offset change: the interval is added to the local wall time read
    // as UTC, then read back as local. Example: 12 hours from 22:00 before clocks go forward one
    // hour gives 10:00 local, 11 real hours later.
    const QDateTime now = m_clock.now();
    const QDateTime wall = QDateTime(now.date(), now.time(), Qt::UTC).addMSecs(interval);
    const QDateTime due(wall.date(), wall.time(), now.timeSpec());
    return due.isValid() ? due.toMSecsSinceEpoch() : plain;
}

void TaskList::armTimer(TaskTimer *timer, Task &task, quint32 interval, bool enabled)
{
    const qint64 nowMs = m_clock.nowMs();
    // kDueNever means no due time; dueAtMs is then only a placeholder, since remainingInterval and
    // rearmAfterResume check beyondHorizon first.
    task.beyondHorizon = interval == kDueNever;
    task.dueAtMs = task.beyondHorizon ? nowMs : dueInstant(nowMs, interval);
    // A task without a timer still gets a due instant, which orders the list and fills Remaining.
    if (!timer)
        return;
    if (enabled && !task.beyondHorizon)
        timer->start(static_cast<quint32>(std::clamp<qint64>(task.dueAtMs - nowMs, 0, kDueNever - 1)));
    else
        timer->stop();
}

int TaskList::add(Task task, const TimerPlan &plan)
{
    // Any id in the passed task is replaced.
    task.id = NextTaskId();
    TaskTimer *timer = nullptr;
    if (plan.create) {
        timer = new TaskTimer(task.id, task.active, &m_queue);
        timer->setFiredFunction([this](TaskTimer *t) { Q_EMIT timerFired(t->tag()); });
        m_timers.insert(task.id, timer);
    }
    armTimer(timer, task, plan.interval, plan.enabled);

    // While a bulk add is open, dueTimesChanged waits for endBulkAdd.
    if (m_bulk > 0) {
        // Loading many tasks: appended now, put in order once at the end.
        const int row = count();
        beginInsertRows(QModelIndex(), row, row);
        m_tasks.push_back(std::move(task));
        m_packed.emplaceBack();
        endInsertRows();
        return row;
    }
    // Insert in due order: after every task due no later than this one.
    const qint64 now = nowMs();
    const quint32 key = remainingInterval(task, now);
    // upper_bound places the task after every equal key. Example: remaining times 0, 5000, 5000,
    // 9000 and a new 5000 give row 3.
    const auto pos = std::upper_bound(m_tasks.begin(), m_tasks.end(), key, [&](quint32 k, const Task &t) {
        return k < remainingInterval(t, now);
    });
    const int row = static_cast<int>(pos - m_tasks.begin());
    beginInsertRows(QModelIndex(), row, row);
    m_tasks.insert(pos, std::move(task));
    // An empty record means "pack at the next save", keeping m_packed parallel to m_tasks.
    m_packed.insert(row, QByteArray());
    endInsertRows();
    Q_EMIT dueTimesChanged();
    return row;
}

void TaskList::beginBulkAdd(int expected)
{
    // A counter, so bulk adds may nest; only the outermost end sorts.
    ++m_bulk;
    if (expected > 0) {
        m_packed.reserve(m_packed.size() + expected);
        m_timers.reserve(m_timers.size() + expected);
    }
}

void TaskList::endBulkAdd()
{
    // An end without a matching begin is ignored.
    if (m_bulk > 0 && --m_bulk == 0) {
        sort();
        Q_EMIT dueTimesChanged();
    }
}

void TaskList::removeAt(int index)
{
    if (index < 0 || index >= count())
        return;
    const int id = m_tasks[static_cast<size_t>(index)].id;
    if (TaskTimer *timer = m_timers.take(id)) {
        // The timer may be the one whose firing led here: freed once its event is over.
        timer->stop();
        timer->deleteLater();
    }
    beginRemoveRows(QModelIndex(), index, index);
    m_tasks.erase(m_tasks.begin() + index);
    m_packed.removeAt(index);
    endRemoveRows();
    Q_EMIT dueTimesChanged();
}

void TaskList::clear()
{
    beginResetModel();
    m_queue.clear();   // one step for all countdowns, not one re-arming per timer
    // std::exchange leaves m_timers empty before the old timers are deleted.
    qDeleteAll(std::exchange(m_timers, {}));
    m_tasks.clear();
    m_packed.clear();
    endResetModel();
    Q_EMIT dueTimesChanged();
}

void TaskList::rearm(int id, quint32 interval)
{
    const int index = indexOfId(id);
    if (index < 0)
        return;
    // Always armed enabled; the list is re-sorted because the due instant moved.
    armTimer(timerOf(id), m_tasks[static_cast<size_t>(index)], interval, true);
    sort();
    Q_EMIT dueTimesChanged();
}

void TaskList::pauseTimer(int id)
{
    // dueAtMs and the list position stay, so Remaining keeps counting toward the old instant.
    if (TaskTimer *t = timerOf(id))
        t->stop();
    Q_EMIT dueTimesChanged();
}

void TaskList::setName(int index, const QString &name)
{
    if (index < 0 || index >= count())
        return;
    m_tasks[size_t(index)].name = name;
    // Clearing the cached record makes the next save repack this entry.
    m_packed[index] = QByteArray();
    const QModelIndex cell = this->index(index, ColTask);
    Q_EMIT dataChanged(cell, cell);
}

void TaskList::setActive(int index, bool active)
{
    if (index < 0 || index >= count())
        return;
    Task &task = m_tasks[static_cast<size_t>(index)];
    task.active = active;
    m_packed[index] = QByteArray();
    if (TaskTimer *t = timerOf(task.id))
        t->setActiveName(active);
    const QModelIndex cell = this->index(index, ColTask);
    // The range spans to Remaining because both the check box and the Remaining text depend on
    // active.
    Q_EMIT dataChanged(cell, this->index(index, ColRemaining));
    Q_EMIT dueTimesChanged();
}

int TaskList::syncTimerNames()
{
    int changed = 0;
    for (const Task &task : m_tasks)
        if (TaskTimer *t = timerOf(task.id); t && t->setActiveName(task.active))
            ++changed;
    return changed;
}

void TaskList::setDateText(int index, const QString &text)
{
    // An unchanged text returns early, keeping the cached record.
    if (index < 0 || index >= count() || m_tasks[static_cast<size_t>(index)].dateText == text)
        return;
    m_tasks[static_cast<size_t>(index)].dateText = text;
    m_packed[index] = QByteArray();
    const QModelIndex cell = this->index(index, ColDate);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

QByteArrayList TaskList::packedRecords(QDate today) const
{
    // m_packedYear starts at 0, so the first call also takes this path.
    if (today.year() != m_packedYear) {
        m_packed.fill(QByteArray());   // a yearly date reads in the current year
        m_packedYear = today.year();
    }
    // recordOf may throw midway; slots packed before the throw stay cached.
    for (qsizetype i = 0; i < m_packed.size(); ++i)
        if (std::as_const(m_packed)[i].isEmpty())
            m_packed[i] = recordOf(m_tasks[size_t(i)], m_labels, today).pack();
    // Hands out the shared list, so the caller's copy costs no record copying.
    return m_packed;
}

void TaskList::sort()
{
    const qint64 now = nowMs();
    Q_EMIT layoutAboutToBeChanged();
    // The remaining times are sorted with the positions (equal times keep their order),
    // then each entry moves once: cheaper than moving whole entries in every merge.
    std::vector<std::pair<quint32, quint32>> order(m_tasks.size());
    // A single pass checks whether the order already holds; then no entry moves. Example: 0, 3000,
    // 3000 is in order; 3000, 0 is not.
    bool inOrder = true;
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        order[i] = {remainingInterval(m_tasks[i], now), static_cast<quint32>(i)};
        inOrder = inOrder && (i == 0 || order[i - 1].first <= order[i].first);
    }
    if (!inOrder) {
        // Pairs compare by remaining time, then by original position, so equal times keep their
        // relative order.
        std::sort(order.begin(), order.end());
        std::deque<Task> sorted;
        QByteArrayList packed;
        packed.reserve(m_packed.size());
        for (const auto &[remaining, from] : order) {
            sorted.push_back(std::move(m_tasks[from]));
            packed.push_back(std::as_const(m_packed)[from]);   // no copy of a list the writer shares
        }
        // Swapping discards the moved-from tasks left in the old deque.
        m_tasks.swap(sorted);
        m_packed.swap(packed);
    }
    Q_EMIT layoutChanged();
}

void TaskList::refreshRemaining()
{
    // An empty list has no row 0 to name.
    if (!m_tasks.empty())
        Q_EMIT dataChanged(index(0, ColRemaining), index(count() - 1, ColRemaining), {Qt::DisplayRole});
}

void TaskList::rearmAfterResume()
{
    const qint64 now = nowMs();
    for (Task &task : m_tasks) {
        TaskTimer *timer = timerOf(task.id);
        // Skips entries without a timer, without a due time, and timers not running (paused or
        // inactive).
        if (!timer || task.beyondHorizon || !timer->isActive())
            continue;
        // dueAtMs itself is kept; only the countdown restarts from the current clock, so a time
        // passed during sleep gives 0.
        timer->start(static_cast<quint32>(std::clamp<qint64>(task.dueAtMs - now, 0, kDueNever - 1)));
    }
    Q_EMIT dueTimesChanged();
}

int TaskList::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : count();
}

int TaskList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TaskList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Task &task = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColTask: return task.name;
        case ColParameter: return task.parameter;
        case ColDate: return task.dateText;
        case ColTime: return task.timeText;
        case ColId: return QString::number(task.id);
        case ColRemaining:
            // An inactive task shows the inactive label instead of its time left.
            return task.active ? remainingText(remainingInterval(task, nowMs()), m_labels) : m_labels.inactive;
        case ColTag: return QString::number(task.tag);
        }
        return {};
    case Qt::CheckStateRole:
        return index.column() == ColTask ? QVariant(task.active ? Qt::Checked : Qt::Unchecked) : QVariant();
    case ImageIndexRole:
        // Without a callback, every task gets the fixed index 49.
        return m_imageIndex ? m_imageIndex(task.name) : 49;
    case IdRole:
        return task.id;
    case ActiveRole:
        return task.active;
    }
    return {};
}

Qt::ItemFlags TaskList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == ColTask)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TaskList::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other orientations, roles and sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_captions[section];
}

bool TaskList::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_captions[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

bool TaskList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != ColTask || index.row() >= count())
        return false;
    // The entry is not changed here; a change arrives later through setActive, so false is always
    // returned.
    Q_EMIT activeChangeRequested(index.row(), value.toInt() == Qt::Checked);
    return false;
}

} // namespace nct
