/*
 * Asks for the current user's login password and checks it through the platform's system settings
 * before automatic logon is switched on. The constructor lays out a read-only user name, a
 * disabled domain field and a masked password field. OK or Return runs btnOKClick, which checks
 * the password on a worker thread and accepts the dialog only on success. The static
 * switchAutoLogon drives the whole check box: switching off needs no dialog, while switching on
 * needs this dialog accepted and then setAutoLogon to succeed.
 */
#include "settings/TfrmWinAut.h"

#include "main/DialogButton.h"
#include "main/DialogColor.h"
#include "main/HelpTopic.h"
#include "platform/Platform.h"
#include "settings/Language.h"
#include "util/Log.h"

#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace nct {

namespace {
constexpr int kHelpTopic = 1011;
constexpr int kCaption = 154;        // "Windows Authentication"
constexpr int kUserName = 122;       // "User Name"
constexpr int kDomain = 192;         // "Domain"
constexpr int kPassword = 91;        // "Password"
constexpr int kOk = 99;
constexpr int kCancel = 100;
constexpr int kWrongPassword = 126;

// Puts a single line edit into a group through a new vertical layout that the group owns. It is
// called once per group, because a widget takes only one layout.
QLineEdit *edit(const QString &name, QGroupBox *group)
{
    auto *field = new QLineEdit(group);
    field->setObjectName(name);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(field);
    return field;
}

QGroupBox *group(const QString &name, const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setToolTip(title);
    return box;
}
} // namespace

TfrmWinAut::TfrmWinAut(platform::Platform &platform, const LanguageTexts &texts, QColor color, QWidget *parent)
    : QDialog(parent), m_platform(platform), m_texts(texts)
{
    setObjectName(QStringLiteral("TfrmWinAut"));
    setWindowTitle(texts.text(kCaption));
    gui::setWindowColor(this, color);
    QGroupBox *gbUser = group(QStringLiteral("gbUser"), texts.text(kUserName), this);
    m_efUser = edit(QStringLiteral("efUser"), gbUser);
    // Filled from the system's user name rather than typed, so the password is checked against the
    // account that is logged on.
    m_efUser->setText(platform.system().userName());
    m_efUser->setReadOnly(true);
    m_efUser->setFocusPolicy(Qt::ClickFocus);   // skipped by the Tab key
    QGroupBox *gbDomain = group(QStringLiteral("gbDomain"), texts.text(kDomain), this);
    m_efDomain = edit(QStringLiteral("efDomain"), gbDomain);
    m_efDomain->setEnabled(false);               // no domain logon here
    QGroupBox *gbPassword = group(QStringLiteral("gbPassword"), texts.text(kPassword), this);
    m_efPassword = edit(QStringLiteral("efPassword"), gbPassword);
    m_efPassword->setEchoMode(QLineEdit::Password);

    m_btnOK = gui::button(QStringLiteral("btnOK"), texts.text(kOk), this);
    m_btnCancel = gui::button(QStringLiteral("btnCancel"), texts.text(kCancel), this);
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmWinAut::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_efPassword, &QLineEdit::returnPressed, this, &TfrmWinAut::btnOKClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbUser);
    layout->addWidget(gbDomain);
    layout->addWidget(gbPassword);
    layout->addLayout(buttons);
    m_efPassword->setFocus();
    resize(300, 230);
}

TfrmWinAut::~TfrmWinAut()
{
    m_efPassword->clear();
}

QString TfrmWinAut::domain() const
{
    return m_efDomain->text().trimmed();
}

void TfrmWinAut::btnOKClick()
{
    // Return in the password field also reaches this slot. While a check runs the button is
    // disabled, and this early return keeps a second check from starting.
    if (!m_btnOK->isEnabled())
        return;   // a check is running
    const QString user = m_efUser->text().trimmed();
    const QString password = m_efPassword->text();
    // PAM may wait seconds after a wrong password: the window stays responsive meanwhile.
    bool accepted = false;
    platform::SystemSettings &settings = m_platform.settings();
    // The lambda copies the user and password and refers to settings and accepted. Those
    // references stay valid because the thread is joined below before this frame returns.
    QThread *check = QThread::create([&settings, &accepted, user, password] {
        accepted = settings.checkPassword(user, password);
    });
    QEventLoop wait;
    connect(check, &QThread::finished, &wait, &QEventLoop::quit);
    m_btnOK->setEnabled(false);
    m_btnCancel->setEnabled(false);
    check->start();
    // Runs a local loop until the thread ends, so painting and other events go on while keyboard
    // and mouse input is held back.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted from the thread just before it ends; wait() makes sure it has stopped
    // before it is deleted.
    check->wait();
    delete check;
    m_btnOK->setEnabled(true);
    m_btnCancel->setEnabled(true);
    if (accepted) {
        accept();
        return;
    }
    QApplication::beep();
    QMessageBox::critical(this, windowTitle(), m_texts.text(kWrongPassword));
    // After a wrong password the text is selected, so the next try replaces it.
    m_efPassword->selectAll();
    m_efPassword->setFocus();
}

bool TfrmWinAut::switchAutoLogon(QWidget *parent, platform::Platform &platform, const LanguageTexts &texts,
                                 QColor color, bool nowOn, const Log *log, Engine *engine)
{
    platform::SystemSettings &settings = platform.settings();
    const auto failed = [&] {
        if (log)
            log->handled(QStringLiteral("Autologon"), platform.lastError());
        return false;
    };
    // Switching off shows no dialog. The result is false whether or not setAutoLogon succeeds, and
    // a failure is logged through failed().
    if (nowOn)
        return settings.setAutoLogon(false, QString(), QString()) ? false : failed();
    TfrmWinAut dialog(platform, texts, color, parent);
    if (engine)
        gui::addHelpKey(&dialog, *engine, kHelpTopic);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The user name is again taken from the system, and the domain is the domain field's trimmed
    // text, which stays empty because that field is disabled and never filled.
    if (!settings.setAutoLogon(true, platform.system().userName(), dialog.domain()))
        return failed();
    return true;
}

bool TfrmWinAut::autoLogonAvailable(platform::Platform &platform, QString *why)
{
    return platform.settings().autoLogonAvailable(why);
}

bool TfrmWinAut::autoLogonOn(platform::Platform &platform)
{
    // Availability is asked first, so autoLogonOn is only queried where the platform supports
    // automatic logon.
    return platform.settings().autoLogonAvailable(nullptr) && platform.settings().autoLogonOn();
}

} // namespace nct
