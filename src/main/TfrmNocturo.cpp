/*
 * Builds and runs the program's main window: a form for a new task, the task list, a docked
 * message pane, menus, a tool bar and a tray icon. All of them are wired to the engine, the
 * application's managers and m_commands, which carries out the task commands. The constructor's
 * order matters. Actions are created first, because menus, tool bar and tray look them up by name
 * in m_actions. Texts, kind list, settings and lock look are applied only once every widget
 * exists. Most menu handlers first pass the password lock, then refresh the lock look and run a
 * modal dialog. A close request sends the window to the tray while the always setting is on or
 * tasks remain; otherwise the program ends.
 */
#include "main/TfrmNocturo.h"

#include "app/Application.h"

#include "actions/NowActions.h"
#include "components/ColorValue.h"
#include "components/TVornBattery.h"
#include "components/TVornCPUUsage.h"
#include "control/CustomTasks.h"
#include "control/TfrmCustomEvents.h"
#include "core/Engine.h"
#include "main/CheckedDropDown.h"
#include "main/ChoiceList.h"
#include "main/HelpTopic.h"
#include "main/MenuReleaseGuard.h"
#include "main/MessagePaneView.h"
#include "main/ParameterBox.h"
#include "main/Pictures.h"
#include "main/TaskListView.h"
#include "main/TfrmAbout.h"
#include "main/TfrmWarning.h"
#include "managers/TfrmAppMan.h"
#include "managers/TfrmStartUp.h"
#include "managers/TfrmWakeUp.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "remote/RemoteControl.h"
#include "remote/TfrmClients.h"
#include "remote/TfrmRemoteOptions.h"
#include "settings/GeneralOptions.h"
#include "settings/LanguageSlots.h"
#include "settings/TfrmChangePassword.h"
#include "settings/TfrmOptions.h"
#include "settings/TfrmWinAut.h"
#include "settings/UpdateCheck.h"
#include "triggers/InfraredRemote.h"
#include "triggers/Monitors.h"
#include "triggers/TfrmHotKeys.h"
#include "triggers/TfrmKeyboard.h"
#include "triggers/TfrmPowerSave.h"
#include "triggers/SerialLink.h"
#include "triggers/TfrmBluetooth.h"
#include "triggers/TfrmRemote.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <climits>

namespace nct {

namespace {

// Used for the window title and the tray hint; caption() adds the simulation notice to the title.
const QString kCaption = QStringLiteral("Nocturo");
const QDate kEarliestDate(1900, 1, 7);

// Pictures of the lock item: unlocked while a password is set, and locked.
constexpr int kImageUnlocked = 46;
constexpr int kImageLocked = 47;

// The box gets no title here; applyTexts sets it from the language texts.
QGroupBox *groupBox(const char *name, QLayout *layout, QWidget *parent)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setLayout(layout);
    return box;
}

// The range always starts at 0.
QSpinBox *spinBox(const char *name, int maximum, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, maximum);
    return spin;
}

// The text is set later, in applyTexts.
QPushButton *button(const char *name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// ---- creation ------------------------------------------------------------------

TfrmNocturo::TfrmNocturo(Application &app, Options options, QWidget *parent)
    : QMainWindow(parent), m_app(app), m_engine(app.engine()), m_commands(app.engine()),
      m_trayAvailable(options.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable()))
{
    setObjectName(QStringLiteral("TfrmNocturo"));
    setWindowTitle(caption());
    setWindowIcon(gui::Pictures::programIcon());
    // The order is fixed: createForm makes the widgets, createActions fills m_actions, and the
    // menus, tool bar and tray then look up those actions by name.
    createForm();
    createActions();
    createMenus();
    createToolBar();
    createTray();
    gui::MenuReleaseGuard::guardMenusOf(this);
    // These run after every widget and action exists, because each of them reaches into many of
    // them.
    applyTexts();
    refreshKindList();
    applySettings();
    applyLockLook();

    // At start the first time setting is chosen, the pickers show now and today.
    const QDateTime now = m_engine.services().clock->now();
    // Only hour, minute and second are copied, so no milliseconds go into the time picker.
    m_efTime->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    m_efDate->setDate(now.date());
    // The first time setting is chosen only after both pickers hold now and today.
    m_lvTime->choose(0);

    // Without administrator rights most commands are disabled, and the title says so.
    if (!m_engine.isAdministrator())
        applyLockedDown();

    connect(&m_engine, &Engine::restoreRequested, this, &TfrmNocturo::restoreWindow);
    // A check-box change asked for by the task list goes through m_commands, not straight to the
    // list, and the lock look is then refreshed.
    connect(&m_engine.tasks(), &TaskList::activeChangeRequested, this,
            [this](int index, bool active) {
                m_commands.changeActive(index, active);
                applyLockLook();
            });
    connect(&m_engine.scheduler(), &Scheduler::warningDue, this, &TfrmNocturo::openWarning);
    connect(&m_engine, &Engine::settingsChanged, this, &TfrmNocturo::applySettings);
    // A new language renames the widgets, may rename the kinds in the kind list, and changes the
    // lock item's text, which applyTexts does not set.
    connect(&m_engine, &Engine::languageChanged, this, [this] {
        applyTexts();
        refreshKindList();
        applyLockLook();
    });
    connect(&m_engine.passwordLock(), &PasswordLock::stateChanged, this, &TfrmNocturo::applyLockLook);
    // The target box's hint always shows its current text.
    connect(m_efRemote, &QComboBox::currentTextChanged, m_efRemote, &QWidget::setToolTip);
    // The scheduler calls this to learn whether a warning window is open; it is true while
    // m_warning points at one.
    m_engine.scheduler().setWarningOpenFunction([this] { return !m_warning.isNull(); });
    // The filter is installed on the application, so eventFilter sees its Quit event and this
    // window's Expose events.
    QCoreApplication::instance()->installEventFilter(this);
}

TfrmNocturo::~TfrmNocturo()
{
    // The function captures this, so it is removed before the window goes away.
    m_engine.scheduler().setWarningOpenFunction({});
    if (m_tray)
        m_tray->hide();
}

