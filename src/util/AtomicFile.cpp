#include "util/AtomicFile.h"

#include <QSaveFile>
#include <algorithm>
#include <QFile>
#include <QDir>

namespace nct {

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file beside the target; commit() syncs it to disk
    // and renames it over the target, or removes it and leaves the target untouched.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const auto fail = [&](const QString &what) {
        if (error)
            *error = what + QStringLiteral(" \"") + path + QStringLiteral("\": ") + file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot create a temporary file for"));
    // An explicit flush: commit() does not notice a buffer that was written only in part
    // (a full disk or a file size limit), and would rename a shortened file into place.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(QStringLiteral("Cannot write"));
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot save \"") + path + QStringLiteral("\": ") + file.errorString();
        return false;
    }
    return true;
}

QByteArray crlfLinesToUtf8(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

bool writeTextFileAtomically(const QString &path, const QStringList &lines, QString *error)
{
    return writeFileAtomically(path, crlfLinesToUtf8(lines), error);
}

QStringList removeInterruptedWrites(const QString &folder, const QStringList &fileNames)
{
    QStringList removed;
    const QDir dir(folder);
    for (const QString &name : fileNames) {
        const QStringList candidates = dir.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
        for (const QString &candidate : candidates) {
            const QStringView suffix = QStringView(candidate).right(6);
            const bool temporaryName = std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                return c.unicode() < 128 && c.isLetterOrNumber();
            });
            const bool word = std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLower(); });
            if (temporaryName && !word && QFile::remove(dir.filePath(candidate)))
                removed << candidate;
        }
    }
    return removed;
}

} // namespace nct
