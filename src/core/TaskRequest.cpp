/*
 * Builds, packs and unpacks a TTaskRequest, a fixed-size record of three strings, several 32-bit
 * integers, two date-time doubles and an active flag. The size and offsets come from the header.
 * All three string fields share one capacity.
 */
#include "core/TaskRequest.h"

#include "util/FixedFormat.h"
#include "util/ShortString.h"

namespace nct {

TTaskRequest TTaskRequest::fresh(const QDateTime &now)
{
    // time holds the full date-time value of `now`, and date holds the value of its day only.
    // Every other field keeps its default.
    TTaskRequest request;
    request.time = toDateTimeValue(now);
    request.date = toDateValue(now.date());
    return request;
}

QByteArray TTaskRequest::pack() const
{
    // The zero-filled buffer leaves every byte that no field writes at zero.
    QByteArray bytes(kSize, '\0');
    writeShortString(bytes, kNameOffset, kStringCapacity, name);
    writeShortString(bytes, kParameterOffset, kStringCapacity, parameter);
    writeInt32(bytes, kKindOffset, kind);
    writeDouble(bytes, kTimeOffset, time);
    writeDouble(bytes, kDateOffset, date);
    writeInt32(bytes, kWeekDayOffset, weekDay);
    writeInt32(bytes, kDayOfMonthOffset, dayOfMonth);
    writeInt32(bytes, kHoursOffset, hours);
    writeInt32(bytes, kMinutesOffset, minutes);
    writeInt32(bytes, kSecondsOffset, seconds);
    writeInt32(bytes, kMaskOffset, mask);
    writeShortString(bytes, kTargetOffset, kStringCapacity, target);
    // The flag takes a single byte; unpack reads any non-zero value as true.
    bytes[kActiveOffset] = active ? '\1' : '\0';
    return bytes;
}

std::optional<TTaskRequest> TTaskRequest::unpack(QByteArrayView bytes)
{
    // Only a buffer of exactly kSize bytes is read, and the values are taken as they are, with no
    // date-time check.
    if (bytes.size() != kSize)
        return std::nullopt;
    TTaskRequest request;
    request.name = readShortString(bytes, kNameOffset, kStringCapacity);
    request.parameter = readShortString(bytes, kParameterOffset, kStringCapacity);
    request.kind = readInt32(bytes, kKindOffset);
    request.time = readDouble(bytes, kTimeOffset);
    request.date = readDouble(bytes, kDateOffset);
    request.weekDay = readInt32(bytes, kWeekDayOffset);
    request.dayOfMonth = readInt32(bytes, kDayOfMonthOffset);
    request.hours = readInt32(bytes, kHoursOffset);
    request.minutes = readInt32(bytes, kMinutesOffset);
    request.seconds = readInt32(bytes, kSecondsOffset);
    request.mask = readInt32(bytes, kMaskOffset);
    request.target = readShortString(bytes, kTargetOffset, kStringCapacity);
    request.active = bytes[kActiveOffset] != '\0';
    return request;
}

} // namespace nct