void TfrmNocturo::createForm()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlForm"));
    central->setAutoFillBackground(true);

    // The kind list and the time-setting list.
    m_lbTask = new gui::ChoiceList(central);
    m_lbTask->setObjectName(QStringLiteral("lbTask"));
    m_lbTask->setIconSize(QSize(16, 16));
    auto *taskLayout = new QVBoxLayout;
    taskLayout->addWidget(m_lbTask);
    m_gbTask = groupBox("gbTask", taskLayout, central);

    m_lvTime = new gui::ChoiceList(central);
    m_lvTime->setObjectName(QStringLiteral("lvTime"));
    auto *timeSettingLayout = new QVBoxLayout;
    timeSettingLayout->addWidget(m_lvTime);
    m_gbTimeSetting = groupBox("gbTimeSetting", timeSettingLayout, central);

    // Time, the shared place of date and day lists, the offset.
    m_efTime = new QTimeEdit(central);
    m_efTime->setObjectName(QStringLiteral("efTime"));
    // A 24-hour display with seconds.
    m_efTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *timeLayout = new QVBoxLayout;
    timeLayout->addWidget(m_efTime);
    m_gbTime = groupBox("gbTime", timeLayout, central);

    m_efDate = new QDateEdit(central);
    m_efDate->setObjectName(QStringLiteral("efDate"));
    m_efDate->setCalendarPopup(true);
    // The date format is fixed and does not follow the locale.
    m_efDate->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    m_efDate->setMinimumDate(kEarliestDate);
    m_cmbDays = new QComboBox(central);
    m_cmbDays->setObjectName(QStringLiteral("cmbDays"));
    m_ccbDays = new gui::CheckedDropDown(central);
    m_ccbDays->setObjectName(QStringLiteral("ccbDays"));
    m_cmbNoDays = new gui::CheckedDropDown(central);
    m_cmbNoDays->setObjectName(QStringLiteral("cmbNoDays"));
    // The month-day list holds the numbers 1 to 31.
    QStringList monthDays;
    for (int d = 1; d <= 31; ++d)
        monthDays << QString::number(d);
    m_cmbNoDays->setEntries(monthDays);
    m_datePlace = new QStackedWidget(central);
    m_datePlace->setObjectName(QStringLiteral("pnlDatePlace"));
    // The order of addWidget must match the DatePlace values, because lvTimeChange selects the
    // page with static_cast<int>(f.place).
    m_datePlace->addWidget(m_efDate);     // DatePlace::DatePicker
    m_datePlace->addWidget(m_ccbDays);    // DatePlace::WeekDayList
    m_datePlace->addWidget(m_cmbDays);    // DatePlace::WeekDayChoice
    m_datePlace->addWidget(m_cmbNoDays);  // DatePlace::MonthDayList
    // The stack keeps a fixed height whichever page it shows.
    m_datePlace->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *dateLayout = new QVBoxLayout;
    dateLayout->addWidget(m_datePlace);
    m_gbDate = groupBox("gbDate", dateLayout, central);
    // The day box's hint always shows the chosen day.
    connect(m_cmbDays, &QComboBox::currentTextChanged, m_cmbDays, &QWidget::setToolTip);

    // Hours have no upper limit short of INT_MAX; minutes and seconds run from 0 to 59.
    m_efHour = spinBox("efHour", INT_MAX, central);
    m_efMinute = spinBox("efMinute", 59, central);
    m_efSecond = spinBox("efSecond", 59, central);
    auto *inLayout = new QHBoxLayout;
    inLayout->addWidget(m_efHour);
    inLayout->addWidget(m_efMinute);
    inLayout->addWidget(m_efSecond);
    m_gbIn = groupBox("gbIn", inLayout, central);

    auto *scheduleLayout = new QVBoxLayout;
    scheduleLayout->addWidget(m_gbTime);
    scheduleLayout->addWidget(m_gbDate);
    scheduleLayout->addWidget(m_gbIn);
    // The gauges sit in the schedule group, below the offset fields.
    scheduleLayout->addLayout(createGauges(central));
    scheduleLayout->addStretch();
    m_gbSchedule = groupBox("gbSchedule", scheduleLayout, central);

    // Parameter and target.
    m_efParam = new gui::ParameterBox(m_engine.history(), central);
    m_efParam->setObjectName(QStringLiteral("efParam"));
    m_btnBrowse = button("btnBrowse", central);
    auto *paramLayout = new QHBoxLayout;
    paramLayout->addWidget(m_efParam, 1);
    paramLayout->addWidget(m_btnBrowse);
    m_gbParameter = groupBox("gbParameter", paramLayout, central);

    m_efRemote = new QComboBox(central);
    m_efRemote->setObjectName(QStringLiteral("efRemote"));
    auto *remoteLayout = new QVBoxLayout;
    remoteLayout->addWidget(m_efRemote);
    m_gbRemote = groupBox("gbRemote", remoteLayout, central);

    m_btnSet = button("btnSet", central);
    m_btnEdit = button("btnEdit", central);
    m_btnRemove = button("btnRemove", central);
    m_btnRemoveAll = button("btnRemoveAll", central);
    // As the default button, Set is triggered by Enter in the form.
    m_btnSet->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnSet);
    buttons->addWidget(m_btnEdit);
    buttons->addWidget(m_btnRemove);
    buttons->addWidget(m_btnRemoveAll);
    buttons->addStretch();

    auto *upper = new QGridLayout;
    // The kind list and the time-setting list each span rows 0 and 1. The parameter group spans
    // columns 0 and 1 of row 2, and the buttons span all three columns of row 3.
    upper->addWidget(m_gbTask, 0, 0, 2, 1);
    upper->addWidget(m_gbTimeSetting, 0, 1, 2, 1);
    upper->addWidget(m_gbSchedule, 0, 2);
    upper->addWidget(m_gbParameter, 2, 0, 1, 2);
    upper->addWidget(m_gbRemote, 2, 2);
    upper->addLayout(buttons, 3, 0, 1, 3);
    // Extra width is shared 3:2:2 among the three columns.
    upper->setColumnStretch(0, 3);
    upper->setColumnStretch(1, 2);
    upper->setColumnStretch(2, 2);
    auto *upperWidget = new QWidget(central);
    upperWidget->setLayout(upper);

    // The task list below the form.
    m_lvTask = new gui::TaskListView(m_engine.tasks(), m_engine.texts(), m_engine.settings().weekend, central);
    m_lvTask->setObjectName(QStringLiteral("lvTask"));
    // Right-clicks reach lvTaskContextMenu through customContextMenuRequested.
    m_lvTask->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *splitter = new QSplitter(Qt::Vertical, central);
    splitter->addWidget(upperWidget);
    splitter->addWidget(m_lvTask);
    // All extra height goes to the task list. Neither pane can be collapsed to nothing.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    m_lvTask->setMinimumHeight(120);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->addWidget(splitter);
    setCentralWidget(central);

    // The message pane in a dock of its own, which can be floated and enlarged.
    m_rtMessage = new gui::MessagePaneView(m_engine.pane(), this);
    m_rtMessage->setObjectName(QStringLiteral("rtMessage"));
    auto *dock = new QDockWidget(this);
    dock->setObjectName(QStringLiteral("pnlMessages"));
    dock->setWidget(m_rtMessage);
    // The dock can be moved and floated but not closed. The empty title-bar widget hides its
    // title.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setTitleBarWidget(new QWidget(dock));
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    m_rtMessage->setMinimumHeight(48);
    // The dock starts 90 pixels high.
    resizeDocks({dock}, {90}, Qt::Vertical);

    connect(m_lbTask, &gui::ChoiceList::choiceChanged, this, &TfrmNocturo::lbTaskChange);
    // Double-clicking a kind adds a task, just as Set does.
    connect(m_lbTask, &QListWidget::itemDoubleClicked, this, &TfrmNocturo::btnSetClick);
    connect(m_lvTime, &gui::ChoiceList::choiceChanged, this, &TfrmNocturo::lvTimeChange);
    connect(m_btnSet, &QPushButton::clicked, this, &TfrmNocturo::btnSetClick);
    connect(m_btnEdit, &QPushButton::clicked, this, &TfrmNocturo::btnEditClick);
    connect(m_btnRemove, &QPushButton::clicked, this, &TfrmNocturo::btnRemoveClick);
    connect(m_btnRemoveAll, &QPushButton::clicked, this, &TfrmNocturo::btnRemoveAllClick);
    connect(m_btnBrowse, &QPushButton::clicked, this, &TfrmNocturo::btnBrowseClick);
    connect(m_lvTask, &QAbstractItemView::doubleClicked, this, &TfrmNocturo::lvTaskDblClick);
    connect(m_lvTask, &gui::TaskListView::listClicked, this, [this] { m_commands.afterListClick(); });
    connect(m_lvTask, &QWidget::customContextMenuRequested, this, &TfrmNocturo::lvTaskContextMenu);
}

