/*
 * Builds and reads the messages instances exchange: the fixed-size record, packed field by field
 * at fixed offsets with the task request's leading bytes copied in as one block, and the old text
 * format, a tag followed by separator-ended Windows-1252 fields. InitRemoteMessage gives the
 * defaults every outgoing record starts from, MakeRemoteMessage and RequestToMessage build on it,
 * and MessageToRequest is the receiving side's way back to a request. Both ids come from randomId,
 * so each fresh message carries its own pair, which the receiver matches to skip repeated copies.
 */
#include "remote/RemoteMessage.h"

#include "util/ShortString.h"
#include "util/Win1252.h"

#include <QRandomGenerator>

namespace nct {

namespace {
QString randomId()
{
    // 0 … 2147483646, from the system's generator: ids of two instances must not meet.
    return QString::number(QRandomGenerator::system()->bounded(2147483647));
}
} // namespace

QByteArray TRemoteMessage::pack() const
{
    // Starting from kSize zero bytes gives the record its fixed length; each field below is
    // written into its own slot at a fixed offset.
    QByteArray bytes(kSize, '\0');
    writeShortString(bytes, kTagOffset, kStringCapacity, tag);
    writeShortString(bytes, kLanguageOffset, kStringCapacity, language);
    const QByteArray fields = request.pack();
    // Only the first kRequestBytes of the request's own packing are copied, so each request field
    // keeps its offset plus 512: 512 + 817 = 1329 ends the copy just where the text begins, and
    // the active flag at request offset 816 lands at 1328.
    std::copy_n(fields.constData(), kRequestBytes, bytes.data() + kRequestOffset);
    writeShortString(bytes, kTextOffset, kStringCapacity, text);
    writeShortString(bytes, kFirstIdOffset, kStringCapacity, firstId);
    writeShortString(bytes, kSecondIdOffset, kStringCapacity, secondId);
    return bytes;
}

std::optional<TRemoteMessage> TRemoteMessage::unpack(QByteArrayView bytes)
{
    if (bytes.size() < kSize)
        return std::nullopt;
    TRemoteMessage m;
    m.tag = readShortString(bytes, kTagOffset, kStringCapacity);
    m.language = readShortString(bytes, kLanguageOffset, kStringCapacity);
    // A buffer of the request's full size: the copied bytes fill its front and everything past
    // kRequestBytes stays zero, so those request fields are unpacked from zero bytes.
    QByteArray fields(TTaskRequest::kSize, '\0');
    std::copy_n(bytes.data() + kRequestOffset, kRequestBytes, fields.data());
    m.request = *TTaskRequest::unpack(fields);
    m.text = readShortString(bytes, kTextOffset, kStringCapacity);
    m.firstId = readShortString(bytes, kFirstIdOffset, kStringCapacity);
    m.secondId = readShortString(bytes, kSecondIdOffset, kStringCapacity);
    return m;
}

TRemoteMessage InitRemoteMessage()
{
    TRemoteMessage m;
    m.request.weekDay = 0;
    m.request.dayOfMonth = TTaskRequest::kNoDayOfMonth;
    m.request.active = true;
    // Two separate draws: the duplicate check matches the pair, so two messages are only confused
    // when both ids coincide.
    m.firstId = randomId();
    m.secondId = randomId();
    return m;
}

TRemoteMessage MakeRemoteMessage(const QString &tag)
{
    TRemoteMessage m = InitRemoteMessage();
    m.tag = tag;
    return m;
}

TRemoteMessage RequestToMessage(const TTaskRequest &request, const QString &languageFile)
{
    // The tag and ids come from MakeRemoteMessage; assigning the request below replaces the
    // weekDay and dayOfMonth defaults InitRemoteMessage set.
    TRemoteMessage m = MakeRemoteMessage(remote_tag::Command);
    m.language = languageFile;
    m.request = request;
    m.request.target.clear();
    m.request.active = true;
    return m;
}

TTaskRequest MessageToRequest(const TRemoteMessage &message)
{
    TTaskRequest request = message.request;
    request.target.clear();
    return request;
}

namespace text_format {

QByteArray command(const QString &name, const QString &parameter, quint32 intervalMs, const QString &language)
{
    QByteArray bytes = remote_tag::Command.toLatin1();
    // Each of the four fields is followed by the separator, the last one too, because fields()
    // drops text after the last separator. Example: name "Shutdown", empty parameter, 60000 ms
    // gives the tag, "Shutdown" SEP SEP "60000" SEP language SEP.
    for (const QString &field : {name, parameter, QString::number(intervalMs), language})
        bytes += toWin1252(field) + kSeparator;
    return bytes;
}

QByteArray tagged(const QString &tag, const QString &text)
{
    return tag.toLatin1() + toWin1252(text);
}

QString tagOf(QByteArrayView datagram)
{
    if (datagram.size() <= 5)
        return {};
    const QString tag = QString::fromLatin1(datagram.first(std::min<qsizetype>(6, datagram.size())));
    // The known constant itself is returned, not the bytes read.
    for (const QString &known : {remote_tag::Command, remote_tag::Information, remote_tag::Request,
                                 remote_tag::Acknowledge, remote_tag::Message})
        if (tag == known)
            return known;
    return {};
}

QList<QByteArray> fields(QByteArrayView datagram)
{
    QList<QByteArray> result;
    if (datagram.size() <= 6)
        return result;
    QByteArrayView rest = datagram.sliced(6);
    // Exactly the three separator bytes; the terminating zero of kSeparator is not part of the
    // view.
    const QByteArrayView separator(kSeparator, 3);
    // Each pass takes the text up to the next separator and resumes past its three bytes; adjacent
    // separators give an empty field. Example: tag + "a" SEP SEP "b" gives ["a", ""], as "b" has
    // no separator after it.
    for (;;) {
        const qsizetype at = rest.indexOf(separator);
        if (at < 0)
            return result;
        result.append(rest.first(at).toByteArray());
        rest = rest.sliced(at + 3);
    }
}

} // namespace text_format

} // namespace nct
