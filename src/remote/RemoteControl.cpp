/*
 * Keeps the Servers and Clients lists and the groups, sends every outgoing remote message through
 * the one RemoteSender, and owns the RemoteServer that listens. Record-format sends go through
 * sendRecord, which stops when "Remote" is off or no address is given; text-format sends go
 * straight to sendTextNow and log their own failures. The own addresses are cached for
 * kAddressesMs and serve both the own-address checks and findClients' broadcast targets. The
 * dialogs' power-state handlers change the lists in place and return what a row should show,
 * without saving.
 */
#include "remote/RemoteControl.h"

#include "actions/Pump.h"
#include "core/MessagePane.h"
#include "core/Services.h"
#include "core/TaskKind.h"
#include "core/TaskNames.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "remote/RemoteServer.h"
#include "settings/ConfigFolder.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/IpText.h"
#include "util/Log.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace nct {

// The override is trimmed and normalized once here, so the own-address checks compare it directly
// with normalized text; the server is created after the sender and is handed this object.
RemoteControl::RemoteControl(Services &services, QString ownAddressOverride, QObject *parent)
    : QObject(parent), m_s(services), m_ownOverride(normalIpText(ownAddressOverride.trimmed()))
{
    m_sender = std::make_unique<RemoteSender>(m_s.platform->network(), *m_s.log);
    m_server = std::make_unique<RemoteServer>(*this, m_s);
}

// Defined here rather than in the header because the unique_ptr to RemoteServer, only
// forward-declared there, needs the complete type to delete it.
RemoteControl::~RemoteControl() = default;

QString RemoteControl::configPath(const QString &name) const
{
    return QDir(m_s.folders->config).filePath(name);
}

QString RemoteControl::serversPath() const { return configPath(QStringLiteral("Servers.ini")); }
QString RemoteControl::clientsPath() const { return configPath(QStringLiteral("Clients.ini")); }

void RemoteControl::loadLists()
{
    QString error;
    // A failed load is logged only when it comes with error text; the text is cleared between
    // loads so one list's message is never logged again under the next list's name.
    if (!m_servers.LoadFromFile(serversPath(), &error) && !error.isEmpty())
        m_s.log->handled(QStringLiteral("Servers"), error);
    error.clear();
    if (!m_clients.LoadFromFile(clientsPath(), &error) && !error.isEmpty())
        m_s.log->handled(QStringLiteral("Clients"), error);
    const QString groups = configPath(QStringLiteral("Groups.xml"));
    error.clear();
    // The groups file is loaded with an error pointer only when it exists, so a missing Groups.xml
    // is never logged as an error.
    if (QFileInfo::exists(groups)) {
        if (!m_groups.load(groups, &error))
            m_s.log->handled(QStringLiteral("Groups"), error);
    } else {
        m_groups.load(groups);   // empty; remembers where to save
    }
}

bool RemoteControl::saveServers()
{
    QString error;
    if (m_servers.SaveToFile(serversPath(), &error))
        return true;
    m_s.log->handled(QStringLiteral("Servers"), error);
    return false;
}

bool RemoteControl::saveClients()
{
    QString error;
    if (m_clients.SaveToFile(clientsPath(), &error))
        return true;
    m_s.log->handled(QStringLiteral("Clients"), error);
    return false;
}

void RemoteControl::syncListener()
{
    m_server->sync();
}

// ---- addresses ---------------------------------------------------------------------

const RemoteControl::OwnAddresses &RemoteControl::ownAddresses() const
{
    // Refreshed when never filled or older than kAddressesMs (10 s); between refreshes every
    // caller sees the same snapshot, so an interface that changes shows up here at most 10 s
    // later.
    if (!m_addressesAge.isValid() || m_addressesAge.hasExpired(kAddressesMs)) {
        const platform::SystemInfo &system = m_s.platform->system();
        m_addresses.own = m_ownOverride.isEmpty() ? normalIpText(system.localIpAddress()) : m_ownOverride;
        m_addresses.interfaces = system.interfaceAddresses();
        m_addressesAge.start();
    }
    return m_addresses;
}

QString RemoteControl::ownAddress() const
{
    return ownAddresses().own;
}

bool RemoteControl::isOwnAddress(const QString &address) const
{
    const QString a = normalIpText(address);
    const OwnAddresses &own = ownAddresses();
    if (a.compare(own.own, Qt::CaseInsensitive) == 0)
        return true;
    if (!m_ownOverride.isEmpty())
        return false;
    return std::any_of(own.interfaces.cbegin(), own.interfaces.cend(),
                       [&](const platform::InterfaceAddress &i) { return normalIpText(i.ip) == a; });
}

