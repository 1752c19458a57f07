#pragma once
// The messages instances exchange over UDP: the 2104-byte record (the default format) and
// the short byte strings of the old text format. Strings travel as Windows-1252.

#include "core/TaskRequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace nct {

namespace remote_tag {
inline const QString Command = QStringLiteral("sdncmd");      // set a task
inline const QString Information = QStringLiteral("sdninf");  // reply, shown
inline const QString Error = QStringLiteral("sdnerr");        // reply, shown in red
inline const QString Request = QStringLiteral("sdnreq");      // connection test
inline const QString Acknowledge = QStringLiteral("sdnack");  // answer to the test
inline const QString Message = QStringLiteral("sdnmes");      // private message
inline const QString PowerQuery = QStringLiteral("sdnpwr");   // are you on?
inline const QString PowerOn = QStringLiteral("sdnpwa");      // switched on
inline const QString PowerDown = QStringLiteral("sdnpwd");    // going to sleep
} // namespace remote_tag

struct TRemoteMessage {
    static constexpr int kSize = 2104;
    static constexpr int kStringCapacity = 255;
    static constexpr int kTagOffset = 0;
    static constexpr int kLanguageOffset = 256;
    static constexpr int kRequestOffset = 512;     // the task request's fields, at their offsets + 512
    static constexpr int kRequestBytes = 817;      // up to and with its active flag
    static constexpr int kActiveOffset = 1328;
    static constexpr int kTextOffset = 1329;
    static constexpr int kFirstIdOffset = 1585;
    static constexpr int kSecondIdOffset = 1841;

    QString tag;
    QString language;          // the sender's language file name ("sdncmd")
    TTaskRequest request;      // name … target, and the flag at 1328 as `request.active`
    QString text;              // reply text or private message
    QString firstId;           // in "sdnpwa": the computer name
    QString secondId;          // in "sdnpwa": the MAC address

    // The flag at 1328: the active flag of "sdncmd"; in "sdnpwa" whether the asker is an
    // authorized server of the answering computer.
    bool flag() const { return request.active; }
    void setFlag(bool on) { request.active = on; }

    // Exactly kSize bytes; unused bytes and the rest of each string are zero.
    QByteArray pack() const;
    // Nullopt for fewer than kSize bytes; bytes beyond the record are not looked at.
    static std::optional<TRemoteMessage> unpack(QByteArrayView bytes);
};

// A fresh message: the initial values (day of month 50, active 1, the rest empty or zero)
// and two new random ids.
TRemoteMessage InitRemoteMessage();
// InitRemoteMessage() with a tag.
TRemoteMessage MakeRemoteMessage(const QString &tag);
// The "sdncmd" message for a request: language := the sender's language file name, the
// target always empty, active 1.
TRemoteMessage RequestToMessage(const TTaskRequest &request, const QString &languageFile);
// The request fields of an "sdncmd" message, the target cleared: a request that arrives
// over the network is always set on the computer that received it, never passed on.
TTaskRequest MessageToRequest(const TRemoteMessage &message);

// The old text format.
namespace text_format {
// The separator between the fields of "sdncmd".
inline constexpr char kSeparator[] = "\xF7\xF7\xF7";
// "sdncmd" + name SEP parameter SEP interval SEP language SEP.
QByteArray command(const QString &name, const QString &parameter, quint32 intervalMs, const QString &language);
// The tag followed by text ("sdnmes" + text, "sdnack" + own address + ": " + text, …).
QByteArray tagged(const QString &tag, const QString &text);
// The tag of a text-format datagram: its first six bytes when they are one of the tags
// the text format knows ("sdncmd", "sdninf", "sdnreq", "sdnack", "sdnmes"), else empty.
// Datagrams of five bytes or fewer have none.
QString tagOf(QByteArrayView datagram);
// The fields after the tag: the text split at each separator; text after the last
// separator is no field.
QList<QByteArray> fields(QByteArrayView datagram);
} // namespace text_format

} // namespace nct
