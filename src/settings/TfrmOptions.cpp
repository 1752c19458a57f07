/*
 * Builds the general options dialog from tables of check boxes and named colours, loads it from
 * the GeneralOptions object's fill() and look(), and writes it back through apply(). Values move
 * between the widgets and a GeneralOptionsForm in showForm and form(), which walk the same box
 * table through member pointers. The password and autologon boxes have no field and act at once
 * through their own handlers. Apply, and OK, which applies and then accepts, pass the form to
 * apply(), then refresh the window colour, the texts after a language change, and the widgets from
 * fill().
 */
#include "settings/TfrmOptions.h"

#include "components/ColorValue.h"
#include "core/Engine.h"
#include "main/CheckedDropDown.h"
#include "main/DialogButton.h"
#include "main/DialogColor.h"
#include "main/HelpTopic.h"
#include "settings/LanguageSlots.h"
#include "settings/PasswordLock.h"
#include "settings/TfrmChangePassword.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace nct {

namespace {
constexpr int kHelpTopic = 1011;
// Both path edits refuse text beyond 100 characters.
constexpr int kMaxPathLength = 100;

// The setting check boxes in the order the dialog shows them; `field` is the form's
// field, none for the two boxes that act at once.
struct OptionBox {
    const char *name;
    int text;
    // Null for cbPassword and cbAutologon, which showForm and form() skip.
    bool GeneralOptionsForm::*field;
};
// The order is the on-screen order, filled into columns of nine, and the order in which setTexts,
// showForm and form() visit the boxes.
constexpr OptionBox kOptionBoxes[] = {
    {"cbAlwaysM", slot::AlwaysInMemory, &GeneralOptionsForm::always},
    {"cbWarn", slot::WarnBeforeTasks, &GeneralOptionsForm::warn},
    {"cbBeepBefore", slot::BeepBeforeTasks, &GeneralOptionsForm::beepBefore},
    {"cbBeep", slot::BeepWhenExecuting, &GeneralOptionsForm::beep},
    {"cbHidden", slot::HiddenMode, &GeneralOptionsForm::hidden},
    {"cbWinLirc", slot::UseWinLirc, &GeneralOptionsForm::winLirc},
    {"cbPassword", slot::Password, nullptr},
    {"cbLowBat", slot::LowBattery, &GeneralOptionsForm::lowBattery},
    {"cbDisableCtrl", slot::DisableTaskManager, &GeneralOptionsForm::disCtrlAltDel},
    {"cbWuSong", slot::WakeUpSong, &GeneralOptionsForm::playWuSong},
    {"cbShowCPU", slot::ShowCpuUsage, &GeneralOptionsForm::showCpu},
    {"cbShowBattery", slot::ShowBatteryLifetime, &GeneralOptionsForm::showBattery},
    {"cbShowRemainingTime", slot::ShowRemainingTime, &GeneralOptionsForm::showRemainingTime},
    {"cbAutologon", slot::WindowsAutologon, nullptr},
    {"cbService", slot::NtService, &GeneralOptionsForm::ntService},
    {"cbAutorun4Current", slot::AutorunCurrentUser, &GeneralOptionsForm::autorunForCurrentUser},
    {"cbCheckUpdate", slot::CheckUpdate, &GeneralOptionsForm::checkUpdate},
    {"cbBalloon", slot::BalloonHints, &GeneralOptionsForm::balloonHints},
};

// The colour list: the standard colours, then the extended ones, each with its name.
struct NamedColor {
    const char *name;
    quint32 value;   // 0x00BBGGRR
};
constexpr NamedColor kColors[] = {
    {"Black", 0x000000},     {"Maroon", 0x000080},  {"Green", 0x008000},    {"Olive", 0x008080},
    {"Navy", 0x800000},      {"Purple", 0x800080},  {"Teal", 0x808000},     {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},    {"Red", 0x0000FF},     {"Lime", 0x00FF00},     {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},      {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},     {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
};
// The label of entry 0 of the colour box, which holds any value not found in kColors.
const QString kCustomColor = QStringLiteral("Custom...");

QIcon swatch(quint32 value)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(gui::colorOfValue(value));
    // The frame is drawn with the painter's default pen; drawing to 15 keeps it inside the 16 by
    // 16 pixmap.
    QPainter(&pixmap).drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

QGroupBox *group(const char *name, QWidget *parent)
{
    auto *g = new QGroupBox(parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

QLineEdit *pathEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(kMaxPathLength);
    return e;
}
} // namespace

TfrmOptions::TfrmOptions(Engine &engine, GeneralOptions &options, AutoLogonSwitch switchAutoLogon, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_options(options), m_switchAutoLogon(std::move(switchAutoLogon))
{
    setObjectName(QStringLiteral("TfrmOptions"));
    gui::setWindowColor(this, gui::colorOfValue(engine.settings().color));   // the main window's colour

    m_gbOptions = group("gbOptions", this);
    auto *grid = new QGridLayout(m_gbOptions);
    int row = 0;
    for (const OptionBox &b : kOptionBoxes) {
        auto *check = new QCheckBox(m_gbOptions);
        check->setObjectName(QLatin1String(b.name));
        // Columns of nine: the eighteen boxes make two full columns, and index 9, cbWuSong, starts
        // column 1 at row 0.
        grid->addWidget(check, row % 9, row / 9);
        ++row;
        // Boxes are found later by object name through box(), so each name in the table must be
        // unique.
        m_boxes.insert(check->objectName(), check);
    }
    // Only these two boxes react to clicks; the others are read when applying.
    connect(box("cbPassword"), &QCheckBox::clicked, this, &TfrmOptions::cbPasswordClick);
    connect(box("cbAutologon"), &QCheckBox::clicked, this, &TfrmOptions::cbAutologonClick);

    m_gbDownload = group("gbDownload", this);
    m_efDownload = pathEdit("efDownload", m_gbDownload);
    m_btnBrowse = gui::button(QStringLiteral("btnBrowse"), QString(), m_gbDownload);
    auto *download = new QHBoxLayout(m_gbDownload);
    download->addWidget(m_efDownload, 1);
    download->addWidget(m_btnBrowse);
    connect(m_btnBrowse, &QPushButton::clicked, this, &TfrmOptions::btnBrowseClick);

    m_gbWuSong = group("gbWuSong", this);
    m_efSong = pathEdit("efSong", m_gbWuSong);
    m_btnBrowseSong = gui::button(QStringLiteral("btnBrowseSong"), QString(), m_gbWuSong);
    auto *song = new QHBoxLayout(m_gbWuSong);
    song->addWidget(m_efSong, 1);
    song->addWidget(m_btnBrowseSong);
    connect(m_btnBrowseSong, &QPushButton::clicked, this, &TfrmOptions::btnBrowseSongClick);

    m_gbLang = group("gbLang", this);
    m_cbLang = new QComboBox(m_gbLang);
    m_cbLang->setObjectName(QStringLiteral("cbLang"));
    QStringList languages = options.languages();
    // Sorted without regard to case, so the list order does not depend on the order languages()
    // returns.
    languages.sort(Qt::CaseInsensitive);
    m_cbLang->addItems(languages);
    (new QVBoxLayout(m_gbLang))->addWidget(m_cbLang);

    m_gbColor = group("gbColor", this);
    m_colorBox = new QComboBox(m_gbColor);
    m_colorBox->setObjectName(QStringLiteral("ColorBox"));
    // The custom entry comes first and carries no colour until selectColor gives it one; entries 1
    // to 20 carry their value as item data.
    m_colorBox->addItem(kCustomColor);
    for (const NamedColor &c : kColors)
        m_colorBox->addItem(swatch(c.value), QLatin1String(c.name), c.value);
    (new QVBoxLayout(m_gbColor))->addWidget(m_colorBox);
    // activated fires only on a user choice, not on setCurrentIndex, so selectColor and the revert
    // in colorChosen do not re-enter this slot.
    connect(m_colorBox, &QComboBox::activated, this, &TfrmOptions::colorChosen);

    m_gbWeekend = group("gbWeekend", this);
    m_ccbWeekendDays = new gui::CheckedDropDown(m_gbWeekend);
    m_ccbWeekendDays->setObjectName(QStringLiteral("ccbWeekendDays"));
    (new QVBoxLayout(m_gbWeekend))->addWidget(m_ccbWeekendDays);
    // After every change of the mask, the tooltip lists the checked days.
    connect(m_ccbWeekendDays, &gui::CheckedDropDown::maskChanged, this,
            [this] { m_ccbWeekendDays->setToolTip(m_ccbWeekendDays->checkedText()); });

    m_btnOK = gui::button(QStringLiteral("btnOK"), QString(), this);
    m_btnApply = gui::button(QStringLiteral("btnApply"), QString(), this);
    m_btnCancel = gui::button(QStringLiteral("btnCancel"), QString(), this);
    // OK runs the same apply step as Apply and then closes the dialog with accept.
    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        btnApplyClick();
        accept();
    });
    connect(m_btnApply, &QPushButton::clicked, this, &TfrmOptions::btnApplyClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *right = new QVBoxLayout;
    right->addWidget(m_gbLang);
    right->addWidget(m_gbColor);
    right->addWidget(m_gbWeekend);
    right->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_gbOptions, 1);
    top->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnApply);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_gbDownload);
    layout->addWidget(m_gbWuSong);
    layout->addLayout(buttons);

    // setTexts runs before showForm: it loads the day names and the stored weekend mask, which
    // showForm then replaces with the form's mask.
    setTexts();
    showForm(options.fill());
    // The look comes after the form because it sets the two field-less boxes and which boxes are
    // enabled; a disabled autologon box shows the reason as its tooltip.
    const GeneralOptionsLook look = options.look();
    box("cbPassword")->setChecked(look.passwordSet);
    QCheckBox *autologon = box("cbAutologon");
    autologon->setChecked(look.autoLogonOn);
    autologon->setEnabled(look.autoLogonEnabled);
    if (!look.autoLogonEnabled)
        autologon->setToolTip(look.autoLogonWhyNot);
    box("cbService")->setEnabled(look.serviceEnabled);
    box("cbDisableCtrl")->setEnabled(look.disableCtrlEnabled);
    gui::addHelpKey(this, engine, kHelpTopic);
}

