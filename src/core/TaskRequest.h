#pragma once
// The task request record: one task to set, as the console controller sends it by
// window message and as it travels inside the "sdncmd" network message.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace nct {

struct TTaskRequest {
    // Byte layout, little-endian; strings hold up to 255 Windows-1252 characters.
    static constexpr int kSize = 824;
    static constexpr int kStringCapacity = 255;
    static constexpr int kNameOffset = 0;
    static constexpr int kParameterOffset = 256;
    static constexpr int kKindOffset = 512;
    static constexpr int kTimeOffset = 520;
    static constexpr int kDateOffset = 528;
    static constexpr int kWeekDayOffset = 536;
    static constexpr int kDayOfMonthOffset = 540;
    static constexpr int kHoursOffset = 544;
    static constexpr int kMinutesOffset = 548;
    static constexpr int kSecondsOffset = 552;
    static constexpr int kMaskOffset = 556;
    static constexpr int kTargetOffset = 560;
    static constexpr int kActiveOffset = 816;
    // Day of month that means "none: use the month-day mask".
    static constexpr qint32 kNoDayOfMonth = 50;

    QString name;
    QString parameter;
    qint32 kind = 0;          // time setting 0..10 (not checked here)
    double time = 0.0;        // date-time value; its fraction is the time of day
    double date = 0.0;        // date-time value; its whole part is the date
    qint32 weekDay = 1;       // 1 = Monday .. 7 = Sunday
    qint32 dayOfMonth = kNoDayOfMonth;
    qint32 hours = 0;
    qint32 minutes = 0;
    qint32 seconds = 0;
    qint32 mask = 0;
    QString target;           // empty: this computer
    bool active = true;

    // The request as the console controller starts it: everything empty or zero,
    // time = now, date = today, week day 1, no day of month, active.
    static TTaskRequest fresh(const QDateTime &now);

    // Exactly kSize bytes; unused bytes and the rest of each string field are zero.
    QByteArray pack() const;
    // Nullopt unless `bytes` is exactly kSize long. Any content is accepted: values are
    // taken as they are (NaN doubles included) and checked by whoever handles them.
    static std::optional<TTaskRequest> unpack(QByteArrayView bytes);

    friend bool operator==(const TTaskRequest &, const TTaskRequest &) = default;
};

} // namespace nct
