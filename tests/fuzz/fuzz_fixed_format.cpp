// The fixed date and time texts ("MM/dd/yyyy", "hh:nn:ss") and the date-time values of
// records: the first 8 bytes are a date-time value, the rest a text.
#include "FuzzSupport.h"

#include "util/FixedFormat.h"

#include <cstdlib>
#include <cstring>

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        (void)fromDateTimeValue(value);
        (void)dateOfValue(value);
        (void)timeOfValue(value);
        if (isValidDateTimeValue(value)) {
            const QDateTime at = fromDateTimeValue(value);
            (void)fixedDateTimeText(at);
            (void)toDateTimeValue(at);
        }
        data += sizeof value;
        size -= sizeof value;
    }
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QDate today(2026, 12, 12);
    if (const auto date = parseFixedDate(text, today)) {
        // A date read back from its own text is the same date.
        if (!date->isValid() || parseFixedDate(fixedDateText(*date), today) != date)
            std::abort();
        (void)toDateValue(*date);
    }
    (void)isValidFixedDate(text);
    if (const auto time = parseFixedTime(text)) {
        if (!time->isValid() || parseFixedTime(fixedTimeText(*time)) != time)
            std::abort();
    }
    return 0;
}
