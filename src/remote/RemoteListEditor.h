#pragma once
// The rules of the servers and clients dialogs over the lists of RemoteControl: adding
// an address (or a range of them) typed by a person, changing and removing entries, the
// active flag, the group member lists, and the clients' pop-up commands. The dialogs show
// the lists and hand the person's input here; refused input is answered through the
// person port (beep and error box), removals ask there first.

#include "remote/ClientServerList.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace nct {

class RemoteControl;

class RemoteListEditor {
public:
    enum class Which { Servers, Clients };
    RemoteListEditor(RemoteControl &remote, Which which);

    TClientServerList &list();
    // The entries sorted by address, as the dialogs open with.
    QList<TClientServerItem> sortedEntries() const;

    // Add: the from-address must be an address that is not this computer's, else beep and
    // error box. For clients, a to-address with the same first three numbers makes a
    // range (none when it ends below the start). Listed addresses and this computer's are
    // skipped. The clients added get "sdnpwr". Returns the entries added.
    QList<TClientServerItem> add(const QString &from, const QString &to, const QString &name,
                                 const QString &mac = QString());

    // Modify: the entry `oldIp` becomes the typed one (active; servers with no MAC). Nothing
    // when another entry has the typed address; beep and error box when it is no address
    // or this computer's. True when the entry changed.
    bool modify(const QString &oldIp, const QString &ip, const QString &name, const QString &mac = QString());

    // Remove and Remove All: asks first; true when the entries were removed.
    bool remove(const QStringList &ips);
    void setActive(const QString &ip, bool active);

    // The member lists of a group: its members that are active clients, and the active
    // clients that are not members (by address).
    struct Membership {
        QStringList members;
        QStringList nonMembers;
    };
    Membership membership(const QString &group) const;
    // Remove of a group: asks first; true when it was removed.
    bool removeGroup(const QString &group);

    // The clients' pop-up commands for the chosen addresses.
    bool checkPowerState(const QStringList &ips);
    // A wake-on-LAN packet to each client at the "WakeOnLanPort", then "Wake Up" now.
    int wakeOnLan(const QStringList &ips);
    bool turnOff(const QStringList &ips);
    bool restart(const QStringList &ips);

private:
    // The typed address in normal form, or "" after the beep and error box.
    QString acceptedAddress(const QString &text) const;
    void refuse() const;
    TClientServerItem entry(const QString &ip, const QString &name, const QString &mac) const;

    RemoteControl &m_remote;
    Which m_which;
};

} // namespace nct
