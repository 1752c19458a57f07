#pragma once
// Readers of outside files stop at a sane size, and a file they refuse is set aside by a
// rename (never by a copy, which would double the disk use of a huge file).

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <optional>

namespace nct {

// The rest of an open file when it holds at most `limit` bytes, else nullopt. Reads no
// more than limit + one buffer, also from a pipe or a device whose size is unknown. A read
// error shows in the device's error().
inline std::optional<QByteArray> readAtMost(QIODevice &file, qint64 limit)
{
    if (!file.isSequential()) {
        if (file.size() - file.pos() > limit)
            return std::nullopt;
        QByteArray bytes = file.read(file.size() - file.pos());
        char probe;
        if (file.read(&probe, 1) > 0)
            return std::nullopt;   // it grew while being read
        return bytes;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n <= 0)
            return bytes;
        if (bytes.size() + n > limit)
            return std::nullopt;
        bytes.append(buffer, n);
    }
}

// Renames `path` to the first free name of "<path>.damaged", "<path>.damaged.1", …; the
// new path, or "" when it could not be renamed (`error` says why).
inline QString setFileAside(const QString &path, QString *error = nullptr)
{
    for (int n = 0; n < 100; ++n) {
        const QString target = path + QStringLiteral(".damaged") + (n ? QLatin1Char('.') + QString::number(n) : QString());
        if (QFile::exists(target))
            continue;
        QFile file(path);
        if (file.rename(target))
            return target;
        if (error)
            *error = file.errorString();
        return {};
    }
    if (error)
        *error = QStringLiteral("no free name to set the file aside");
    return {};
}

} // namespace nct
