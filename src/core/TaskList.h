#pragma once
// The task list: its entries in due order, one countdown timer per task (but "Turn On"),
// the id counter, and a table model over the entries for the window to show.

#include "core/Task.h"
#include "core/TaskColumns.h"
#include "core/TimerQueue.h"

#include <QAbstractTableModel>
#include <QByteArrayList>
#include <QHash>

#include <deque>

namespace nct {

namespace platform { class Clock; }
class TaskTimer;

class TaskList final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColTask, ColParameter, ColDate, ColTime, ColId, ColRemaining, ColTag, ColumnCount };
    enum Role { ImageIndexRole = Qt::UserRole + 1, IdRole, ActiveRole };

    TaskList(const platform::Clock &clock, QObject *parent = nullptr);
    ~TaskList() override;

    void setLabels(const ScheduleLabels &labels);
    const ScheduleLabels &labels() const { return m_labels; }
    // The picture index of a task name (keyboard tasks are told by the callback).
    void setImageIndexFunction(std::function<int(const QString &)> f) { m_imageIndex = std::move(f); }

    // Increments the id counter and returns the new id; ids start at 1 in each run.
    int NextTaskId() { return ++m_lastId; }

    int count() const { return static_cast<int>(m_tasks.size()); }
    bool isEmpty() const { return m_tasks.empty(); }
    const Task &at(int index) const { return m_tasks.at(static_cast<size_t>(index)); }
    const std::deque<Task> &tasks() const { return m_tasks; }
    // List position of the task with that id; -1 when there is none.
    int indexOfId(int id) const;
    TaskTimer *timerOf(int id) const;
    int timerCount() const { return static_cast<int>(m_timers.size()); }
    // The one event-loop timer behind every task's countdown.
    const TimerQueue &timerQueue() const { return m_queue; }

    struct TimerPlan {
        bool create = true;       // false for "Turn On": it has no timer
        quint32 interval = 0;     // the due-time rule's answer
        bool enabled = true;
    };
    // Adds a task with a new id, arms its timer and keeps the list in due order.
    // Returns the task's list position.
    int add(Task task, const TimerPlan &plan);
    // Many adds in a row (loading a file): the list is put in due order once, at the end.
    // `expected`: how many are coming, to make room at once.
    void beginBulkAdd(int expected = 0);
    void endBulkAdd();
    // Deletes the entry and frees its timer.
    void removeAt(int index);
    void clear();

    // Arms the timer of a task again with a fresh interval and re-sorts.
    void rearm(int id, quint32 interval);
    // Stops a task's timer without forgetting its due time.
    void pauseTimer(int id);
    // The task's check box; the timer's "P" follows it.
    void setActive(int index, bool active);
    // A new caption for an entry (a custom task renamed); its place in the list stays.
    void setName(int index, const QString &name);
    // Puts every timer's "P" in line with its entry's check box; the number changed.
    int syncTimerNames();
    // Shows another text in an entry's Date column (a label that means the same schedule).
    void setDateText(int index, const QString &text);
    // The remaining interval of a task at `nowMs`, as the due-time rule would give it.
    quint32 remainingInterval(const Task &task, qint64 nowMs) const;
    // Every entry's record as "Nocturo.cfg" stores it, packed, in list order. A record is
    // kept from one save to the next until its entry changes (or the labels, or the year
    // a yearly date is read in), and the list handed out is shared until the next change:
    // a save of ten thousand entries costs no copying. Throws std::runtime_error like recordOf.
    QByteArrayList packedRecords(QDate today) const;
    // Puts the entries in due order, soonest first.
    void sort();
    // The model's own sort by a column does nothing: the list keeps its due order.
    using QAbstractItemModel::sort;
    // Marks the Remaining column as changed, for views to fetch what they show.
    void refreshRemaining();
    // Recomputes the due instant of every task from its timer after a resume, so that a
    // task whose time passed during the sleep fires at once, and arms the timers.
    void rearmAfterResume();

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The column captions a view shows (language texts).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    // A view's click on a check box does not change the entry: it asks, through
    // activeChangeRequested, whoever decides whether the person may change it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void timerFired(int id);
    // A due time, a timer or a check box changed: what waits for the next duty looks again.
    void dueTimesChanged();
    // A person asked (by mouse or Space) to make the entry at `index` active or inactive.
    void activeChangeRequested(int index, bool active);

private:
    void armTimer(TaskTimer *timer, Task &task, quint32 interval, bool enabled);
    qint64 dueInstant(qint64 nowMs, quint32 interval);
    qint64 nowMs() const;

    const platform::Clock &m_clock;
    ScheduleLabels m_labels;
    std::function<int(const QString &)> m_imageIndex;
    std::deque<Task> m_tasks;   // the soonest first: a due entry leaves from the front, in O(1)
    QString m_captions[ColumnCount];
    TimerQueue m_queue;   // before the timers: they leave it as they go
    QHash<int, TaskTimer *> m_timers;   // by task id; owned
    // Each entry's packed record, beside it (empty until packed, and again after a
    // change), so that a save repacks only what changed.
    mutable QByteArrayList m_packed;
    mutable int m_packedYear = 0;
    int m_lastId = 0;
    int m_bulk = 0;
    // The local clock's offset from UTC does not change within this span.
    qint64 m_offsetStableFromMs = 0;
    qint64 m_offsetStableUntilMs = 0;
};

} // namespace nct
