#pragma once
// One record of the task list file "Nocturo.cfg" (368 bytes, one per list entry, no
// header or trailer), and the file as a whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace nct {

struct TaskRecord {
    // Byte layout, little-endian.
    static constexpr int kSize = 368;
    static constexpr int kNameOffset = 0;
    static constexpr int kNameCapacity = 80;
    static constexpr int kParameterOffset = 81;
    static constexpr int kParameterCapacity = 255;
    static constexpr int kDayCodeOffset = 344;
    static constexpr int kTimeOffset = 352;
    static constexpr int kMaskOffset = 360;
    static constexpr int kActiveOffset = 364;

    QString name;          // written cut to 80 characters
    QString parameter;     // written cut to 255 characters
    double dayCode = 0.0;  // a date-time value, or one of the small schedule codes
    double time = 0.0;     // date-time value; its fraction is the time of day
    qint32 mask = 0;
    bool active = true;

    // Exactly kSize bytes; unused bytes and the rest of each string field are zero.
    QByteArray pack() const;
    // Nullopt unless `bytes` is exactly kSize long; values are taken as they are.
    static std::optional<TaskRecord> unpack(QByteArrayView bytes);

    friend bool operator==(const TaskRecord &, const TaskRecord &) = default;
};

// The whole file: the records one after the other; an empty list gives an empty file.
QByteArray packTaskRecords(const QList<TaskRecord> &records);

struct TaskRecordsRead {
    QList<TaskRecord> records;  // the records before the first damage, in file order
    bool damaged = false;
    QString problem;            // what was wrong, for the log; empty when not damaged
};

// Reads record by record and stops at the first damaged one: a trailing part shorter
// than a record, or a day code or time that is no date-time value of the years 1..9999.
TaskRecordsRead unpackTaskRecords(QByteArrayView file);

} // namespace nct
