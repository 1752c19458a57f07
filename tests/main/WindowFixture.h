#pragma once
// A started engine on the simulated platform with its main window over it (no tray, as
// offscreen has none), and small helpers that fill the entry form as a person would.

#include "EngineFixture.h"
#include "main/ChoiceList.h"
#include "main/CheckedDropDown.h"
#include "main/TaskListView.h"
#include "main/TfrmNocturo.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace nct::test {

// Runs `act` on the next modal window once it shows (a dialog opened with exec() blocks
// the caller); gives up after 5 s. Delete the timer to stop watching.
inline QPointer<QTimer> whenModal(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 250)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal)
            act(modal);
    });
    timer->start();
    return timer;
}

struct WindowFixture {
    EngineFixture f;
    std::unique_ptr<TfrmNocturo> window;

    // `before` runs before the engine starts (settings, files, fakes).
    explicit WindowFixture(const std::function<void(EngineFixture &)> &before = {},
                           TfrmNocturo::Options options = {false})
    {
        if (before)
            before(f);
        f.start();
        window = std::make_unique<TfrmNocturo>(*f.app, options);
    }

    template <class T>
    T *find(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    Engine &engine() const { return *f.engine; }
    TaskList &tasks() const { return f.engine->tasks(); }
    gui::TaskListView *taskView() const { return find<gui::TaskListView>("lvTask"); }
    QString kindName(TTaskKind kind) const { return f.engine->taskNames().name(kind); }

    // The entry form, control by control.
    bool chooseKind(TTaskKind kind) const { return find<gui::ChoiceList>("lbTask")->chooseText(kindName(kind)); }
    void chooseTimeSetting(int setting) const { find<gui::ChoiceList>("lvTime")->choose(setting); }
    void setDate(QDate d) const { find<QDateEdit>("efDate")->setDate(d); }
    void setTime(QTime t) const { find<QTimeEdit>("efTime")->setTime(t); }
    void setOffset(int h, int m, int s) const
    {
        find<QSpinBox>("efHour")->setValue(h);
        find<QSpinBox>("efMinute")->setValue(m);
        find<QSpinBox>("efSecond")->setValue(s);
    }
    void setParameter(const QString &p) const { find<QComboBox>("efParam")->setEditText(p); }
    void click(const char *button) const { find<QPushButton>(button)->click(); }
    // Selects exactly these rows of the task list.
    void selectRows(const QList<int> &rows) const
    {
        gui::TaskListView *view = taskView();
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            view->selectionModel()->setCurrentIndex(view->model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    }
    // Adds a task through the form: kind, setting, parameter, then Add. True when the
    // list grew by one.
    [[nodiscard]] bool addTask(TTaskKind kind, int setting, const QString &parameter = QString()) const
    {
        const int before = tasks().count();
        if (!chooseKind(kind))
            return false;
        chooseTimeSetting(setting);
        setParameter(parameter);
        click("btnSet");
        return tasks().count() == before + 1;
    }
};

} // namespace nct::test
