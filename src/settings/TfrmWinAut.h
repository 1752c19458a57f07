#pragma once
// "Windows Authentication": the user's login password checked before automatic logon is
// switched on. The password goes to the platform's check only (PAM, on a worker thread):
// it is never stored or logged, and the field is emptied when the dialog closes.

#include <QColor>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace nct {

class Engine;
class LanguageTexts;
class Log;
namespace platform { class Platform; }

class TfrmWinAut final : public QDialog {
    Q_OBJECT
public:
    TfrmWinAut(platform::Platform &platform, const LanguageTexts &texts, QColor color, QWidget *parent = nullptr);
    ~TfrmWinAut() override;

    // The whole "Windows Autologon" check box: a press while `nowOn` switches automatic
    // logon off; otherwise this dialog asks for the password and, after OK, switches it
    // on. Returns the box's new state (any failure leaves it unchecked; a failure of the
    // switch is logged when `log` is given). `engine` gives F1 its help topic.
    static bool switchAutoLogon(QWidget *parent, platform::Platform &platform, const LanguageTexts &texts,
                                QColor color, bool nowOn, const Log *log = nullptr, Engine *engine = nullptr);
    // Whether the check box can be used here; else `why` is the text for its hint.
    static bool autoLogonAvailable(platform::Platform &platform, QString *why);
    // Whether automatic logon is on now (the box's state when the options open).
    static bool autoLogonOn(platform::Platform &platform);

    QString domain() const;

private:
    void btnOKClick();

    platform::Platform &m_platform;
    const LanguageTexts &m_texts;
    QLineEdit *m_efUser = nullptr;
    QLineEdit *m_efDomain = nullptr;
    QLineEdit *m_efPassword = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
};

} // namespace nct
