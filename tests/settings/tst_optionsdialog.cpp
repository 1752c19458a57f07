// The General Settings and password dialogs offscreen, over the main window: OK, Apply
// and Cancel as the store and the window show them, the colour, a change of language in
// every open window, "Hidden", and the password boxes with the lock look.

#include "main/WindowFixture.h"
#include "main/WidgetPrompt.h"
#include "settings/LanguageSlots.h"
#include "settings/PasswordLock.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "settings/TfrmChangePassword.h"
#include "settings/TfrmOptions.h"
#include "settings/TfrmPassword.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

struct Window : test::WindowFixture {
    using test::WindowFixture::WindowFixture;

    // Opens General Settings from the menu; `act` works the dialog while it is open.
    void options(const std::function<void(TfrmOptions *)> &act)
    {
        bool seen = false;
        test::whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TfrmOptions *>(modal);
            QVERIFY(dialog);
            seen = true;
            act(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        window->findChild<QAction *>(u"miGeneral"_s)->trigger();
        QVERIFY(seen);
    }
    RegStore store() const { return RegStore(f.configFile(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s); }
};

template <class T>
T *in(QWidget *dialog, const char *name)
{
    T *child = dialog->findChild<T *>(QLatin1String(name));
    if (!child)
        qWarning("no %s", name);
    return child;
}

void click(QWidget *dialog, const char *button)
{
    in<QPushButton>(dialog, button)->click();
}

} // namespace

class TestOptionsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // OK stores what the boxes show and the window follows: colour, CPU panel, the
    // Remaining column; Cancel stores nothing.
    void okAppliesAndCancelDoesNot()
    {
        Window w;
        QVERIFY(w.engine().settings().showCpu);
        w.options([](TfrmOptions *d) {
            in<QCheckBox>(d, "cbShowCPU")->setChecked(false);
            in<QCheckBox>(d, "cbWarn")->setChecked(true);
            auto *colors = in<QComboBox>(d, "ColorBox");
            colors->setCurrentIndex(colors->findText(u"Lime"_s));
            click(d, "btnCancel");
        });
        QVERIFY(w.engine().settings().showCpu);
        QVERIFY(!w.store().valueExists(kSettingsKey, u"Warn"_s));

        w.options([](TfrmOptions *d) {
            in<QCheckBox>(d, "cbShowCPU")->setChecked(false);
            in<QCheckBox>(d, "cbWarn")->setChecked(true);
            in<QCheckBox>(d, "cbShowRemainingTime")->setChecked(false);
            auto *colors = in<QComboBox>(d, "ColorBox");
            colors->setCurrentIndex(colors->findText(u"Lime"_s));
            click(d, "btnOK");
        });
        QCOMPARE(w.store().readString(kSettingsKey, u"Warn"_s), u"1"_s);
        QCOMPARE(w.store().readString(kSettingsKey, u"ShowCPU"_s), u"0"_s);
        QCOMPARE(w.store().readInteger(kSettingsKey, u"Color"_s), 0x00FF00u);
        QCOMPARE(w.window->palette().color(QPalette::Window), QColor(0, 255, 0));
        QVERIFY(w.find<QWidget>("pnlCPU")->isHidden());
        QVERIFY(w.taskView()->isColumnHidden(TaskList::ColRemaining));

        // Opened again, the dialog shows what is stored, in the window's colour.
        w.options([](TfrmOptions *d) {
            QCOMPARE(in<QComboBox>(d, "ColorBox")->currentText(), u"Lime"_s);
            QVERIFY(!in<QCheckBox>(d, "cbShowCPU")->isChecked());
            QCOMPARE(d->palette().color(QPalette::Window), QColor(0, 255, 0));
        });
    }

