#pragma once
// Whole-file writes that never leave a shortened file: the bytes go to a temporary file
// in the same folder, are flushed to disk, and the temporary file is renamed over the
// target. On any failure the old file stays as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nct {

// Writes `bytes` as the new content of `path`. The folder must exist. On failure returns
// false and, when `error` is given, stores the reason there.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Removes the temporary files that a write of one of `fileNames` in `folder` left when the
// program was killed in the middle of it ("<name>.<six letters or digits>"). Only for a
// folder no other program writes in. A suffix of lower-case letters only is spared: a
// person's "Nocturo.cfg.backup" is no temporary file. Returns the names removed.
QStringList removeInterruptedWrites(const QString &folder, const QStringList &fileNames);

// The lines as UTF-8 (no byte order mark), each one ended by CR LF.
QByteArray crlfLinesToUtf8(const QStringList &lines);

// writeFileAtomically() of crlfLinesToUtf8(lines).
bool writeTextFileAtomically(const QString &path, const QStringList &lines, QString *error = nullptr);

} // namespace nct
