#pragma once
// The main window: the entry form of a task (kind, time setting, date and time fields,
// parameter, target), the task list, the message pane, the menus, the tool bar and the
// tray icon. It shows the engine's state and hands the person's input to the engine;
// the rules it applies live in core/EntryFormRules, TaskListPresentation and
// WindowCommands.

#include "core/EntryFormRules.h"
#include "core/TaskSetter.h"
#include "core/WindowCommands.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLayout;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QSystemTrayIcon;
class QTimeEdit;
class QToolBar;

namespace nct {

class Application;
class Engine;
class NowActions;
class TfrmWarning;

namespace gui {
class CheckedDropDown;
class ChoiceList;
class TVornBattery;
class TVornCPUUsage;
class MessagePaneView;
class ParameterBox;
class TaskListView;
} // namespace gui

class TfrmNocturo final : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        // Whether the desktop offers a tray; unset: ask the desktop.
        std::optional<bool> trayAvailable;
    };

    // The engine has started: its texts, settings and lists are read.
    explicit TfrmNocturo(Application &app, Options options = {}, QWidget *parent = nullptr);
    ~TfrmNocturo() override;

    // Minimise: into the tray (invisible while "Hidden" is on); without a tray the window
    // is only minimised, so the person always finds it again.
    void minimizeToTray();
    // Restore: shown, raised and activated; the tray icon goes away.
    void restoreWindow();
    // "Exit": past the password when exit is guarded, then the program ends.
    void exitProgram();

    bool trayAvailable() const { return m_trayAvailable; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // True while the window waits in the tray (or minimised where there is no tray).
    bool isInTray() const { return m_inTray; }
    // The entry form's values, as SetTask takes them.
    EntryForm entryForm() const;
    WindowCommands &commands() { return m_commands; }

public Q_SLOTS:
    // Every text of the window from the current language (again after a change).
    void applyTexts();
    // The colour, the task list's Remaining column, the gauges and the remote commands
    // from the settings (again whenever they change).
    void applySettings();
    // The lock command's look follows the password lock's state.
    void applyLockLook();
    // Builds the kind list anew: the built-in kinds shown here, the keyboard tasks, the
    // custom tasks. The chosen kind stays chosen when it is still there.
    void refreshKindList();

Q_SIGNALS:
    // The program ends now (Exit, or closing with nothing to do).
    void programEnds();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Sees the application's quit, which closes this window for good.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followVisibility();
    void createForm();
    QLayout *createGauges(QWidget *parent);
    void applyGauges();
    void miAboutClick();
    void btnOptionsClick();
    void miPasswordClick();
    void createActions();
    void createMenus();
    void createToolBar();
    void createTray();
    void applyLockedDown();
    void endProgram();
    NowActions &nowActions();
    QString caption() const;

    void btnSetClick();
    void btnEditClick();
    void btnRemoveClick();
    void btnRemoveAllClick();
    void btnLoadClick();
    void btnSaveClick();
    void btnBrowseClick();
    void btnLockClick();
    void lbTaskChange();
    void lvTimeChange(int setting);
    void lvTaskDblClick();
    void lvTaskContextMenu(const QPoint &pos);
    void miCustomTasksClick();
    void btnKeyboardClick();
    void btnPowerSaveClick();
    void btnHotKeysClick();
    void btnStartupClick();
    void miWakeUpManagerClick();
    void btnAppManClick();
    void btnRemoteClick();
    void miServersClick();
    void miClientsClick();
    void btnTestClick();
    void btnPrivateMesClick();
    void applyRemoteState();
    // Rebuilds the target box `efRemote` from the remote targets.
    void FillTargetBox();
    TargetEntry selectedTarget() const;
    void openHelp();
    void openWarning(int taskId, quint32 remainingMs);
    void updateNowItems();

    Application &m_app;
    Engine &m_engine;
    WindowCommands m_commands;
    bool m_trayAvailable = false;
    bool m_inTray = false;
    bool m_minimizeOnceExposed = false;   // a logon start without a tray
    bool m_ending = false;
    QList<TargetEntry> m_targets;
    QPointer<TfrmWarning> m_warning;

    // The entry form.
    gui::ChoiceList *m_lbTask = nullptr;
    gui::ChoiceList *m_lvTime = nullptr;
    QTimeEdit *m_efTime = nullptr;
    QDateEdit *m_efDate = nullptr;
    QSpinBox *m_efHour = nullptr;
    QSpinBox *m_efMinute = nullptr;
    QSpinBox *m_efSecond = nullptr;
    QStackedWidget *m_datePlace = nullptr;
    QComboBox *m_cmbDays = nullptr;
    gui::CheckedDropDown *m_ccbDays = nullptr;
    gui::CheckedDropDown *m_cmbNoDays = nullptr;
    gui::ParameterBox *m_efParam = nullptr;
    QPushButton *m_btnBrowse = nullptr;
    QComboBox *m_efRemote = nullptr;
    QPushButton *m_btnSet = nullptr;
    QPushButton *m_btnEdit = nullptr;
    QPushButton *m_btnRemove = nullptr;
    QPushButton *m_btnRemoveAll = nullptr;
    QGroupBox *m_gbTask = nullptr;
    QGroupBox *m_gbTimeSetting = nullptr;
    QGroupBox *m_gbSchedule = nullptr;
    QGroupBox *m_gbTime = nullptr;
    QGroupBox *m_gbDate = nullptr;
    QGroupBox *m_gbIn = nullptr;
    QGroupBox *m_gbParameter = nullptr;
    QGroupBox *m_gbRemote = nullptr;

    gui::TaskListView *m_lvTask = nullptr;
    gui::MessagePaneView *m_rtMessage = nullptr;
    QWidget *m_pnlCPU = nullptr;
    gui::TVornCPUUsage *m_gaCPU = nullptr;
    QWidget *m_pnlBattery = nullptr;
    gui::TVornBattery *m_gaBattery = nullptr;

    // Menus, tool bar, tray.
    QMenu *m_miFile = nullptr;
    QMenu *m_miTask = nullptr;
    QMenu *m_miOptions = nullptr;
    QMenu *m_miNow = nullptr;
    QMenu *m_miHelp = nullptr;
    QMenu *m_miRemoteSettings = nullptr;
    QMenu *m_popTray = nullptr;
    QToolBar *m_toolBar = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QHash<QString, QAction *> m_actions;   // by object name
    QAction *action(const QString &name) const { return m_actions.value(name); }
};

} // namespace nct
