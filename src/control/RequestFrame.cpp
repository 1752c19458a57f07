/*
 * Cuts request frames out of received bytes and reads their fixed fields.
 */
#include "control/RequestFrame.h"

#include <QtEndian>

namespace nct::RequestFrame {

qsizetype frameSize(QByteArrayView received)
{
    if (received.size() < kHeaderSize)
        return 0;
    const quint32 length = qFromLittleEndian<quint32>(received.data());
    if (length < kMinLength || length > kMaxLength)
        return -1;
    // A length of 20 gives 24; a length of at least 16 keeps decode's fixed fields inside the
    // frame.
    return kHeaderSize + qsizetype(length);
}

LocalRequest decode(QByteArrayView frame)
{
    const char *p = frame.data() + kHeaderSize;
    LocalRequest request;
    request.message = qFromLittleEndian<quint32>(p);
    request.code = qFromLittleEndian<quint32>(p + 4);
    request.argument = qFromLittleEndian<qint64>(p + 8);
    // The fields sit at offsets 4, 8 and 12; the payload starts at 20.
    request.payload = frame.sliced(kHeaderSize + 16).toByteArray();
    return request;
}

} // namespace nct::RequestFrame