// The CPU and battery gauges, each filling a small panel of its own.
QLayout *TfrmNocturo::createGauges(QWidget *parent)
{
    // Each gauge gets a margin-free panel fixed to the gauge's size hint, so applyGauges can show
    // or hide the whole panel.
    auto panel = [parent](const char *name, QWidget *gauge) {
        auto *p = new QWidget(parent);
        p->setObjectName(QLatin1String(name));
        auto *layout = new QVBoxLayout(p);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(gauge);
        p->setFixedSize(gauge->sizeHint());
        return p;
    };
    // The gauges are created without a parent; the panel's layout reparents them.
    m_gaCPU = new gui::TVornCPUUsage(m_engine.platform().devices());
    m_gaCPU->setObjectName(QStringLiteral("gaCPU"));
    m_gaCPU->setForeColor(8388863);   // red 255, blue 128
    m_pnlCPU = panel("pnlCPU", m_gaCPU);
    m_gaBattery = new gui::TVornBattery;
    m_gaBattery->setObjectName(QStringLiteral("gaBattery"));
    m_gaBattery->setMonitor(m_app.monitors().battery());
    m_pnlBattery = panel("pnlBattery", m_gaBattery);
    auto *row = new QHBoxLayout;
    row->addWidget(m_pnlCPU);
    row->addWidget(m_pnlBattery);
    row->addStretch();
    // The panels follow the monitors each time those apply their options, as well as on every
    // applySettings.
    connect(&m_app.monitors(), &Monitors::optionsApplied, this, &TfrmNocturo::applyGauges);
    return row;
}

// Each panel is shown by its setting; a hidden CPU gauge does not measure.
void TfrmNocturo::applyGauges()
{
    const Settings &settings = m_engine.settings();
    m_pnlCPU->setVisible(settings.showCpu);
    m_pnlBattery->setVisible(settings.showBattery);
}

// General Settings, past the password when the options are guarded.
void TfrmNocturo::btnOptionsClick()
{
    // A refused password ends the handler before any dialog is built.
    if (!m_engine.passwordLock().pass(PasswordLock::Options, *m_engine.services().prompt, m_engine.texts()))
        return;
    // The options get a function that tells whether the monitors report a battery.
    GeneralOptions options(m_engine, [this] { return m_app.monitors().reportsBattery(); });
    // The dialog receives the auto-logon switch as a function and calls it with the new state; the
    // switch uses the current colour setting.
    TfrmOptions dialog(m_engine, options, [this](QWidget *parent, bool nowOn) {
        return TfrmWinAut::switchAutoLogon(parent, m_engine.platform(), m_engine.texts(),
                                           gui::colorOfValue(m_engine.settings().color), nowOn, &m_engine.log(), &m_engine);
    }, this);
    // "Hidden" takes the window away at once, without a tray icon.
    connect(&dialog, &TfrmOptions::applied, this, [this] {
        // The m_inTray check keeps a window that is already in the tray from being sent there
        // again.
        if (m_engine.settings().hidden && !m_inTray)
            minimizeToTray();
    });
    dialog.exec();
}

// The password and what it guards, by the same way as the options' "Password" box.
void TfrmNocturo::miPasswordClick()
{
    // The password uses the same Options gate as General Settings.
    if (!m_engine.passwordLock().pass(PasswordLock::Options, *m_engine.services().prompt, m_engine.texts()))
        return;
    TfrmChangePassword::changePassword(m_engine, this);
}

void TfrmNocturo::miAboutClick()
{
    // The dialog ends its tick wish and connection when it is destroyed, as exec returns.
    TfrmAbout dialog(m_engine, m_app.monitors(), this);
    dialog.exec();
}

