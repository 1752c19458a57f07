#pragma once
// A frame of the local request socket, as a client writes it: the length of what follows
// (16 + payload), the message, the code and the argument, little-endian, then the payload.

#include <QByteArray>
#include <QtEndian>

namespace nct::test {

inline QByteArray requestFrame(quint32 message, quint32 code, qint64 argument = 0, const QByteArray &payload = {})
{
    QByteArray f(20, '\0');
    qToLittleEndian<quint32>(quint32(16 + payload.size()), f.data());
    qToLittleEndian<quint32>(message, f.data() + 4);
    qToLittleEndian<quint32>(code, f.data() + 8);
    qToLittleEndian<qint64>(argument, f.data() + 12);
    return f + payload;
}

} // namespace nct::test