QString RemoteControl::ownMac() const
{
    const OwnAddresses &own = ownAddresses();
    // Empty when no interface holds the own address, for example when the override names an
    // address of another machine.
    for (const platform::InterfaceAddress &i : own.interfaces)
        if (normalIpText(i.ip) == own.own)
            return i.mac;
    return {};
}

// ---- targets -------------------------------------------------------------------------

QList<TargetEntry> RemoteControl::targetEntries() const
{
    QList<TargetEntry> entries;
    // Order of the box: this computer first, then the groups with members, then the active clients
    // by address.
    entries.append(TargetEntry{m_s.texts->text(slot::ThisComputer), QString(), QString(), false});
    for (const QString &group : m_groups.groupsWithMembers())
        entries.append(TargetEntry{group, QString(), QString(), true});
    // A sorted copy, so the order of m_clients itself is left as it is.
    TClientServerList clients = m_clients;
    clients.SortByIP();
    for (qsizetype i = 0; i < clients.Count(); ++i) {
        const TClientServerItem &c = *clients.Items(i);
        if (!c.Active)
            continue;
        const QString caption = c.Name.trimmed().isEmpty() ? c.IP : c.IP + QStringLiteral(" (") + c.Name + QLatin1Char(')');
        entries.append(TargetEntry{caption, c.IP, c.MAC, false});
    }
    return entries;
}

QStringList RemoteControl::ResolveTarget(const TargetEntry &target) const
{
    // This computer is recognized only by its caption matching the current language's text,
    // trimmed and case-insensitive, and stands for no address.
    if (target.caption.trimmed().compare(m_s.texts->text(slot::ThisComputer), Qt::CaseInsensitive) == 0)
        return {};
    // A single client with an address yields that address alone, or nothing when it is not valid;
    // it never falls through to the group lookup.
    if (!target.isGroup && !target.address.isEmpty())
        return isValidIpText(target.address.trimmed()) ? QStringList{target.address.trimmed()} : QStringList{};
    // Groups, and non-group entries without an address, are resolved as a group name against the
    // clients.
    return m_groups.GroupMembers(target.caption.trimmed(), m_clients);
}

// ---- sending ---------------------------------------------------------------------------

quint16 RemoteControl::port() const
{
    return quint16(m_s.settings->remotePort);
}

bool RemoteControl::recordFormat() const
{
    return m_s.settings->reProtocol == 1;
}

bool RemoteControl::sendRecord(const TRemoteMessage &message, const QString &addresses, int rounds, RemoteSender::Kind kind)
{
    // Both the "Remote" switch and an empty address list stop the send before the message is
    // packed; rounds and kind pass unchanged to the sender.
    if (!m_s.settings->remote || addresses.isEmpty())
        return false;
    return m_sender->send(message.pack(), addresses, port(), rounds, kind);
}

bool RemoteControl::sendPowerQuery(const QString &addresses)
{
    if (!recordFormat())
        return false;
    return sendRecord(MakeRemoteMessage(remote_tag::PowerQuery), addresses, 3);
}

bool RemoteControl::findClients()
{
    QStringList targets{QStringLiteral("255.255.255.255")};
    for (const platform::InterfaceAddress &i : ownAddresses().interfaces)
        if (!i.loopback && i.running && !i.broadcast.isEmpty() && !targets.contains(i.broadcast))
            targets.append(i.broadcast);
    return sendPowerQuery(targets.join(QLatin1Char(';')));
}

bool RemoteControl::sendCommandNow(const QString &taskName, const QString &addresses)
{
    if (!recordFormat())
        return false;
    // A fresh request stamped with the service clock's now, with time setting tsNow so the
    // receiver runs it at once.
    TTaskRequest request = TTaskRequest::fresh(m_s.clock->now());
    request.name = taskName;
    request.kind = static_cast<qint32>(TTimeSetting::tsNow);
    // Without a current language the request carries an empty language.
    const QString language = m_s.currentLanguage ? *m_s.currentLanguage : QString();
    return sendRecord(RequestToMessage(request, language), addresses, 3);
}

void RemoteControl::sendTaskRequest(const TTaskRequest &request, const QString &addresses)
{
    const QString language = m_s.currentLanguage ? *m_s.currentLanguage : QString();
    // Sends in record format whatever "REProtocol" says; only the "Remote" switch and an empty
    // address list stop it.
    sendRecord(RequestToMessage(request, language), addresses, 3);
}