void TfrmNocturo::createActions()
{
    // One row per action. The image comes from the picture list, and a theme icon replaces it when
    // the desktop theme has one.
    struct ActionEntry {
        const char *name;
        int image;                 // -1: none of the image list
        const char *theme;         // an icon of the desktop's theme, or null
        void (TfrmNocturo::*handler)();
    };
    // Items whose dialogs come later have no handler and stay disabled.
    const ActionEntry entries[] = {
        {"miLoadTasks", -1, "document-open", &TfrmNocturo::btnLoadClick},
        {"miSaveTasks", -1, "document-save", &TfrmNocturo::btnSaveClick},
        {"miLock", kImageLocked, nullptr, &TfrmNocturo::btnLockClick},
        {"miStartupManager", -1, "system-run", &TfrmNocturo::btnStartupClick},
        {"miApplicationManager", -1, "applications-system", &TfrmNocturo::btnAppManClick},
        {"miWakeUpManager", -1, "alarm-symbolic", &TfrmNocturo::miWakeUpManagerClick},
        {"miExit", -1, "application-exit", &TfrmNocturo::exitProgram},
        {"miAddTask", -1, "list-add", &TfrmNocturo::btnSetClick},
        {"miModifyTask", -1, "document-edit", &TfrmNocturo::btnEditClick},
        {"miRemoveTask", -1, "list-remove", &TfrmNocturo::btnRemoveClick},
        {"miRemoveAll", -1, "edit-clear-all", &TfrmNocturo::btnRemoveAllClick},
        {"miKeyboardTasks", 4, nullptr, &TfrmNocturo::btnKeyboardClick},
        {"miCustomTasks", 49, nullptr, &TfrmNocturo::miCustomTasksClick},
        {"miHotKeys", -1, "preferences-desktop-keyboard-shortcuts", &TfrmNocturo::btnHotKeysClick},
        {"miRemoteControlSettings", -1, "input-gaming", &TfrmNocturo::btnRemoteClick},
        {"miPowerManager", -1, "preferences-desktop-screensaver", &TfrmNocturo::btnPowerSaveClick},
        {"miGeneral", -1, "preferences-system", &TfrmNocturo::btnOptionsClick},
        {"miServers", -1, "network-server", &TfrmNocturo::miServersClick},
        {"miClients", 54, nullptr, &TfrmNocturo::miClientsClick},
        {"miClientGroups", 55, nullptr, &TfrmNocturo::miClientsClick},
        {"miBluetooth", -1, "bluetooth", nullptr},
        {"miPassword", kImageLocked, nullptr, &TfrmNocturo::miPasswordClick},
        {"miTestConnection", -1, "network-transmit-receive", &TfrmNocturo::btnTestClick},
        {"miPrivateMessage", 14, nullptr, &TfrmNocturo::btnPrivateMesClick},
        {"miTurnOffNow", 2, nullptr, nullptr},
        {"miRestartNow", 15, nullptr, nullptr},
        {"miStandbyNow", 21, nullptr, nullptr},
        {"miHibernateNow", 45, nullptr, nullptr},
        {"miLogOffNow", 16, nullptr, nullptr},
        {"miLockNow", 18, nullptr, nullptr},
        {"miTurnOff15", 2, nullptr, nullptr},
        {"miTurnOff30", 2, nullptr, nullptr},
        {"miTurnOff60", 2, nullptr, nullptr},
        {"miRestore", 25, nullptr, &TfrmNocturo::restoreWindow},
        {"miContents", -1, "help-contents", &TfrmNocturo::openHelp},
        {"miCheckUpdate", -1, "system-software-update", nullptr},
        {"miAbout", -1, "help-about", &TfrmNocturo::miAboutClick},
        {"miInformation", -1, "dialog-information", &TfrmNocturo::miAboutClick},
    };
    // These items have no handler in the table, yet stay enabled, because their connections are
    // made below.
    const QStringList nowItems{QStringLiteral("miTurnOffNow"), QStringLiteral("miRestartNow"),
                               QStringLiteral("miStandbyNow"), QStringLiteral("miHibernateNow"),
                               QStringLiteral("miLogOffNow"),  QStringLiteral("miLockNow"),
                               QStringLiteral("miTurnOff15"),  QStringLiteral("miTurnOff30"),
                               QStringLiteral("miTurnOff60")};
    for (const ActionEntry &spec : entries) {
        auto *a = new QAction(this);
        const QString name = QLatin1String(spec.name);
        a->setObjectName(name);
        // The picture-list icon is the fallback for fromTheme. An entry with neither image nor
        // theme icon gets a null icon.
        QIcon icon = spec.image >= 0 ? gui::Pictures::icon(spec.image) : QIcon();
        if (spec.theme)
            icon = QIcon::fromTheme(QLatin1String(spec.theme), icon);
        a->setIcon(icon);
        // Items with no handler and no entry in nowItems stay disabled unless enabled further
        // down.
        if (spec.handler)
            connect(a, &QAction::triggered, this, spec.handler);
        else if (!nowItems.contains(name))
            a->setEnabled(false);   // its dialog comes with a later version
        // The key is the object name, which is the name every later lookup uses.
        m_actions.insert(name, a);
    }
    connect(action(QStringLiteral("miTurnOffNow")), &QAction::triggered, this, [this] { nowActions().turnOffNow(); });
    // "Check for update" answers when its fetch ends: the window never waits for it.
    if (UpdateCheck *check = m_engine.services().updateCheck) {
        action(QStringLiteral("miCheckUpdate"))->setEnabled(true);
        connect(action(QStringLiteral("miCheckUpdate")), &QAction::triggered, check, &UpdateCheck::checkNow);
    }
    connect(action(QStringLiteral("miRestartNow")), &QAction::triggered, this, [this] { nowActions().restartNow(); });
    connect(action(QStringLiteral("miStandbyNow")), &QAction::triggered, this, [this] { nowActions().standbyNow(); });
    connect(action(QStringLiteral("miHibernateNow")), &QAction::triggered, this, [this] { nowActions().hibernateNow(); });
    connect(action(QStringLiteral("miLogOffNow")), &QAction::triggered, this, [this] { nowActions().logOffNow(); });
    connect(action(QStringLiteral("miLockNow")), &QAction::triggered, this,
            [this] { nowActions().lockWorkstationNow(); });
    // Bluetooth Settings, past the password when the options are guarded; its Apply and
    // OK open or close the serial link's port.
    action(QStringLiteral("miBluetooth"))->setEnabled(true);
    connect(action(QStringLiteral("miBluetooth")), &QAction::triggered, this, [this] {
        if (!m_engine.passwordLock().pass(PasswordLock::Options, *m_engine.services().prompt, m_engine.texts()))
            return;
        applyLockLook();
        TfrmBluetooth dialog(m_engine, m_app.serialLink(), this);
        dialog.exec();
    });
    // The three timed items differ only in the number of minutes passed to turnOffIn.
    connect(action(QStringLiteral("miTurnOff15")), &QAction::triggered, this, [this] {
        m_commands.turnOffIn(15);
        applyLockLook();
    });
    connect(action(QStringLiteral("miTurnOff30")), &QAction::triggered, this, [this] {
        m_commands.turnOffIn(30);
        applyLockLook();
    });
    connect(action(QStringLiteral("miTurnOff60")), &QAction::triggered, this, [this] {
        m_commands.turnOffIn(60);
        applyLockLook();
    });

    // F1 opens the help file.
    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("actHelpKey"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, &TfrmNocturo::openHelp);
    addAction(help);
}

void TfrmNocturo::createMenus()
{
    // The menu's own action is named after the menu plus "Item", so the menu-bar entry can be
    // found by name.
    auto menu = [this](const char *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
        return m;
    };
    auto add = [this](QMenu *m, const char *name) { m->addAction(action(QLatin1String(name))); };

    m_miFile = menu("miFile");
    add(m_miFile, "miLoadTasks");
    add(m_miFile, "miSaveTasks");
    // The separator is kept in m_actions so applyLockLook can hide it together with miLock.
    QAction *n8 = m_miFile->addSeparator();
    n8->setObjectName(QStringLiteral("N8"));
    m_actions.insert(QStringLiteral("N8"), n8);
    add(m_miFile, "miLock");
    add(m_miFile, "miStartupManager");
    add(m_miFile, "miApplicationManager");
    add(m_miFile, "miWakeUpManager");
    add(m_miFile, "miPowerManager");
    m_miFile->addSeparator();
    add(m_miFile, "miExit");

    m_miTask = menu("miTask");
    add(m_miTask, "miAddTask");
    add(m_miTask, "miModifyTask");
    add(m_miTask, "miRemoveTask");
    add(m_miTask, "miRemoveAll");
    m_miTask->addSeparator();
    add(m_miTask, "miKeyboardTasks");
    add(m_miTask, "miCustomTasks");
    add(m_miTask, "miHotKeys");
    add(m_miTask, "miRemoteControlSettings");

    m_miOptions = menu("miOptions");
    add(m_miOptions, "miGeneral");
    m_miRemoteSettings = menu("miRemoteSettings");
    add(m_miRemoteSettings, "miServers");
    add(m_miRemoteSettings, "miClients");
    add(m_miRemoteSettings, "miClientGroups");
    add(m_miRemoteSettings, "miTestConnection");
    add(m_miRemoteSettings, "miPrivateMessage");
    // Remote Settings is a submenu of Options, not a menu-bar entry.
    m_miOptions->addMenu(m_miRemoteSettings);
    add(m_miOptions, "miBluetooth");
    add(m_miOptions, "miPassword");

    m_miNow = menu("miNow");
    for (const char *name : {"miTurnOffNow", "miRestartNow", "miStandbyNow", "miHibernateNow", "miLogOffNow", "miLockNow"})
        add(m_miNow, name);
    m_miNow->addSeparator();
    for (const char *name : {"miTurnOff15", "miTurnOff30", "miTurnOff60"})
        add(m_miNow, name);
    // The availability of locking is read again each time the menu opens.
    connect(m_miNow, &QMenu::aboutToShow, this, &TfrmNocturo::updateNowItems);

    m_miHelp = menu("miHelp");
    add(m_miHelp, "miContents");
    add(m_miHelp, "miCheckUpdate");
    m_miHelp->addSeparator();
    add(m_miHelp, "miAbout");

    // The menu-bar order is File, Task, Options, Now, Help.
    for (QMenu *m : {m_miFile, m_miTask, m_miOptions, m_miNow, m_miHelp})
        menuBar()->addMenu(m);
}