void TfrmOptions::setTexts()
{
    const LanguageTexts &t = m_engine.texts();
    setWindowTitle(t.text(slot::GeneralSettings));
    for (const OptionBox &b : kOptionBoxes) {
        QCheckBox *check = box(b.name);
        check->setText(t.text(b.text));
        // Every box gets its text as its tooltip except a disabled autologon box, which keeps its
        // reason. In the constructor the box is still enabled here, and the reason is set
        // afterwards.
        if (check->isEnabled() || qstrcmp(b.name, "cbAutologon") != 0)
            check->setToolTip(t.text(b.text));
    }
    const std::pair<QGroupBox *, int> groups[] = {
        {m_gbOptions, slot::Options},        {m_gbDownload, slot::DownloadDirectory},
        {m_gbWuSong, slot::WakeUpSong},      {m_gbLang, slot::Language},
        {m_gbColor, slot::ColorGroup},       {m_gbWeekend, slot::WeekendDays},
    };
    for (const auto &[g, number] : groups) {
        g->setTitle(t.text(number));
        g->setToolTip(t.text(number));
    }
    m_efDownload->setToolTip(t.text(slot::DownloadDirectory));
    m_efSong->setToolTip(t.text(slot::WakeUpSong));
    m_cbLang->setToolTip(t.text(slot::Language));
    m_colorBox->setToolTip(t.text(slot::ColorGroup));
    const std::pair<QPushButton *, int> buttons[] = {
        {m_btnBrowse, slot::Browse}, {m_btnBrowseSong, slot::Browse}, {m_btnOK, slot::Ok},
        {m_btnApply, slot::Apply},   {m_btnCancel, slot::Cancel},
    };
    for (const auto &[b, number] : buttons) {
        b->setText(t.text(number));
        b->setToolTip(t.text(number));
    }
    // The week-end days in this language, checked from the setting.
    QStringList days;
    // Day names come from seven consecutive text slots starting at Monday, matching the Weekend
    // bit order, in which bit 0 is Monday.
    for (int d = 0; d < 7; ++d)
        days << t.text(slot::Monday + d);
    m_ccbWeekendDays->setEntries(days);
    m_ccbWeekendDays->setMask(m_engine.settings().weekend);
    m_ccbWeekendDays->setToolTip(m_ccbWeekendDays->checkedText());
}

