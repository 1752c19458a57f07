#pragma once
// The custom task record: a task kind that calls a function in a library, as another
// program sends it to the running program to add a custom task.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace nct {

struct TCustomTaskRequest {
    // Byte layout; each string holds up to 255 Windows-1252 characters.
    static constexpr int kSize = 768;
    static constexpr int kStringCapacity = 255;
    static constexpr int kNameOffset = 0;
    static constexpr int kDllOffset = 256;
    static constexpr int kMethodOffset = 512;

    QString name;
    QString dll;      // the library: a file name or a path
    QString method;   // the exported function, called without arguments

    // Exactly kSize bytes; the rest of each string field is zero.
    QByteArray pack() const;
    // Nullopt unless `bytes` is exactly kSize long.
    static std::optional<TCustomTaskRequest> unpack(QByteArrayView bytes);

    friend bool operator==(const TCustomTaskRequest &, const TCustomTaskRequest &) = default;
};

} // namespace nct