void TfrmNocturo::createToolBar()
{
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QStringLiteral("tbMain"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    // Each pair names an action and the object name for its tool button; a pair of nulls stands
    // for a separator.
    const std::pair<const char *, const char *> buttons[] = {
        {"miLoadTasks", "btnLoad"},           {"miSaveTasks", "btnSave"},
        {nullptr, nullptr},
        {"miStartupManager", "btnStartup"},   {"miApplicationManager", "btnAppMan"},
        {"miKeyboardTasks", "btnKeyboard"},   {"miHotKeys", "btnHotKeys"},
        {"miRemoteControlSettings", "btnRemote"},     {"miPowerManager", "btnPowerSave"},
        {nullptr, nullptr},
        {"miGeneral", "btnOptions"},  {"miTestConnection", "btnTest"},
        {"miPrivateMessage", "btnPrivateMes"},
        {nullptr, nullptr},
        {"miInformation", "btnInformation"},  {"miContents", "btnHelp"},
        {"miLock", "btnLock"},
    };
    for (const auto &[actionName, buttonName] : buttons) {
        if (!actionName) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction *a = action(QLatin1String(actionName));
        m_toolBar->addAction(a);
        // Only a tool button the bar actually made for the action gets the name.
        if (QWidget *w = m_toolBar->widgetForAction(a))
            w->setObjectName(QLatin1String(buttonName));
    }
}

void TfrmNocturo::createTray()
{
    // With no picture for the tray index, the style's computer icon is used.
    QIcon icon = gui::Pictures::icon(gui::Pictures::kTrayBlinkImage);
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    // The icon is created even when no tray exists. minimizeToTray shows it only when
    // m_trayAvailable is set.
    m_tray = new QSystemTrayIcon(icon, this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(kCaption);
    m_popTray = new QMenu(this);
    m_popTray->setObjectName(QStringLiteral("popTray"));
    // The tray menu shares the Now actions with the Now menu, so text, icon and enabled state are
    // the same in both.
    for (const char *name : {"miTurnOffNow", "miRestartNow", "miStandbyNow", "miHibernateNow", "miLogOffNow", "miLockNow"})
        m_popTray->addAction(action(QLatin1String(name)));
    m_popTray->addSeparator();
    for (const char *name : {"miTurnOff15", "miTurnOff30", "miTurnOff60"})
        m_popTray->addAction(action(QLatin1String(name)));
    m_popTray->addSeparator();
    m_popTray->addAction(action(QStringLiteral("miRestore")));
    m_popTray->addAction(action(QStringLiteral("miExit")));
    connect(m_popTray, &QMenu::aboutToShow, this, &TfrmNocturo::updateNowItems);
    m_tray->setContextMenu(m_popTray);
    // A click or double-click restores the window; the context menu is left to Qt.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreWindow();
    });
}

// ---- texts and settings ---------------------------------------------------------

void TfrmNocturo::applyTexts()
{
    const LanguageTexts &t = m_engine.texts();
    // Every widget gets the text as its hint. A group box also gets it as its title, and a button
    // as its text.
    auto both = [&t](QWidget *w, int slotNumber) {
        w->setToolTip(t.text(slotNumber));
        if (auto *box = qobject_cast<QGroupBox *>(w))
            box->setTitle(t.text(slotNumber));
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(t.text(slotNumber));
    };
    both(m_gbTask, slot::TaskGroup);
    both(m_gbTimeSetting, slot::TimeSettingGroup);
    both(m_gbTime, slot::Time);
    m_efTime->setToolTip(t.text(slot::Time));
    both(m_gbDate, slot::Date);
    m_efDate->setToolTip(t.text(slot::Date));
    both(m_gbIn, slot::InHms);
    m_efHour->setToolTip(t.text(slot::Hours));
    m_efMinute->setToolTip(t.text(slot::Minutes));
    m_efSecond->setToolTip(t.text(slot::Seconds));
    both(m_gbSchedule, slot::Schedule);
    both(m_gbParameter, slot::Parameter);
    m_efParam->setToolTip(t.text(slot::Parameter));
    m_efParam->setMenuCaptions(t.text(slot::Remove), t.text(slot::Clear));
    m_gaCPU->setToolTip(t.text(slot::CPUUsageHint));
    m_gaBattery->setToolTip(t.text(slot::BatteryHint));
    both(m_gbRemote, slot::RemoteTarget);
    both(m_btnBrowse, slot::Browse);
    both(m_btnSet, slot::AddTask);
    both(m_btnEdit, slot::ModifyTask);
    both(m_btnRemove, slot::RemoveTask);
    both(m_btnRemoveAll, slot::RemoveAll);
    m_rtMessage->setClearCaption(t.text(slot::Clear));
    m_lvTask->applyTexts();

    // The time settings and the day lists.
    const int chosen = m_lvTime->choice();
    m_lvTime->clearChoices();
    for (int i = 0; i < kTimeSettingCount; ++i)
        m_lvTime->addChoice(t.text(slot::timeSetting(i)));
    if (chosen >= 0)
        m_lvTime->choose(chosen);
    QStringList days;
    for (int d = 0; d < 7; ++d)
        days << t.text(slot::Monday + d);
    // The chosen weekday survives the refill; an empty box counts as index 0.
    const int day = std::max(0, m_cmbDays->currentIndex());
    m_cmbDays->clear();
    m_cmbDays->addItems(days);
    m_cmbDays->setCurrentIndex(day);
    m_cmbDays->setToolTip(m_cmbDays->currentText());
    // The mask of checked days is read before the entries are replaced, then set again.
    const quint32 mask = m_ccbDays->mask();
    m_ccbDays->setEntries(days);
    m_ccbDays->setMask(mask);

    // Rebuilding the target box also makes this computer the chosen target again.
    FillTargetBox();

    const std::pair<const char *, int> captions[] = {
        {"miLoadTasks", slot::LoadTasks},         {"miSaveTasks", slot::SaveTasks},
        {"miStartupManager", slot::StartUpManager}, {"miApplicationManager", slot::ApplicationManager},
        {"miWakeUpManager", slot::WakeUpManager},  {"miExit", slot::Exit},
        {"miAddTask", slot::AddTask},             {"miModifyTask", slot::ModifyTask},
        {"miRemoveTask", slot::RemoveTask},       {"miRemoveAll", slot::RemoveAll},
        {"miKeyboardTasks", slot::KeyboardTasks}, {"miCustomTasks", slot::CustomTasks},
        {"miHotKeys", slot::HotKeys},             {"miRemoteControlSettings", slot::RemoteControl},
        {"miPowerManager", slot::IdleTimeManager},
        {"miGeneral", slot::GeneralSettings},
        {"miServers", slot::Servers},             {"miClients", slot::Clients},
        {"miClientGroups", slot::ClientGroups},   {"miBluetooth", slot::BluetoothSettings},
        {"miPassword", slot::Password},           {"miTestConnection", slot::TestConnection},
        {"miPrivateMessage", slot::PrivateMessage},
        {"miTurnOffNow", slot::TurnOffNow},       {"miRestartNow", slot::RestartNow},
        {"miStandbyNow", slot::StandbyNow},       {"miHibernateNow", slot::HibernateNow},
        {"miLogOffNow", slot::LogOffNow},         {"miLockNow", slot::LockWorkstationNow},
        {"miTurnOff15", slot::TurnOff15},         {"miTurnOff30", slot::TurnOff30},
        {"miTurnOff60", slot::TurnOff60},         {"miRestore", slot::Restore},
        {"miContents", slot::Contents},           {"miCheckUpdate", slot::CheckUpdate},
        {"miAbout", slot::About},                 {"miInformation", slot::Information},
    };
    // Each action gets its caption as both text and hint.
    for (const auto &[name, slotNumber] : captions) {
        QAction *a = action(QLatin1String(name));
        a->setText(t.text(slotNumber));
        a->setToolTip(t.text(slotNumber));
    }
    // The options tool button's hint is "General Settings"; the help button's "Help".
    action(QStringLiteral("miContents"))->setToolTip(t.text(slot::Help));
    m_miFile->setTitle(t.text(slot::File));
    m_miTask->setTitle(t.text(slot::TaskWord));
    m_miOptions->setTitle(t.text(slot::Options));
    m_miRemoteSettings->setTitle(t.text(slot::RemoteSettings));
    m_miNow->setTitle(t.text(slot::Now));
    m_miHelp->setTitle(t.text(slot::Help));
}