bool RemoteControl::sendOldTaskRequest(const QString &name, const QString &parameter, quint32 intervalMs,
                                       const QString &address)
{
    if (!m_s.settings->remote)
        return false;
    const QString language = m_s.currentLanguage ? *m_s.currentLanguage : QString();
    QString error;
    // The old text format goes to one address at once, and a failure is logged under
    // "ClientSocket".
    if (m_sender->sendTextNow(text_format::command(name, parameter, intervalMs, language), address, port(), &error))
        return true;
    m_s.log->handled(QStringLiteral("ClientSocket"), error);
    return false;
}

QStringList RemoteControl::groupMembers(const QString &group) const
{
    return m_groups.GroupMembers(group, m_clients);
}

QString RemoteControl::clientMac(const QString &target) const
{
    const QString t = target.trimmed();
    // Looked up first by normalized address, then by name case-insensitively; the first name match
    // wins, and no match gives an empty MAC.
    if (const TClientServerItem *c = m_clients.FindByIP(normalIpText(t)))
        return c->MAC;
    for (qsizetype i = 0; i < m_clients.Count(); ++i)
        if (m_clients.Items(i)->Name.compare(t, Qt::CaseInsensitive) == 0)
            return m_clients.Items(i)->MAC;
    return {};
}

bool RemoteControl::sendPrivateMessage(const QString &address, const QString &text)
{
    if (!m_s.settings->remote) {
        m_s.log->write(QStringLiteral("Remote: private message to ") + address
                       + QStringLiteral(" not sent: remote control is switched off"));
        return false;
    }
    if (recordFormat()) {
        TRemoteMessage m = MakeRemoteMessage(remote_tag::Message);
        // Record format cuts the text to kStringCapacity; the text format below sends it whole.
        m.text = text.left(TRemoteMessage::kStringCapacity);
        return sendRecord(m, address, 3);
    }
    QString error;
    if (m_sender->sendTextNow(text_format::tagged(remote_tag::Message, text), address, port(), &error))
        return true;
    m_s.log->handled(QStringLiteral("ClientSocket"), error);
    return false;
}

void RemoteControl::sendPowerNotice(bool awake)
{
    // Only record format carries power notices, and with no servers listed there is no one to
    // tell.
    if (!m_s.settings->remote || !recordFormat() || m_servers.Count() == 0)
        return;
    TRemoteMessage m = MakeRemoteMessage(awake ? remote_tag::PowerOn : remote_tag::PowerDown);
    m.firstId.clear();   // a notice: no name, no MAC; the receiver's filter passes it
    m.secondId.clear();
    // Waking sends three rounds, going down only two.
    if (!sendRecord(m, m_servers.JoinIPs(QStringLiteral(";")), awake ? 3 : 2))
        return;
    // Before sleep the notice must be out before the computer goes down.
    if (!awake)
        m_sender->waitUntilSent(200);
}

// ---- power answers in the dialogs ------------------------------------------------------

QString RemoteControl::cleanMac(const QString &mac)
{
    QString cleaned = mac;
    // "aa-bb-cc-dd-ee-ff" and "aa:bb:cc:dd:ee:ff" both become "aabbccddeeff" before the cut to
    // kMACLength; trimming after the removals only strips whitespace other than spaces.
    cleaned.remove(QLatin1Char('-')).remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
    return cleaned.trimmed().left(TClientServerItem::kMACLength);
}

PowerStateUpdate RemoteControl::applyPowerStateToClients(const PowerStateNotice &n)
{
    PowerStateUpdate u;
    // Asleep gives 2, awake with the authorized flag 26, awake without it 43; known is true
    // because the sender ends up listed either way.
    u.image = !n.awake ? 2 : n.authorized ? 26 : 43;
    u.known = true;
    const QString name = n.name.trimmed();
    const QString mac = cleanMac(n.mac);
    if (TClientServerItem *c = m_clients.FindByIP(n.address)) {
        // The name and MAC change only when sent non-empty and different, so a notice with no name
        // or MAC leaves the entry as it was.
        if (!name.isEmpty() && name != c->Name)
            c->Name = name.left(TClientServerItem::kNameLength);
        if (!mac.isEmpty() && mac != c->MAC)
            c->MAC = mac;
        u.item = *c;
        return u;
    }
    // An unknown sender becomes a client whose active flag is the authorized flag, so only
    // computers that accept us as server start ticked.
    TClientServerItem item;
    item.IP = normalIpText(n.address);
    item.Name = n.name.left(TClientServerItem::kNameLength);
    item.MAC = mac;
    item.Active = n.authorized;
    m_clients.Add(item);
    u.added = true;
    u.item = item;
    return u;
}

