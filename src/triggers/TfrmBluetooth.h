#pragma once
// The Bluetooth Settings dialog: the port of the serial link and "Allow Bluetooth Tasks".
// A thin window over SerialLink, which applies the choice.

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace nct {

class Engine;
class SerialLink;

class TfrmBluetooth final : public QDialog {
    Q_OBJECT
public:
    TfrmBluetooth(Engine &engine, SerialLink &link, QWidget *parent = nullptr);

    void ApplySettings();

private:
    SerialLink &m_link;
    QComboBox *m_cmbPorts = nullptr;
    QCheckBox *m_cbBluetooth = nullptr;
};

} // namespace nct