void TfrmNocturo::applySettings()
{
    const Settings &settings = m_engine.settings();
    QPalette pal = palette();
    // The window background takes the colour setting.
    pal.setColor(QPalette::Window, gui::colorOfValue(settings.color));
    setPalette(pal);
    m_lvTask->setRemainingShown(settings.showRemainingTime);
    applyGauges();
    m_lvTask->setWeekendMask(settings.weekend);
    // Idle time needs Windows 2000 or later; every Linux has it.
    action(QStringLiteral("miPowerManager"))->setVisible(m_engine.platform().system().versionCode() >= 10);
    // Remote control may have been switched on or off by the new settings.
    applyRemoteState();
}

// The target box and the remote commands are there exactly while remote control is on.
void TfrmNocturo::applyRemoteState()
{
    const bool remote = m_engine.settings().remote;
    m_efRemote->setEnabled(remote);
    action(QStringLiteral("miTestConnection"))->setEnabled(remote);
    action(QStringLiteral("miPrivateMessage"))->setEnabled(remote);
}

// The targets: this computer, the groups with members, the active clients; this
// computer chosen.
void TfrmNocturo::FillTargetBox()
{
    static constexpr int kImageThisComputer = 56;
    static constexpr int kImageGroup = 55;
    static constexpr int kImageClient = 54;
    // Entry 0 is this computer; after it come groups and clients.
    m_targets = m_app.remote().targetEntries();
    // Signals are blocked so the hint connection does not fire for every item added; the hint is
    // set once at the end.
    const QSignalBlocker blocker(m_efRemote);
    m_efRemote->clear();
    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        const TargetEntry &target = m_targets[i];
        const int image = i == 0 ? kImageThisComputer : target.isGroup ? kImageGroup : kImageClient;
        m_efRemote->addItem(gui::Pictures::icon(image), target.caption);
    }
    m_efRemote->setCurrentIndex(0);
    m_efRemote->setToolTip(m_efRemote->currentText());
}

TargetEntry TfrmNocturo::selectedTarget() const
{
    const int index = m_efRemote->currentIndex();
    // An out-of-range index, such as -1 for an empty box, gives a default TargetEntry.
    return index >= 0 && index < m_targets.size() ? m_targets[index] : TargetEntry{};
}

void TfrmNocturo::applyLockLook()
{
    const PasswordLock &lock = m_engine.passwordLock();
    QAction *miLock = action(QStringLiteral("miLock"));
    // The lock item and the separator before it exist only while a password is set.
    action(QStringLiteral("N8"))->setVisible(lock.passwordSet());
    miLock->setVisible(lock.passwordSet());
    if (!lock.passwordSet())
        return;
    const LanguageTexts &t = m_engine.texts();
    // The item names what it would do: Unlock while locked, Lock otherwise.
    const int slotNumber = lock.isLocked() ? slot::Unlock : slot::Lock;
    miLock->setText(t.text(slotNumber));
    miLock->setToolTip(t.text(slotNumber));
    miLock->setIcon(gui::Pictures::icon(lock.isLocked() ? kImageLocked : kImageUnlocked));
}

// Without administrator rights the window only shows what is there.
void TfrmNocturo::applyLockedDown()
{
    setWindowTitle(caption() + QStringLiteral(" - ") + m_engine.texts().text(slot::NeedAdministrator));
    // File, Task and Options are disabled; Now and Help stay usable. The tray menu is emptied
    // entirely.
    m_toolBar->setEnabled(false);
    for (QMenu *m : {m_miFile, m_miTask, m_miOptions})
        m->menuAction()->setEnabled(false);
    m_popTray->clear();
}

void TfrmNocturo::refreshKindList()
{
    // The kind chosen before is chosen again by its text, if it is still in the list.
    const QString chosen = m_lbTask->choiceText();
    m_lbTask->clearChoices();
    for (const KindListEntry &e : currentKindList(m_engine))
        m_lbTask->addChoice(e.caption, gui::Pictures::icon(e.image));
    if (!chosen.isEmpty())
        m_lbTask->chooseText(chosen);
    // Called even when nothing was chosen again, so the Browse button always matches the current
    // choice.
    lbTaskChange();
}

// A person trying schedules on the simulated platform sees that nothing is done for real.
QString TfrmNocturo::caption() const
{
    return m_engine.platform().isSimulated() ? kCaption + QStringLiteral(" (simulating: no action is performed)")
                                             : kCaption;
}

NowActions &TfrmNocturo::nowActions()
{
    return m_app.nowActions();
}

void TfrmNocturo::updateNowItems()
{
    // Only Lock Now depends on the platform, so only its state is refreshed before the menu opens.
    action(QStringLiteral("miLockNow"))->setEnabled(nowActions().lockAvailable());
}

// ---- the entry form -------------------------------------------------------------

void TfrmNocturo::lbTaskChange()
{
    // Browse is enabled only for kinds that have a browse dialog.
    m_btnBrowse->setEnabled(browseDialogFor(m_engine.taskNames(), m_lbTask->choiceText()) != BrowseDialog::None);
}

