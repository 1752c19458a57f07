#pragma once
// The serial or Bluetooth link: a device on a serial port sets tasks ("sdncmd") and asks
// for the names of the keyboard and custom tasks ("sdnrev"). The port stays open while
// "Bluetooth" is on and "ComPort" names it; the Bluetooth Settings dialog applies here.
//
// Each message passes the trigger gate. An "sdncmd" is parsed before anything happens:
// an interval that is no number of 1 … 4 294 967 294 ms sets nothing. Only a task that
// was set is reported and answered with "sdninf"; a refusal is logged and not answered.

#include "components/VornSerialPort.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace nct {

class Engine;

// "sdncmd" + name %%% parameter %%% interval [%%% language %%%], without the tag.
struct SerialCommand {
    QString name;
    QString parameter;
    quint32 intervalMs = 0;
    std::optional<QString> language;   // present only when followed by "%%%"

    // Nothing when the interval is no decimal number of 1 … 4 294 967 294.
    static std::optional<SerialCommand> parse(QStringView text);
};

class SerialLink final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;        // a pause this long ends an unended message
    static constexpr int kNamesPauseMs = 200;   // between "sdnkev" and "sdncev"

    explicit SerialLink(Engine &engine, QObject *parent = nullptr);

    TVornSerialPort &port() { return m_port; }

    // Start: opens the port when "Bluetooth" is on and "ComPort" is set. A port that is
    // not there leaves the link closed silently; one that is there and cannot be opened
    // is logged and reported in red.
    void openAtStart();

    // VornSerialPortReceive: one message, through the trigger gate. False when dropped.
    bool VornSerialPortReceive(const QString &buffer);

    // The port box of the dialog: an empty entry, the present ports by device path, and
    // the stored port when it is a path that is not among them.
    QStringList portEntries() const;
    // The entry the stored "ComPort" stands for ("COMn": the n-th present port); -1: none.
    int storedEntry(const QStringList &entries) const;
    // ApplySettings: `entry` is the chosen entry of the port box (none: nothing chosen).
    // Returns whether the link stays allowed: a port that cannot be opened is shown in an
    // error box and the link is not allowed. "Bluetooth" and "ComPort" are stored.
    bool ApplySettings(const std::optional<QString> &entry, bool allow);

private:
    void handle(const QString &buffer);
    void setTask(const SerialCommand &command);
    void sendNames();
    void send(const QString &text);
    QString text(int slot) const;

    Engine &m_engine;
    TVornSerialPort m_port;
};

} // namespace nct
