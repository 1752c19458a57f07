/*
 * Converts an idle-time request to and from its fixed-size record. pack zero-fills the whole
 * buffer before writing, so unused bytes stay zero; unpack checks only the length.
 */
#include "core/IdleTaskRequest.h"

#include "util/ShortString.h"

namespace nct {

QByteArray TIdleTaskRequest::pack() const
{
    QByteArray bytes(kSize, '\0');
    writeShortString(bytes, kNameOffset, kStringCapacity, name);
    writeShortString(bytes, kParameterOffset, kStringCapacity, parameter);
    writeInt32(bytes, kPeriodOffset, period);
    bytes[kActiveOffset] = active ? '\1' : '\0';
    return bytes;
}

std::optional<TIdleTaskRequest> TIdleTaskRequest::unpack(QByteArrayView bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    TIdleTaskRequest request;
    request.name = readShortString(bytes, kNameOffset, kStringCapacity);
    request.parameter = readShortString(bytes, kParameterOffset, kStringCapacity);
    request.period = readInt32(bytes, kPeriodOffset);
    // Any nonzero byte counts as active.
    request.active = bytes[kActiveOffset] != '\0';
    return request;
}

} // namespace nct
