/*
 * Carries out what the servers and clients dialogs ask of one of RemoteControl's two lists, chosen
 * once by Which, plus the clients dialog's group, power and wake actions. Typed addresses are
 * normalized and refused with an error box when invalid or this computer's own. Clients that are
 * added or changed are followed by a power query so the dialog learns their state. Removals need
 * the person's confirmation and do nothing without a prompt; the lists are changed in place and
 * saved elsewhere.
 */
#include "remote/RemoteListEditor.h"

#include "actions/WakeOnLan.h"
#include "core/Services.h"
#include "core/TaskKind.h"
#include "core/TaskNames.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "remote/RemoteControl.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/IpText.h"

#include <algorithm>

namespace nct {

namespace {

QList<TClientServerItem> entriesOf(const TClientServerList &list)
{
    QList<TClientServerItem> entries;
    entries.reserve(list.Count());
    for (qsizetype i = 0; i < list.Count(); ++i)
        entries.append(*list.Items(i));
    return entries;
}

void sortByIp(QStringList &ips)
{
    // Stable, so addresses that compare equal keep their relative order.
    std::stable_sort(ips.begin(), ips.end(), ipTextLessThan);
}

} // namespace

RemoteListEditor::RemoteListEditor(RemoteControl &remote, Which which) : m_remote(remote), m_which(which) {}

TClientServerList &RemoteListEditor::list()
{
    return m_which == Which::Servers ? m_remote.servers() : m_remote.clients();
}

QList<TClientServerItem> RemoteListEditor::sortedEntries() const
{
    // Sorts a copy; the list's own order is left unchanged.
    TClientServerList copy = m_which == Which::Servers ? m_remote.servers() : m_remote.clients();
    copy.SortByIP();
    return entriesOf(copy);
}

void RemoteListEditor::refuse() const
{
    Services &s = m_remote.services();
    // Without a person port the refusal is silent.
    if (!s.prompt)
        return;
    s.prompt->beep();
    s.prompt->errorBox(s.texts->text(slot::ErrorInvalidIp));
}

QString RemoteListEditor::acceptedAddress(const QString &text) const
{
    const QString ip = normalIpText(text.trimmed());
    // The empty return is how add and modify learn the address was refused.
    if (!isValidIpText(ip) || m_remote.isOwnAddress(ip)) {
        refuse();
        return {};
    }
    return ip;
}

TClientServerItem RemoteListEditor::entry(const QString &ip, const QString &name, const QString &mac) const
{
    TClientServerItem item;
    item.IP = ip;
    // Names are kept trimmed, in upper case and cut to kNameLength; only clients keep a MAC.
    item.Name = name.trimmed().toUpper().left(TClientServerItem::kNameLength);
    if (m_which == Which::Clients)
        item.MAC = RemoteControl::cleanMac(mac.toUpper());
    // Every entry made here is active, so modify ticks again an entry whose box was cleared.
    item.Active = true;
    return item;
}

QList<TClientServerItem> RemoteListEditor::add(const QString &from, const QString &to, const QString &name,
                                               const QString &mac)
{
    const QString first = acceptedAddress(from);
    if (first.isEmpty())
        return {};
    QStringList addresses{first};
    const QString last = normalIpText(to.trimmed());
    if (m_which == Which::Clients && isValidIpText(last) && last != first && sameIpNetwork(first, last)) {
        // A range over the last number; none when it ends below its start.
        addresses.clear();
        const QString network = ipNetworkPart(first);
        for (int n = ipLastPart(first); n <= ipLastPart(last); ++n)
            addresses.append(network + QLatin1Char('.') + QString::number(n));
    }
    QList<TClientServerItem> added;
    TClientServerList &entries = list();
    for (const QString &ip : std::as_const(addresses)) {
        // Own and already listed addresses are skipped without a message.
        if (m_remote.isOwnAddress(ip) || entries.FindByIP(ip))
            continue;
        const TClientServerItem item = entry(ip, name, mac);
        entries.Add(item);
        added.append(item);
    }
    // One power query covers every client just added.
    if (m_which == Which::Clients && !added.isEmpty()) {
        QStringList ips;
        for (const TClientServerItem &item : std::as_const(added))
            ips << item.IP;
        m_remote.sendPowerQuery(ips.join(QLatin1Char(';')));
    }
    return added;
}

bool RemoteListEditor::modify(const QString &oldIp, const QString &ip, const QString &name, const QString &mac)
{
    TClientServerList &entries = list();
    const qsizetype index = entries.IndexOf(oldIp);
    if (index < 0)
        return false;
    const QString typed = normalIpText(ip.trimmed());
    // The typed address may be the entry's own but not another entry's; this refusal comes without
    // an error box.
    const qsizetype other = entries.IndexOf(typed);
    if (other >= 0 && other != index)
        return false;
    const QString accepted = acceptedAddress(ip);
    if (accepted.isEmpty())
        return false;
    // Replace keeps the entry at its index.
    entries.Replace(index, entry(accepted, name, mac));
    if (m_which == Which::Clients)
        m_remote.sendPowerQuery(accepted);
    return true;
}

bool RemoteListEditor::remove(const QStringList &ips)
{
    Services &s = m_remote.services();
    if (ips.isEmpty() || !s.prompt)
        return false;
    const int title = m_which == Which::Servers ? slot::Servers : slot::Clients;
    if (!s.prompt->confirm(s.texts->text(title), s.texts->text(slot::AskRemove)))
        return false;
    TClientServerList &entries = list();
    // Deleted in the reverse order of the given addresses; true once confirmed, even when none was
    // listed.
    for (auto it = ips.crbegin(); it != ips.crend(); ++it)
        entries.Delete(*it);
    return true;
}

void RemoteListEditor::setActive(const QString &ip, bool active)
{
    if (TClientServerItem *item = list().FindByIP(ip))
        item->Active = active;
}

RemoteListEditor::Membership RemoteListEditor::membership(const QString &group) const
{
    Membership m;
    const TClientServerList &clients = m_remote.clients();
    m.members = m_remote.groups().GroupMembers(group, clients);
    for (qsizetype i = 0; i < clients.Count(); ++i) {
        const TClientServerItem &c = *clients.Items(i);
        // Non-members are the active clients outside the group, each once, compared
        // case-insensitively.
        if (c.Active && !m.members.contains(c.IP, Qt::CaseInsensitive) && !m.nonMembers.contains(c.IP, Qt::CaseInsensitive))
            m.nonMembers << c.IP;
    }
    sortByIp(m.nonMembers);
    return m;
}

bool RemoteListEditor::removeGroup(const QString &group)
{
    Services &s = m_remote.services();
    // A group needs a name, a person port and confirmation before it is removed.
    if (group.isEmpty() || !s.prompt
        || !s.prompt->confirm(s.texts->text(slot::ClientGroups), s.texts->text(slot::AskRemove)))
        return false;
    return m_remote.groups().removeGroup(group);
}

bool RemoteListEditor::checkPowerState(const QStringList &ips)
{
    return !ips.isEmpty() && m_remote.sendPowerQuery(ips.join(QLatin1Char(';')));
}

int RemoteListEditor::wakeOnLan(const QStringList &ips)
{
    Services &s = m_remote.services();
    if (!s.settings->remote)
        return 0;
    int woken = 0;
    const QString wakeUp = s.names->name(TTaskKind::WakeUp);
    // Unlisted addresses are skipped; the count includes only wake-on-LAN sends that succeeded,
    // while the wake-up command goes out either way.
    for (const QString &ip : ips) {
        const TClientServerItem *c = m_remote.clients().FindByIP(ip);
        if (!c)
            continue;
        if (sendWakeOnLan(s.platform->network(), c->MAC, c->IP, s.advanced->wakeOnLanPort))
            ++woken;
        m_remote.sendCommandNow(wakeUp, c->IP);
    }
    return woken;
}

bool RemoteListEditor::turnOff(const QStringList &ips)
{
    // One turn-off command goes to all addresses together.
    return !ips.isEmpty()
        && m_remote.sendCommandNow(m_remote.services().names->name(TTaskKind::TurnOff), ips.join(QLatin1Char(';')));
}

bool RemoteListEditor::restart(const QStringList &ips)
{
    // One restart command goes to all addresses together.
    return !ips.isEmpty()
        && m_remote.sendCommandNow(m_remote.services().names->name(TTaskKind::Restart), ips.join(QLatin1Char(';')));
}

} // namespace nct
