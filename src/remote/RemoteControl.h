#pragma once
// Remote control between instances: the Servers and Clients lists and the groups, the
// sending of every message this computer sends, the listener for the other computers'
// messages, and the seam through which setting a task, the actions and the power events
// reach other computers. Created by the application before the start, which loads the
// lists (step 11) and starts listening (step 28).

#include "core/EntryFormRules.h"
#include "core/RemoteForwarder.h"
#include "platform/Platform.h"
#include "remote/ClientGroups.h"
#include "remote/ClientServerList.h"
#include "remote/RemoteMessage.h"
#include "remote/RemoteSender.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace nct {

class RemoteServer;
struct Services;

// A "sdnpwa" or "sdnpwd" that arrived: what the open clients and servers dialogs show.
struct PowerStateNotice {
    QString address;      // the sender, in normal form
    bool awake = true;    // "sdnpwa"; false for "sdnpwd"
    QString name;         // the computer name of an answer; empty in a notice
    QString mac;          // as sent ("aa-bb-…"); empty unless we are its authorized server
    bool authorized = false;   // the flag: this computer is an authorized server there
};

// What a power answer or notice changes in a list shown by a dialog.
struct PowerStateUpdate {
    bool known = false;        // the sender has (now) an entry in the list
    bool added = false;        // the entry was made for it
    TClientServerItem item;    // the entry as it now stands
    int image = 2;             // 2 off or unknown, 26 on and we are its server, 43 on otherwise
};

class RemoteControl final : public QObject, public RemoteForwarder {
    Q_OBJECT
public:
    // `ownAddressOverride`: the one address that counts as this computer's (--own-address);
    // empty: the first IPv4 address of a non-loopback interface, and every address of
    // our interfaces counts as ours.
    RemoteControl(Services &services, QString ownAddressOverride, QObject *parent = nullptr);
    ~RemoteControl() override;

    // Reads "Servers.ini", "Clients.ini" and "Groups.xml" of the configuration folder.
    void loadLists();
    // Starts or stops the listener as "Remote" and "RemotePort" say (also rebinds).
    void syncListener();
    RemoteServer &server() { return *m_server; }

    TClientServerList &servers() { return m_servers; }
    TClientServerList &clients() { return m_clients; }
    ClientGroups &groups() { return m_groups; }
    bool saveServers();
    bool saveClients();
    QString serversPath() const;
    QString clientsPath() const;

    // This computer's address in normal form, and whether an address is one of ours.
    QString ownAddress() const;
    bool isOwnAddress(const QString &address) const;
    // The MAC address of the interface holding the own address ("aa-bb-…"), or empty.
    QString ownMac() const;

    // The entries of the main window's target box: this computer, the groups that have
    // members (by name), the active clients (by address).
    QList<TargetEntry> targetEntries() const;
    // The addresses a target stands for; none for this computer.
    QStringList ResolveTarget(const TargetEntry &target) const;

    // A record-format message to the addresses (joined with ";") for `rounds` rounds.
    // Only while "Remote" is on (`always`: whatever the format).
    bool sendRecord(const TRemoteMessage &message, const QString &addresses, int rounds,
                    RemoteSender::Kind kind = RemoteSender::Kind::Request);
    // "sdnpwr" to the addresses, while "Remote" is on and "REProtocol" is 1.
    bool sendPowerQuery(const QString &addresses);
    // "Find": "sdnpwr" to 255.255.255.255 and the broadcast address of every running
    // interface but loopback.
    bool findClients();
    // "sdncmd" with a kind's name in the current language and time setting 3 (now).
    bool sendCommandNow(const QString &taskName, const QString &addresses);

    // The open clients dialog's rule for a power answer or notice: an unknown sender
    // becomes a new client (name, cleaned MAC, active = the flag); a known one gets its
    // name and MAC when they are sent and differ.
    PowerStateUpdate applyPowerStateToClients(const PowerStateNotice &notice);
    // The open servers dialog's: only a listed server changes (its name), image 2 or 26.
    PowerStateUpdate applyPowerStateToServers(const PowerStateNotice &notice);
    // A MAC address as the lists keep it: "-", " " and ":" removed, trimmed, 12 characters.
    static QString cleanMac(const QString &mac);

    // The toolbar's "Test Connection" and "Send Private Message" for the chosen target;
    // errors are shown through the person port and the message pane.
    void testConnection(const TargetEntry &target);
    void sendPrivateMessageTo(const TargetEntry &target, const QString &text);

    // RemoteForwarder
    void sendTaskRequest(const TTaskRequest &request, const QString &addresses) override;
    bool sendOldTaskRequest(const QString &name, const QString &parameter, quint32 intervalMs,
                            const QString &address) override;
    QStringList groupMembers(const QString &group) const override;
    QString clientMac(const QString &target) const override;
    bool sendPrivateMessage(const QString &address, const QString &text) override;
    void sendPowerNotice(bool awake) override;

    RemoteSender &sender() { return *m_sender; }
    Services &services() { return m_s; }

Q_SIGNALS:
    // A sender was authorized by the person's consent: an open servers dialog reloads.
    void serversChanged();
    // A power answer or notice arrived (for the open clients and servers dialogs).
    void powerStateReceived(const nct::PowerStateNotice &notice);

private:
    QString configPath(const QString &name) const;
    quint16 port() const;
    bool recordFormat() const;
    QString textSendFailure(const QString &caption, const QString &error);
    // This computer's addresses, asked of the system at most every kAddressesMs: every
    // datagram is checked against them, and the system's answer costs a netlink query.
    struct OwnAddresses {
        QString own;                                  // normal form
        QList<platform::InterfaceAddress> interfaces;
    };
    const OwnAddresses &ownAddresses() const;
    static constexpr qint64 kAddressesMs = 10'000;

    Services &m_s;
    QString m_ownOverride;
    TClientServerList m_servers;
    TClientServerList m_clients;
    ClientGroups m_groups;
    std::unique_ptr<RemoteSender> m_sender;
    std::unique_ptr<RemoteServer> m_server;
    mutable OwnAddresses m_addresses;
    mutable QElapsedTimer m_addressesAge;
};

} // namespace nct
