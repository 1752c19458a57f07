#pragma once
// The password dialog: one masked entry, OK and Cancel. It only gathers the text; the
// check and what follows it are PasswordLock's (the dialog sits behind the person port's
// askPassword).

#include <QDialog>

class QLineEdit;

namespace nct {

class Engine;

class TfrmPassword final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassword(Engine &engine, QWidget *parent = nullptr);

    QString password() const;

private:
    QLineEdit *m_efPassword = nullptr;
};

} // namespace nct
