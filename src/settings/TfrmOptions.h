#pragma once
// The General Settings dialog: a thin window over GeneralOptions, which fills it, greys
// what this system cannot change and applies the choice. The "Password" and "Windows
// Autologon" boxes act at once when pressed and are not applied by OK or Apply.

#include "settings/GeneralOptions.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace nct {

namespace gui { class CheckedDropDown; }

class TfrmOptions final : public QDialog {
    Q_OBJECT
public:
    // Switches automatic logon from `nowOn`; gives the box's new state.
    using AutoLogonSwitch = std::function<bool(QWidget *parent, bool nowOn)>;

    TfrmOptions(Engine &engine, GeneralOptions &options, AutoLogonSwitch switchAutoLogon, QWidget *parent = nullptr);

    // The form as the controls show it now.
    GeneralOptionsForm form() const;
    void btnApplyClick();

Q_SIGNALS:
    // The choice was applied (Apply or OK).
    void applied();

private:
    void setTexts();
    void showForm(const GeneralOptionsForm &form);
    void selectColor(quint32 value);
    void colorChosen(int index);
    void btnBrowseClick();
    void btnBrowseSongClick();
    void cbPasswordClick();
    void cbAutologonClick();
    QCheckBox *box(const char *name) const { return m_boxes.value(QLatin1String(name)); }

    Engine &m_engine;
    GeneralOptions &m_options;
    AutoLogonSwitch m_switchAutoLogon;
    QHash<QString, QCheckBox *> m_boxes;   // by object name
    QGroupBox *m_gbOptions = nullptr;
    QGroupBox *m_gbDownload = nullptr;
    QGroupBox *m_gbWuSong = nullptr;
    QGroupBox *m_gbLang = nullptr;
    QGroupBox *m_gbColor = nullptr;
    QGroupBox *m_gbWeekend = nullptr;
    QLineEdit *m_efDownload = nullptr;
    QLineEdit *m_efSong = nullptr;
    QPushButton *m_btnBrowse = nullptr;
    QPushButton *m_btnBrowseSong = nullptr;
    QComboBox *m_cbLang = nullptr;
    QComboBox *m_colorBox = nullptr;
    gui::CheckedDropDown *m_ccbWeekendDays = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnApply = nullptr;
    QPushButton *m_btnCancel = nullptr;
    int m_lastColorIndex = 0;
};

} // namespace nct
