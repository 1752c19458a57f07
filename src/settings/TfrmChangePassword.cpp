/*
 * Builds the modal dialog that takes a new password twice, with one check box per protected
 * operation. On OK it hands the password and the mask of checked boxes to the engine's
 * PasswordLock. changePassword is the way in: it first asks for the current password when one is
 * set, then runs the dialog, and reports the lock's state afterwards.
 */
#include "settings/TfrmChangePassword.h"

#include "core/Engine.h"
#include "main/DialogButton.h"
#include "main/DialogColor.h"
#include "main/HelpTopic.h"
#include "platform/UserPrompt.h"
#include "settings/LanguageSlots.h"
#include "settings/PasswordLock.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nct {

namespace {
constexpr int kHelpTopic = 1011;

// Ties a check box's object name to its PasswordLock bit mask and its text slot.
struct GuardBox {
    const char *name;
    quint32 mask;
    int text;
};
// In the order the dialog shows them; "Power Manager" stands for both of its bits.
constexpr GuardBox kGuardBoxes[] = {
    {"cbAddEvent", PasswordLock::AddTask, slot::AddTask},
    {"cbModifyEvent", PasswordLock::ModifyTask, slot::ModifyTask},
    {"cbRemoveEvent", PasswordLock::RemoveTask, slot::RemoveTask},
    {"cbOptions", PasswordLock::Options, slot::Options},
    {"cbStartUp", PasswordLock::StartUpManager, slot::StartUpManager},
    {"cbApplication", PasswordLock::ApplicationManager, slot::ApplicationManager},
    {"cbKeyboard", PasswordLock::KeyboardTasks, slot::KeyboardTasks},
    {"cbRemote", PasswordLock::RemoteControl, slot::RemoteControl},
    {"cbHotKey", PasswordLock::HotKeys, slot::HotKeys},
    {"cbPower", PasswordLock::PowerManager, slot::IdleTimeManager},
    {"cbExit", PasswordLock::Exit, slot::Exit},
    {"cbCustom", PasswordLock::CustomTasks, slot::CustomTasks},
    {"cbWakeup", PasswordLock::WakeupManager, slot::WakeUpManager},
};

QLineEdit *maskedEdit(const char *name, const QString &hint, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setToolTip(hint);
    return edit;
}

// Moves content into a new titled group box with a vertical layout, replacing the parent the
// caller gave content.
QGroupBox *groupAround(const char *name, const QString &title, QWidget *content, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(group);
    content->setParent(group);
    layout->addWidget(content);
    return group;
}
} // namespace

TfrmChangePassword::TfrmChangePassword(Engine &engine, const QString &currentPassword, QWidget *parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("TfrmChangePassword"));
    const LanguageTexts &t = engine.texts();
    setWindowTitle(t.text(slot::ChangePassword));
    gui::takeWindowColor(this, parent);   // the main window's colour

    m_efPassword = maskedEdit("efPassword", t.text(slot::Password), this);
    // Only the password field is filled. The confirmation starts empty, so OK fails with the
    // mismatch message until it is typed again, even to keep the password unchanged.
    m_efPassword->setText(currentPassword);
    m_efConfirm = maskedEdit("efConfirm", t.text(slot::ConfirmPassword), this);
    QGroupBox *gbPassword = groupAround("gbPassword", t.text(slot::Password), m_efPassword, this);
    QGroupBox *gbConfirm = groupAround("gbConfirm", t.text(slot::ConfirmPassword), m_efConfirm, this);

    auto *gbOptions = new QGroupBox(t.text(slot::PasswordProtection), this);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    auto *grid = new QGridLayout(gbOptions);
    // Each box starts checked when any bit of its mask is in the current protection, so the Power
    // Manager box shows checked if either of its bits is set.
    const quint32 protection = engine.passwordLock().protection();
    int row = 0;
    for (const GuardBox &g : kGuardBoxes) {
        auto *box = new QCheckBox(t.text(g.text), gbOptions);
        box->setObjectName(QLatin1String(g.name));
        box->setToolTip(t.text(g.text));
        box->setChecked((protection & g.mask) != 0);
        // Fills columns of seven: the thirteen boxes put indexes 0 to 6 in column 0 and 7 to 12 in
        // column 1, so index 9 lands at row 2, column 1.
        grid->addWidget(box, row % 7, row / 7);
        ++row;
        // Kept for btnOKClick, which rebuilds the mask from these pairs.
        m_guards.append({box, g.mask});
    }

    QPushButton *ok = gui::button(QStringLiteral("btnOK"), t.text(slot::Ok), this);
    QPushButton *cancel = gui::button(QStringLiteral("btnCancel"), t.text(slot::Cancel), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfrmChangePassword::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbPassword);
    layout->addWidget(gbConfirm);
    layout->addWidget(gbOptions);
    layout->addLayout(buttons);
    m_efPassword->setFocus();
    gui::addHelpKey(this, engine, kHelpTopic);
}

void TfrmChangePassword::btnOKClick()
{
    platform::UserPrompt &prompt = *m_engine.services().prompt;
    // The texts are compared before anything is stored, so a mismatch leaves the lock untouched
    // and the dialog open.
    if (m_efPassword->text() != m_efConfirm->text()) {
        prompt.errorBox(m_engine.texts().text(slot::ErrorPasswordsDiffer));
        return;
    }
    // The mask starts from zero, so a protection bit that no box carries is dropped on OK, and
    // checking Power Manager sets both of its bits.
    quint32 protection = 0;
    for (const auto &[box, mask] : std::as_const(m_guards))
        if (box->isChecked())
            protection |= mask;
    QString error;
    if (!m_engine.passwordLock().setPassword(m_efPassword->text(), protection,
                                             PasswordLock::Strength::Interactive, &error)) {
        // What was stored stays in force; the person may try again or cancel.
        prompt.errorBox(QStringLiteral("The password could not be stored (") + error
                        + QStringLiteral("). The password and the protected operations stay as they were."));
        return;
    }
    // The dialog closes with accept only after the lock has stored the new password.
    accept();
}

bool TfrmChangePassword::changePassword(Engine &engine, QWidget *parent)
{
    PasswordLock &lock = engine.passwordLock();
    QString current;
    // With a password set, the current one must be given first; without one, the dialog opens with
    // an empty password field.
    if (lock.passwordSet()) {
        const std::optional<QString> accepted = lock.askPassword(*engine.services().prompt, engine.texts());
        // When no password comes back, the dialog is not shown and the lock's current state is
        // returned.
        if (!accepted)
            return lock.passwordSet();
        current = *accepted;
    }
    TfrmChangePassword dialog(engine, current, parent);
    // The exec result is ignored. The return value comes from the lock, so OK, Cancel or a failed
    // store all report what is in force afterwards.
    dialog.exec();
    return lock.passwordSet();
}

} // namespace nct