PowerStateUpdate RemoteControl::applyPowerStateToServers(const PowerStateNotice &n)
{
    PowerStateUpdate u;
    // Servers never get image 43, and an unlisted sender leaves known false and the list
    // untouched.
    u.image = n.awake ? 26 : 2;
    TClientServerItem *s = m_servers.FindByIP(n.address);
    if (!s)
        return u;
    u.known = true;
    const QString name = n.name.trimmed();
    if (!name.isEmpty() && name != s->Name)
        s->Name = name.left(TClientServerItem::kNameLength);
    u.item = *s;
    return u;
}

// ---- toolbar commands --------------------------------------------------------------

QString RemoteControl::textSendFailure(const QString &caption, const QString &error)
{
    // Shows the caption with the connection-failed text in the pane and logs the detail under
    // "btnTest"; the empty return is not used by the callers here.
    m_s.pane->append(caption + QStringLiteral(": ") + m_s.texts->text(slot::ConnectionFailed), MessagePane::Color::Green);
    m_s.log->handled(QStringLiteral("btnTest"), error);
    return {};
}

void RemoteControl::testConnection(const TargetEntry &target)
{
    const QStringList addresses = ResolveTarget(target);
    const bool thisComputer =
        target.caption.trimmed().compare(m_s.texts->text(slot::ThisComputer), Qt::CaseInsensitive) == 0;
    if (thisComputer) {
        // Without a person port this computer as target is refused silently.
        if (m_s.prompt) {
            m_s.prompt->beep();
            m_s.prompt->errorBox(m_s.texts->text(slot::ChooseRemoteComputer));
        }
        return;
    }
    if (recordFormat()) {
        // One Request record goes to all resolved addresses; when none resolve nothing is sent and
        // nothing is shown.
        if (!addresses.isEmpty())
            sendRecord(MakeRemoteMessage(remote_tag::Request), addresses.join(QLatin1Char(';')), 3);
        return;
    }
    const QByteArray datagram = remote_tag::Request.toLatin1();
    // A single target uses only its first address, and a missing address or a failed send is shown
    // in the pane.
    if (!target.isGroup) {
        QString error;
        if (addresses.isEmpty() || !m_sender->sendTextNow(datagram, addresses.first(), port(), &error))
            textSendFailure(target.caption, error.isEmpty() ? QStringLiteral("No address") : error);
        return;
    }
    // Group members are looked up in the clients; an unlisted member or a failed send is only
    // logged, not shown.
    for (const QString &member : addresses) {
        const TClientServerItem *c = m_clients.FindByIP(member);
        QString error;
        if (!c || !m_sender->sendTextNow(datagram, c->IP, port(), &error))
            m_s.log->handled(QStringLiteral("btnTest"), error.isEmpty() ? QStringLiteral("No address") : error);
    }
}

void RemoteControl::sendPrivateMessageTo(const TargetEntry &target, const QString &rawText)
{
    const QString text = rawText.trimmed();
    // Empty text after trimming is refused with the "Parameter?" box before the target is checked.
    if (text.isEmpty()) {
        if (m_s.prompt) {
            m_s.prompt->beep();
            m_s.prompt->errorBox(m_s.texts->text(slot::Parameter) + QLatin1Char('?'));
        }
        return;
    }
    if (target.caption.trimmed().compare(m_s.texts->text(slot::ThisComputer), Qt::CaseInsensitive) == 0) {
        if (m_s.prompt) {
            m_s.prompt->beep();
            m_s.prompt->errorBox(m_s.texts->text(slot::ChooseRemoteComputer));
        }
        return;
    }
    const QStringList addresses = ResolveTarget(target);
    if (recordFormat()) {
        TRemoteMessage m = MakeRemoteMessage(remote_tag::Message);
        m.text = text.left(TRemoteMessage::kStringCapacity);
        if (!addresses.isEmpty())
            sendRecord(m, addresses.join(QLatin1Char(';')), 3);
    } else {
        // Each address gets its own datagram; a failure names the member address for a group and
        // the target's caption otherwise.
        const QByteArray datagram = text_format::tagged(remote_tag::Message, text);
        if (addresses.isEmpty())
            textSendFailure(target.caption, QStringLiteral("No address"));
        for (const QString &address : addresses) {
            QString error;
            if (!m_sender->sendTextNow(datagram, address, port(), &error))
                textSendFailure(target.isGroup ? address : target.caption, error);
        }
    }
    m_s.pane->append(m_s.names->name(TTaskKind::Message) + QStringLiteral(" (") + ownAddress()
                         + QStringLiteral(" --> ") + target.caption + QStringLiteral("): ") + text,
                     MessagePane::Color::Blue);
}

} // namespace nct