    // A colour outside the list comes back as the custom entry with its value.
    void customColorRoundTrip()
    {
        Window w([](test::EngineFixture &f) { f.setSetting(u"Color"_s, quint32(0x123456)); });
        QCOMPARE(w.window->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
        w.options([](TfrmOptions *d) {
            auto *colors = in<QComboBox>(d, "ColorBox");
            QCOMPARE(colors->currentIndex(), 0);
            QCOMPARE(colors->currentData().toUInt(), 0x123456u);
            click(d, "btnOK");
        });
        QCOMPARE(w.store().readInteger(kSettingsKey, u"Color"_s), 0x123456u);
    }

    // Apply with German: the open dialog and the main window take German at once, the
    // kind list too, and the task list file holds the German name.
    void languageReachesEveryOpenWindow()
    {
        Window w;
        QVERIFY(w.addTask(TTaskKind::Beep, 5));
        w.options([&w](TfrmOptions *d) {
            in<QComboBox>(d, "cbLang")->setCurrentText(u"German"_s);
            click(d, "btnApply");
            const LanguageTexts &t = w.engine().texts();
            QCOMPARE(t.text(slot::Time), u"Uhrzeit"_s);
            QCOMPARE(d->windowTitle(), t.text(slot::GeneralSettings));
            QCOMPARE(in<QPushButton>(d, "btnApply")->text(), t.text(slot::Apply));
            QCOMPARE(in<QCheckBox>(d, "cbWarn")->text(), t.text(slot::WarnBeforeTasks));
            QCOMPARE(w.find<QPushButton>("btnSet")->text(), t.text(slot::AddTask));
            QCOMPARE(w.window->findChild<QAction *>(u"miGeneral"_s)->text(), t.text(slot::GeneralSettings));
        });
        QVERIFY(w.find<gui::ChoiceList>("lbTask")->chooseText(u"Signalton"_s));
        QCOMPARE(w.tasks().at(0).name, u"Signalton"_s);
        QVERIFY(test::readAll(w.f.configFile(u"Nocturo.cfg"_s)).contains("Signalton"));
    }

    // OK with "Hidden Mode": the window goes away without a tray icon.
    void hiddenModeTakesTheWindowAway()
    {
        Window w;
        w.window->show();
        w.options([](TfrmOptions *d) {
            in<QCheckBox>(d, "cbHidden")->setChecked(true);
            click(d, "btnOK");
        });
        QVERIFY(w.window->isInTray());
        QVERIFY(!w.window->trayIcon() || !w.window->trayIcon()->isVisible());
    }

    // The options' "Password" box: the change dialog sets the password (mismatch first),
    // the box and the lock look follow; a set password asks first and prefills the entry.
    void passwordBoxSetsThePassword()
    {
        Window w;
        QAction *miLock = w.window->findChild<QAction *>(u"miLock"_s);
        QVERIFY(!miLock->isVisible());
        w.options([&w](TfrmOptions *d) {
            auto *box = in<QCheckBox>(d, "cbPassword");
            QVERIFY(!box->isChecked());
            test::whenModal([&w](QWidget *modal) {
                QCOMPARE(modal->objectName(), u"TfrmChangePassword"_s);
                QCOMPARE(in<QLineEdit>(modal, "efPassword")->text(), QString());
                QVERIFY(in<QCheckBox>(modal, "cbExit")->isChecked());   // 1031 by default
                in<QLineEdit>(modal, "efPassword")->setText(u"Secret"_s);
                in<QLineEdit>(modal, "efConfirm")->setText(u"secret"_s);
                click(modal, "btnOK");
                QCOMPARE(w.f.prompt.shown.last(), u"error: "_s + w.engine().texts().text(slot::ErrorPasswordsDiffer));
                QVERIFY(modal->isVisible());
                in<QLineEdit>(modal, "efConfirm")->setText(u"Secret"_s);
                for (const char *name : {"cbAddEvent", "cbModifyEvent", "cbRemoveEvent", "cbExit"})
                    in<QCheckBox>(modal, name)->setChecked(false);
                in<QCheckBox>(modal, "cbPower")->setChecked(true);
                click(modal, "btnOK");
            });
            box->click();
            QVERIFY(box->isChecked());
        });
        PasswordLock &lock = w.engine().passwordLock();
        QVERIFY(lock.passwordSet());
        QVERIFY(lock.isLocked());
        QCOMPARE(lock.protection(), quint32(PasswordLock::PowerManager));
        QVERIFY(!w.store().readString(kSettingsKey, u"Passw"_s).contains(u"Secret"_s));
        QVERIFY(miLock->isVisible());
        QCOMPARE(miLock->text(), w.engine().texts().text(slot::Unlock));

        // Unlocked from outside (as the socket does): the look follows at once.
        lock.unlock();
        QCOMPARE(miLock->text(), w.engine().texts().text(slot::Lock));
        QVERIFY(lock.lock());
        QCOMPARE(miLock->text(), w.engine().texts().text(slot::Unlock));

        // Again from the menu: the password first, then the dialog with it filled in and
        // "Start-up Manager" checked, as "Power Manager" shares its bit.
        w.f.prompt.passwords = {u"Secret"_s};
        bool seen = false;
        test::whenModal([&seen](QWidget *modal) {
            seen = true;
            QCOMPARE(in<QLineEdit>(modal, "efPassword")->text(), u"Secret"_s);
            QVERIFY(in<QCheckBox>(modal, "cbStartUp")->isChecked());
            QVERIFY(in<QCheckBox>(modal, "cbPower")->isChecked());
            in<QLineEdit>(modal, "efPassword")->clear();
            click(modal, "btnOK");   // both empty: the password is cleared
        });
        w.window->findChild<QAction *>(u"miPassword"_s)->trigger();
        QVERIFY(seen);
        QVERIFY(!lock.passwordSet());
        QVERIFY(!miLock->isVisible());
        QCOMPARE(w.store().readString(kSettingsKey, u"Passw"_s), QString());
    }

    // Each guarded menu item asks for the password when its bit is guarded (the idle time
    // manager also by the start-up manager's bit); Cancel opens nothing. Unguarded, the
    // dialog opens without a question.
    void guardsOfTheMenuItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<quint32>("mask");
        const std::pair<const char *, quint32> rows[] = {
            {"miGeneral", 0x0008},        {"miPassword", 0x0008},         {"miBluetooth", 0x0008},
            {"miStartupManager", 0x0010}, {"miPowerManager", 0x0010},     {"miPowerManager", 0x0200},
            {"miApplicationManager", 0x0020}, {"miKeyboardTasks", 0x0040}, {"miRemoteControlSettings", 0x0080},
            {"miHotKeys", 0x0100},        {"miCustomTasks", 0x0800},      {"miWakeUpManager", 0x1000},
            {"miExit", 0x0400},
        };
        for (const auto &[item, mask] : rows)
            QTest::addRow("%s %#06x", item, mask) << QString::fromLatin1(item) << mask;
    }
    void guardsOfTheMenuItems()
    {
        QFETCH(QString, item);
        QFETCH(quint32, mask);
        Window w;
        PasswordLock &lock = w.engine().passwordLock();
        QVERIFY(lock.setPassword(u"pw"_s, mask, PasswordLock::Strength::FastForTests));
        QAction *action = w.window->findChild<QAction *>(item);
        QVERIFY(action && action->isEnabled());

        bool opened = false;
        QPointer<QTimer> watch = test::whenModal([&opened](QWidget *modal) {
            opened = true;
            modal->close();
        });
        action->trigger();   // the empty password script answers Cancel
        QCOMPARE(w.f.prompt.shown, QStringList{u"password: "_s + w.engine().texts().text(slot::Password)});
        QTest::qWait(150);
        QVERIFY(!opened);
        delete watch;

        // Unguarded, Exit would end the program, and changing a set password asks for it
        // anyway (the password case above).
        if (item == u"miExit"_s || item == u"miPassword"_s)
            return;
        w.f.prompt.shown.clear();
        QVERIFY(lock.setPassword(u"pw"_s, ~mask & 0xffff & ~(mask == 0x10 || mask == 0x200 ? 0x210u : 0u),
                                 PasswordLock::Strength::FastForTests));
        test::whenModal([&opened](QWidget *modal) {
            opened = true;
            modal->close();
        });
        action->trigger();
        QVERIFY(opened);
        QCOMPARE(w.f.prompt.shown.filter(u"password"_s), QStringList());
    }

    // The password dialog behind the desktop's person port gives what was typed.
    void passwordDialogBehindThePersonPort()
    {
        Window w;
        WidgetPrompt prompt(w.window.get());
        prompt.setEngine(&w.engine());
        test::whenModal([&w](QWidget *modal) {
            QCOMPARE(modal->objectName(), u"TfrmPassword"_s);
            QCOMPARE(modal->windowTitle(), w.engine().texts().text(slot::Password));
            auto *edit = in<QLineEdit>(modal, "efPassword");
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            edit->setText(u"typed"_s);
            click(modal, "btnOK");
        });
        QString typed;
        QVERIFY(prompt.askPassword(QString(), &typed));
        QCOMPARE(typed, u"typed"_s);
        test::whenModal([](QWidget *modal) { click(modal, "btnCancel"); });
        QVERIFY(!prompt.askPassword(QString(), &typed));
    }
};

QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
