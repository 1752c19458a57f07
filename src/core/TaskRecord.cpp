/*
 * Converts between a TaskRecord and its fixed 368-byte layout, and between a list of records and
 * the whole file. pack and unpack put each field at its offset through the short-string and
 * fixed-format helpers. packTaskRecords joins packed records end to end. unpackTaskRecords cuts
 * the file into kSize slices and stops at the first slice that is short or holds a day code or
 * time that is not a valid date-time value.
 */
#include "core/TaskRecord.h"

#include "util/FixedFormat.h"
#include "util/ShortString.h"

namespace nct {

QByteArray TaskRecord::pack() const
{
    // The buffer starts zero-filled, so bytes no field writes stay zero and the same record always
    // packs to the same bytes.
    QByteArray bytes(kSize, '\0');
    writeShortString(bytes, kNameOffset, kNameCapacity, name);
    writeShortString(bytes, kParameterOffset, kParameterCapacity, parameter);
    writeDouble(bytes, kDayCodeOffset, dayCode);
    writeDouble(bytes, kTimeOffset, time);
    writeInt32(bytes, kMaskOffset, mask);
    // The flag is written as 1 or 0; unpack reads any non-zero byte as true.
    bytes[kActiveOffset] = active ? '\1' : '\0';
    return bytes;
}

std::optional<TaskRecord> TaskRecord::unpack(QByteArrayView bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    TaskRecord record;
    record.name = readShortString(bytes, kNameOffset, kNameCapacity);
    record.parameter = readShortString(bytes, kParameterOffset, kParameterCapacity);
    record.dayCode = readDouble(bytes, kDayCodeOffset);
    record.time = readDouble(bytes, kTimeOffset);
    record.mask = readInt32(bytes, kMaskOffset);
    record.active = bytes[kActiveOffset] != '\0';
    return record;
}

QByteArray packTaskRecords(const QList<TaskRecord> &records)
{
    QByteArray file;
    // Example: three records reserve 3 × 368 = 1104 bytes.
    file.reserve(records.size() * TaskRecord::kSize);
    for (const TaskRecord &record : records)
        file += record.pack();
    return file;
}

TaskRecordsRead unpackTaskRecords(QByteArrayView file)
{
    TaskRecordsRead read;
    // Only whole records are counted for the reserve; a short tail adds nothing.
    read.records.reserve(file.size() / TaskRecord::kSize);
    // Marks the read as damaged and returns the records read so far. Example: index 2 reports
    // "record 3 (byte 736)".
    const auto fail = [&read](qsizetype index, const QString &what) {
        read.damaged = true;
        read.problem = QStringLiteral("Nocturo.cfg is damaged at record %1 (byte %2): %3")
                           .arg(index + 1)
                           .arg(index * TaskRecord::kSize)
                           .arg(what);
        return read;
    };
    for (qsizetype offset = 0; offset < file.size(); offset += TaskRecord::kSize) {
        const qsizetype index = offset / TaskRecord::kSize;
        const qsizetype left = file.size() - offset;
        // Example: an 800-byte file reads records 1 and 2 (736 bytes); the 64 bytes left fail as
        // "only 64 of 368 bytes" at record 3.
        if (left < TaskRecord::kSize)
            return fail(index, QStringLiteral("only %1 of %2 bytes").arg(left).arg(TaskRecord::kSize));
        std::optional<TaskRecord> record = TaskRecord::unpack(file.sliced(offset, TaskRecord::kSize));
        if (!record)
            return fail(index, QStringLiteral("unreadable record"));
        // Both values are checked before the record is appended, so a damaged record never reaches
        // the list.
        if (!isValidDateTimeValue(record->dayCode))
            return fail(index, QStringLiteral("day code %1 is not a date-time value").arg(record->dayCode));
        if (!isValidDateTimeValue(record->time))
            return fail(index, QStringLiteral("time %1 is not a date-time value").arg(record->time));
        read.records.append(std::move(*record));
    }
    return read;
}

} // namespace nct
