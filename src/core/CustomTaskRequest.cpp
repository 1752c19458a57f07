/*
 * Converts a custom task record to and from its fixed 768-byte form: three string fields at
 * offsets 0, 256 and 512, each written and read through the short-string helpers.
 */
#include "core/CustomTaskRequest.h"

#include "util/ShortString.h"

namespace nct {

QByteArray TCustomTaskRequest::pack() const
{
    // The buffer is zero-filled first, so the unused bytes of each field stay zero.
    QByteArray bytes(kSize, '\0');
    writeShortString(bytes, kNameOffset, kStringCapacity, name);
    writeShortString(bytes, kDllOffset, kStringCapacity, dll);
    writeShortString(bytes, kMethodOffset, kStringCapacity, method);
    return bytes;
}

std::optional<TCustomTaskRequest> TCustomTaskRequest::unpack(QByteArrayView bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    TCustomTaskRequest request;
    request.name = readShortString(bytes, kNameOffset, kStringCapacity);
    request.dll = readShortString(bytes, kDllOffset, kStringCapacity);
    request.method = readShortString(bytes, kMethodOffset, kStringCapacity);
    return request;
}

} // namespace nct