void TfrmOptions::showForm(const GeneralOptionsForm &form)
{
    for (const OptionBox &b : kOptionBoxes)
        if (b.field)
            box(b.name)->setChecked(form.*b.field);
    m_efDownload->setText(form.downloadDir);
    m_efSong->setText(form.wuSong);
    // A language missing from the list leaves the current selection as it is.
    const int language = m_cbLang->findText(form.language);
    if (language >= 0)
        m_cbLang->setCurrentIndex(language);
    selectColor(form.color);
    m_ccbWeekendDays->setMask(form.weekend);
    m_ccbWeekendDays->setToolTip(m_ccbWeekendDays->checkedText());
}

GeneralOptionsForm TfrmOptions::form() const
{
    GeneralOptionsForm f;
    for (const OptionBox &b : kOptionBoxes)
        if (b.field)
            f.*b.field = box(b.name)->isChecked();
    f.downloadDir = m_efDownload->text();
    f.wuSong = m_efSong->text();
    f.language = m_cbLang->currentText();
    // For the custom entry this is the value selectColor last stored there.
    f.color = m_colorBox->currentData().toUInt();
    f.weekend = m_ccbWeekendDays->mask();
    return f;
}

// A colour of the list is chosen by its entry; any other becomes the custom entry.
void TfrmOptions::selectColor(quint32 value)
{
    int index = m_colorBox->findData(value);
    // index <= 0 covers both a value not in the list (-1) and a value already held by the custom
    // entry (0); in either case entry 0 takes the value and its swatch, while a listed value
    // selects its own entry.
    if (index <= 0) {
        m_colorBox->setItemData(0, value);
        m_colorBox->setItemIcon(0, swatch(value));
        index = 0;
    }
    m_colorBox->setCurrentIndex(index);
    // Remembered so that colorChosen can start the colour dialog from it and return to it when the
    // dialog is cancelled.
    m_lastColorIndex = index;
}

