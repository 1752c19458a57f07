#pragma once
// The dialog that sets the password and chooses the operations it guards. It opens with
// the password the password dialog just accepted (the only plain copy there is), and
// hands the new one to PasswordLock, which stores only its hash.

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;

namespace nct {

class Engine;

class TfrmChangePassword final : public QDialog {
    Q_OBJECT
public:
    TfrmChangePassword(Engine &engine, const QString &currentPassword, QWidget *parent = nullptr);

    // The way in from the options' "Password" box and the menu item: when a password is
    // set, the password dialog first (Cancel ends here); then this dialog. True when a
    // password is set afterwards.
    static bool changePassword(Engine &engine, QWidget *parent);

private:
    void btnOKClick();

    Engine &m_engine;
    QLineEdit *m_efPassword = nullptr;
    QLineEdit *m_efConfirm = nullptr;
    QList<std::pair<QCheckBox *, quint32>> m_guards;
};

} // namespace nct