void TfrmNocturo::lvTimeChange(int setting)
{
    // A setting of -1 means nothing is chosen, and it leaves the fields unchanged.
    if (setting < 0)
        return;
    // Which fields a setting uses can depend on the weekend mask.
    const TimeSettingFields f = timeSettingFields(setting, m_engine.settings().weekend);
    m_efTime->setEnabled(f.time);
    m_efDate->setEnabled(f.date);
    m_efHour->setEnabled(f.hours);
    m_efMinute->setEnabled(f.minutes);
    m_efSecond->setEnabled(f.seconds);
    m_datePlace->setCurrentIndex(static_cast<int>(f.place));
    // Some settings bring a preset set of weekdays, which replaces the checked days.
    if (f.weekDayPreset)
        m_ccbDays->setMask(*f.weekDayPreset);
}

EntryForm TfrmNocturo::entryForm() const
{
    EntryForm f;
    f.kindName = m_lbTask->choiceText();
    // With no time setting chosen, the form uses the first one.
    f.timeSetting = std::max(0, m_lvTime->choice());
    f.date = m_efDate->date();
    f.time = m_efTime->time();
    f.hours = m_efHour->value();
    f.minutes = m_efMinute->value();
    f.seconds = m_efSecond->value();
    f.weekDayMask = m_ccbDays->mask();
    f.monthDayMask = m_cmbNoDays->mask();
    f.weekDayIndex = std::max(0, m_cmbDays->currentIndex());
    f.parameter = m_efParam->currentText();
    const int target = m_efRemote->currentIndex();
    // The target is filled in only when the box's index is valid.
    if (target >= 0 && target < m_targets.size())
        setFormTarget(f, m_targets[target]);
    return f;
}

void TfrmNocturo::btnSetClick()
{
    // A disabled parameter box is emptied first, so the form carries no leftover text.
    if (!m_efParam->isEnabled())
        m_efParam->setEditText(QString());
    // The history is reloaded only after a successful add, so the box offers the history as it
    // stands then.
    if (m_commands.add(entryForm()))
        m_efParam->reloadHistory();
    applyLockLook();
}

void TfrmNocturo::btnEditClick()
{
    const int row = m_lvTask->currentRow();
    if (row < 0)
        return;
    if (!m_efParam->isEnabled())
        m_efParam->setEditText(QString());
    // The entry is changed by its id, taken from the current row.
    if (m_commands.modify(m_engine.tasks().at(row).id, entryForm()))
        m_efParam->reloadHistory();
    applyLockLook();
}

void TfrmNocturo::btnRemoveClick()
{
    // The rows arrive in ascending order, from selectedRows.
    m_commands.removeSelected(m_lvTask->selectedRows());
    applyLockLook();
}

void TfrmNocturo::btnRemoveAllClick()
{
    m_commands.removeAll();
}

void TfrmNocturo::btnLoadClick()
{
    // Loading needs administrator rights, which are checked before the file dialog opens.
    if (!m_commands.checkAdministrator())
        return;
    const QString file = QFileDialog::getOpenFileName(this, m_engine.texts().text(slot::LoadTasks), QString(),
                                                      exportFileFilter());
    if (!file.isEmpty())
        m_commands.loadTasks(file);
}

void TfrmNocturo::btnSaveClick()
{
    QFileDialog dialog(this, m_engine.texts().text(slot::SaveTasks), QString(), exportFileFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // If the person types a name without an extension, "ncte" is appended.
    dialog.setDefaultSuffix(QStringLiteral("ncte"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_commands.saveTasks(dialog.selectedFiles().first());
}

void TfrmNocturo::btnBrowseClick()
{
    const BrowseDialog kind = browseDialogFor(m_engine.taskNames(), m_lbTask->choiceText());
    if (kind == BrowseDialog::None)
        return;
    // Sound kinds start browsing in the Sound folder under the program folder; other kinds use the
    // dialog's default start.
    const QString start = kind == BrowseDialog::Sound ? QDir(m_engine.folders().program).filePath(QStringLiteral("Sound"))
                                                      : QString();
    const QString file = QFileDialog::getOpenFileName(this, m_engine.texts().text(slot::Browse), start, browseFilter(kind));
    if (!file.isEmpty())
        m_efParam->setEditText(QDir::toNativeSeparators(file));
}

void TfrmNocturo::btnLockClick()
{
    m_commands.lockCommand();
    applyLockLook();
}

// Options, Remote Settings, Servers: past the password when the options are guarded.
void TfrmNocturo::miServersClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::Options, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    {
        // The dialog lives in its own scope, so it is destroyed before the targets and the remote
        // state are rebuilt from what it changed.
        TfrmRemoteOptions dialog(m_engine, m_app.remote(), this);
        dialog.exec();
    }
    FillTargetBox();
    applyRemoteState();
}

// Clients and Client Groups open the same dialog.
void TfrmNocturo::miClientsClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::Options, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    {
        // The dialog is destroyed before the target box is rebuilt.
        TfrmClients dialog(m_engine, m_app.remote(), this);
        dialog.exec();
    }
    FillTargetBox();
}

void TfrmNocturo::btnTestClick()
{
    m_app.remote().testConnection(selectedTarget());
}

void TfrmNocturo::btnPrivateMesClick()
{
    // The parameter box's text is the message sent to the chosen target.
    m_app.remote().sendPrivateMessageTo(selectedTarget(), m_efParam->currentText());
}

void TfrmNocturo::miCustomTasksClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::CustomTasks, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    TfrmCustomEvents dialog(m_engine, this);
    // The kind list is rebuilt each time the dialog reports a change, while the dialog is still
    // open.
    connect(&dialog, &TfrmCustomEvents::kindListChanged, this, &TfrmNocturo::refreshKindList);
    dialog.exec();
}

void TfrmNocturo::btnKeyboardClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::KeyboardTasks, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    TfrmKeyboard dialog(m_engine, this);
    connect(&dialog, &TfrmKeyboard::kindListChanged, this, &TfrmNocturo::refreshKindList);
    dialog.exec();
}

void TfrmNocturo::btnPowerSaveClick()
{
    // Without an idle table the handler returns before the password is asked.
    IdleTable *table = m_engine.services().idle;
    if (!table || !m_engine.passwordLock().pass(PasswordLock::PowerManager, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    TfrmPowerSave dialog(m_engine, *table, this);
    dialog.exec();
}

void TfrmNocturo::btnAppManClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::ApplicationManager, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    TfrmAppMan dialog(m_engine, this);
    dialog.exec();
}

void TfrmNocturo::btnStartupClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::StartUpManager, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    TfrmStartUp dialog(m_engine, this);
    dialog.exec();
}

// Its Add and Modify put command lines into the parameter history: the box offers them.
void TfrmNocturo::miWakeUpManagerClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::WakeupManager, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    {
        TfrmWakeUp dialog(m_engine, this);
        dialog.exec();
    }
    // The dialog has closed by now, so the box offers the lines it added.
    m_efParam->reloadHistory();
}

void TfrmNocturo::btnHotKeysClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::HotKeys, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    {
        TfrmHotKeys dialog(m_engine, m_app.hotKeys(), this);
        dialog.exec();
    }
    m_efParam->reloadHistory();
}