void TfrmOptions::colorChosen(int index)
{
    // Picking a listed colour only updates the remembered index; picking the custom entry opens
    // the colour dialog every time.
    if (index != 0) {
        m_lastColorIndex = index;
        return;
    }
    // The dialog starts at the colour of the entry chosen before, not at the custom entry's
    // colour.
    const QColor chosen = QColorDialog::getColor(gui::colorOfValue(m_colorBox->itemData(m_lastColorIndex).toUInt()),
                                                 this, m_engine.texts().text(slot::ColorGroup));
    // A cancelled dialog gives an invalid colour, and the box goes back to the previous entry.
    if (chosen.isValid())
        selectColor(gui::valueOfColor(chosen));
    else
        m_colorBox->setCurrentIndex(m_lastColorIndex);
}

void TfrmOptions::btnBrowseClick()
{
    const QString typed = m_efDownload->text().trimmed();
    // The dialog starts at the typed folder when it exists, otherwise at the home folder.
    const QString start = QFileInfo(typed).isDir() ? typed : QDir::homePath();
    const QString chosen = QFileDialog::getExistingDirectory(this, m_engine.texts().text(slot::DownloadDirectory), start);
    // Results of two characters or fewer, including the empty text of Cancel, leave the edit
    // unchanged.
    if (chosen.size() > 2)
        m_efDownload->setText(chosen);
}

void TfrmOptions::btnBrowseSongClick()
{
    // The dialog opens in the folder of the current song path.
    const QString chosen = QFileDialog::getOpenFileName(
        this, m_engine.texts().text(slot::WakeUpSong), QFileInfo(m_efSong->text().trimmed()).path(),
        QStringLiteral("Wave (*.wav);;Mp3 (*.mp3);;All Files (*)"));
    // Cancel returns an empty text and keeps the current path.
    if (!chosen.isEmpty())
        m_efSong->setText(chosen);
}

// The box shows whether a password is set, whatever the dialogs did.
void TfrmOptions::cbPasswordClick()
{
    // changePassword runs its dialogs modally before the box is set, and the toggle made by the
    // click is overwritten.
    box("cbPassword")->setChecked(TfrmChangePassword::changePassword(m_engine, this));
}

// The click has already flipped the box: the state before it is the other one.
void TfrmOptions::cbAutologonClick()
{
    QCheckBox *autologon = box("cbAutologon");
    const bool wasOn = !autologon->isChecked();
    // The switch gets the old state and returns the new one; without a switch, the box is put back
    // to its old state.
    autologon->setChecked(m_switchAutoLogon ? m_switchAutoLogon(this, wasOn) : wasOn);
}

void TfrmOptions::btnApplyClick()
{
    // Captured before apply so that a change of language can be detected afterwards.
    const QString languageBefore = m_engine.currentLanguage();
    m_options.apply(form());
    // The dialog takes the colour and, after a change of language, the texts.
    gui::setWindowColor(this, gui::colorOfValue(m_engine.settings().color));
    if (m_engine.currentLanguage() != languageBefore)
        setTexts();
    // The widgets are refilled from fill(), so they show the state it reports after the apply.
    showForm(m_options.fill());
    // applied is emitted last, once the dialog shows the new state.
    Q_EMIT applied();
}

} // namespace nct
