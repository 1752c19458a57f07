#pragma once
// The idle-time request record: a task to run after the computer has been idle for a
// number of minutes, as the console controller sends it to the running program.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace nct {

struct TIdleTaskRequest {
    // Byte layout, little-endian; strings hold up to 255 Windows-1252 characters.
    static constexpr int kSize = 520;
    static constexpr int kStringCapacity = 255;
    static constexpr int kNameOffset = 0;
    static constexpr int kParameterOffset = 256;
    static constexpr int kPeriodOffset = 512;
    static constexpr int kActiveOffset = 516;

    QString name;             // English task name
    QString parameter;
    qint32 period = 0;        // minutes of idle time
    bool active = false;

    // Exactly kSize bytes; unused bytes and the rest of each string field are zero.
    QByteArray pack() const;
    // Nullopt unless `bytes` is exactly kSize long; any content is taken as it is.
    static std::optional<TIdleTaskRequest> unpack(QByteArrayView bytes);

    friend bool operator==(const TIdleTaskRequest &, const TIdleTaskRequest &) = default;
};

} // namespace nct