// While the dialog is open a pressed button is taught to its selected rows.
void TfrmNocturo::btnRemoteClick()
{
    if (!m_engine.passwordLock().pass(PasswordLock::RemoteControl, *m_engine.services().prompt, m_engine.texts()))
        return;
    applyLockLook();
    {
        TfrmRemote dialog(m_engine, this);
        // Button presses reach the open dialog. The learner captures the dialog by reference, so
        // it is removed as soon as exec returns, before the dialog is destroyed.
        m_app.infrared().setLearner(
            [&dialog](const WinLircPress &press) { dialog.learn(press.code, press.button, press.remote); });
        dialog.exec();
        m_app.infrared().setLearner({});
    }
    m_efParam->reloadHistory();
}

// Loads the chosen task back into the entry form for changing.
void TfrmNocturo::lvTaskDblClick()
{
    const int row = m_lvTask->currentRow();
    // Only an administrator can load an entry, and only when a row is selected.
    if (!m_engine.isAdministrator() || row < 0)
        return;
    const FormFill fill = formFillOf(m_engine.tasks().at(row), m_engine.taskNames(), m_engine.tasks().labels(),
                                     m_targets, m_engine.services().clock->now().date());
    // If the entry's kind is no longer in the kind list, the form is left unchanged.
    if (!m_lbTask->chooseText(fill.kindName))
        return;
    m_efParam->setEditText(fill.parameter);
    // Each optional field is set only when the entry carries a value for it.
    if (fill.targetIndex >= 0)
        m_efRemote->setCurrentIndex(fill.targetIndex);
    if (fill.timeSetting >= 0)
        m_lvTime->choose(fill.timeSetting);
    if (fill.date)
        m_efDate->setDate(*fill.date);
    if (fill.time)
        m_efTime->setTime(*fill.time);
    if (fill.minutes)
        m_efMinute->setValue(*fill.minutes);
    if (fill.seconds)
        m_efSecond->setValue(*fill.seconds);
    if (fill.weekDayMask)
        m_ccbDays->setMask(*fill.weekDayMask);
    if (fill.monthDayMask)
        m_cmbNoDays->setMask(*fill.monthDayMask);
    if (fill.weekDayIndex)
        m_cmbDays->setCurrentIndex(*fill.weekDayIndex);
    // An error from building the fill is logged, with the task list's name as its source.
    if (!fill.error.isEmpty())
        m_engine.log().handled(m_lvTask->objectName(), fill.error);
}

void TfrmNocturo::lvTaskContextMenu(const QPoint &pos)
{
    const LanguageTexts &t = m_engine.texts();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("popTasks"));
    const bool entries = !m_engine.tasks().isEmpty();
    // Remove needs a selection, Remove All and Save need at least one entry, and Load is always
    // offered.
    menu.addAction(t.text(slot::RemoveTask), this, &TfrmNocturo::btnRemoveClick)
        ->setEnabled(!m_lvTask->selectedRows().isEmpty());
    menu.addAction(t.text(slot::RemoveAll), this, &TfrmNocturo::btnRemoveAllClick)->setEnabled(entries);
    menu.addSeparator();
    menu.addAction(t.text(slot::LoadTasks), this, &TfrmNocturo::btnLoadClick);
    menu.addAction(t.text(slot::SaveTasks), this, &TfrmNocturo::btnSaveClick)->setEnabled(entries);
    // The request gives its point in viewport coordinates, so the viewport maps it to the screen.
    menu.exec(m_lvTask->viewport()->mapToGlobal(pos));
}

// ---- tray, help, warning, end ----------------------------------------------------

void TfrmNocturo::minimizeToTray()
{
    // The flag is set before anything else; changeEvent and the deferred minimise in eventFilter
    // both read it.
    m_inTray = true;
    if (!m_trayAvailable) {
        // Nowhere to hide: a minimised window the person finds in the task bar. A window
        // manager takes no minimised state for a window it has not managed yet (the
        // window would stay normal): a first showing is minimised once it is on screen.
        if (!isVisible() && !testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            m_minimizeOnceExposed = true;
            show();
        } else {
            showMinimized();
        }
        return;
    }
    // Without the Hidden setting, the hidden window leaves a tray icon to bring it back.
    hide();
    if (!m_engine.settings().hidden)
        m_tray->show();
}

void TfrmNocturo::restoreWindow()
{
    m_inTray = false;
    m_tray->hide();
    // The minimised flag is cleared and the active flag added before showing, so the window comes
    // back normal and in front.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// The Remaining column counts down only while the window is on screen; hidden or
// minimised, the scheduler's tick rests until a duty is near.
void TfrmNocturo::followVisibility()
{
    // Ticks are wanted only while the window is shown and not minimised.
    m_engine.scheduler().wantTicks(this, isVisible() && !isMinimized());
}

void TfrmNocturo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    followVisibility();
}

void TfrmNocturo::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    followVisibility();
}

void TfrmNocturo::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        followVisibility();
    // Only a minimise made outside minimizeToTray, with a tray present, sends the window to the
    // tray; m_inTray stops a repeat.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayAvailable && !m_inTray)
        QTimer::singleShot(0, this, &TfrmNocturo::minimizeToTray);   // not while the state changes
}

void TfrmNocturo::closeEvent(QCloseEvent *event)
{
    // While the program ends, every close is accepted.
    if (m_ending) {
        event->accept();
        return;
    }
    // The always setting or any remaining task keeps the program running in the tray.
    if (m_engine.settings().always || !m_engine.tasks().isEmpty()) {
        event->ignore();
        minimizeToTray();
        return;
    }
    event->accept();
    // endProgram calls close() again; m_ending is set by then, so that second close is accepted at
    // once.
    endProgram();
}

bool TfrmNocturo::eventFilter(QObject *watched, QEvent *event)
{
    // A quit of the application (the end of the session, the restart after 49 days)
    // closes the window instead of sending it to the tray.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        m_ending = true;
    // This reacts once, to the first Expose of the window shown by minimizeToTray.
    if (m_minimizeOnceExposed && event->type() == QEvent::Expose && watched == windowHandle()
        && windowHandle()->isExposed()) {
        m_minimizeOnceExposed = false;
        // The minimise is deferred, and done only if the window is still meant to be in the tray;
        // restoreWindow clears m_inTray in the meantime.
        QTimer::singleShot(0, this, [this] {
            if (m_inTray)
                showMinimized();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmNocturo::exitProgram()
{
    // When m_commands refuses the exit, only the lock look is refreshed, since the refusal may
    // have involved the password.
    if (!m_commands.mayExit()) {
        applyLockLook();
        return;
    }
    endProgram();
}

void TfrmNocturo::endProgram()
{
    // m_ending is set before close(), so closeEvent accepts instead of sending the window to the
    // tray.
    m_ending = true;
    m_tray->hide();
    if (m_warning)
        m_warning->close();
    close();
    // The signal is emitted only after the window and any warning have been closed.
    Q_EMIT programEnds();
}

void TfrmNocturo::openHelp()
{
    gui::openHelp(m_engine);   // at its top
}

void TfrmNocturo::openWarning(int taskId, quint32 remainingMs)
{
    // Only one warning is shown at a time; a warning due while one is open is dropped.
    if (m_warning)
        return;
    // The warning gets the tray icon only when a tray exists.
    m_warning = new TfrmWarning(m_engine, taskId, remainingMs, m_trayAvailable ? m_tray : nullptr, this);
    m_engine.scheduler().wantTicks(m_warning);   // until it closes
}

} // namespace nct
