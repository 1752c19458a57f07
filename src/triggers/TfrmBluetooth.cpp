/*
 * Builds the Bluetooth Settings dialog: a port box filled from SerialLink::portEntries with the
 * stored port preselected, and a check box that starts from the engine's "bluetooth" setting. OK
 * and Apply both hand the chosen entry and the box state to SerialLink::ApplySettings and write
 * its answer back into the check box. Cancel only rejects, so anything already stored by an
 * earlier Apply stays stored.
 */
#include "triggers/TfrmBluetooth.h"

#include "core/Engine.h"
#include "main/DialogButton.h"
#include "main/DialogColor.h"
#include "main/HelpTopic.h"
#include "settings/LanguageSlots.h"
#include "triggers/SerialLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nct {

namespace {
constexpr int kHelpTopic = 1011;
constexpr int kOk = 99;
constexpr int kApply = 160;
constexpr int kPort = 207;
constexpr int kAllowBluetoothTasks = 208;
} // namespace

TfrmBluetooth::TfrmBluetooth(Engine &engine, SerialLink &link, QWidget *parent) : QDialog(parent), m_link(link)
{
    setObjectName(QStringLiteral("TfrmBluetooth"));
    const LanguageTexts &t = engine.texts();
    setWindowTitle(t.text(slot::BluetoothSettings));
    gui::takeWindowColor(this, parent);   // the main window's colour

    m_cmbPorts = new QComboBox(this);
    m_cmbPorts->setObjectName(QStringLiteral("cmbPorts"));
    m_cmbPorts->setToolTip(t.text(kPort));
    const QStringList entries = link.portEntries();
    m_cmbPorts->addItems(entries);
    // storedEntry gives -1 when the stored "ComPort" matches no entry; setCurrentIndex(-1) then
    // leaves the box with nothing chosen, which ApplySettings passes on as no entry.
    m_cmbPorts->setCurrentIndex(link.storedEntry(entries));
    m_cbBluetooth = new QCheckBox(t.text(kAllowBluetoothTasks), this);
    m_cbBluetooth->setObjectName(QStringLiteral("cbBluetooth"));
    m_cbBluetooth->setToolTip(t.text(kAllowBluetoothTasks));
    m_cbBluetooth->setChecked(engine.settings().bluetooth);

    QPushButton *ok = gui::button(QStringLiteral("btnOK"), t.text(kOk), this);
    QPushButton *cancel = gui::button(QStringLiteral("btnCancel"), t.text(slot::Cancel), this);
    QPushButton *apply = gui::button(QStringLiteral("btnApply"), t.text(kApply), this);
    // OK applies before accept(), so the choice is stored even though the dialog closes; Apply
    // stores it and keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, [this] {
        ApplySettings();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &TfrmBluetooth::ApplySettings);

    auto *port = new QHBoxLayout;
    port->addWidget(new QLabel(t.text(kPort), this));
    port->addWidget(m_cmbPorts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(port);
    layout->addWidget(m_cbBluetooth);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(360, 140);
    gui::addHelpKey(this, engine, kHelpTopic);
}

void TfrmBluetooth::ApplySettings()
{
    const int index = m_cmbPorts->currentIndex();
    // An index of -1 (nothing chosen) becomes an empty optional rather than an empty string, so
    // SerialLink can tell "no choice" from the empty first entry.
    const std::optional<QString> entry = index >= 0 ? std::optional<QString>(m_cmbPorts->itemText(index)) : std::nullopt;
    // The box takes the returned value, not the user's click: allowing the link with a port that
    // cannot be opened leaves it unchecked after the error box.
    m_cbBluetooth->setChecked(m_link.ApplySettings(entry, m_cbBluetooth->isChecked()));
}

} // namespace nct
