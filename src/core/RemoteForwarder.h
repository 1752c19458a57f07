#pragma once
// The seam to other computers: a task aimed at another computer is handed to it instead
// of being added here. Sending runs by itself; nothing waits for it.

#include <QString>
#include <QStringList>

namespace nct {

struct TTaskRequest;

class RemoteForwarder {
public:
    virtual ~RemoteForwarder() = default;

    // The request format in use ("REProtocol"): 1 the record, 0 the old text request.
    // Sends the record to the given IP addresses (joined with ";").
    virtual void sendTaskRequest(const TTaskRequest &request, const QString &addresses) = 0;
    // The old text request with an interval; false when the send failed.
    virtual bool sendOldTaskRequest(const QString &name, const QString &parameter, quint32 intervalMs,
                                    const QString &address) = 0;
    // The IP addresses of a group's members; empty for an unknown group.
    virtual QStringList groupMembers(const QString &group) const = 0;
    // The MAC address of a known client (by IP address or name); empty when unknown.
    virtual QString clientMac(const QString &target) const = 0;

    // A private message ("sdnmes") to one IP address, in the request format in use;
    // false when it could not be sent. Without an implementation nothing is sent.
    virtual bool sendPrivateMessage(const QString & /*address*/, const QString & /*text*/) { return false; }
    // The power notice to every server: "sdnpwa" (awake) or "sdnpwd" (going to sleep).
    // Record format only; nothing is sent when the server list is empty.
    virtual void sendPowerNotice(bool /*awake*/) {}
};

} // namespace nct
