/*
 * Keeps one temporary folder for the whole process, made on first use and emptied at exit, and
 * writes whole files into it. Any failure aborts, so a run never goes on with a missing folder or
 * a short file.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace nct::fuzz {

namespace {

QTemporaryDir &scratch()
{
    // The lambda runs once; the folder object is never deleted, so the exit handler removes it
    // instead.
    static QTemporaryDir *dir = [] {
        // $NOCTURO_FUZZ_SCRATCH (scripts/fuzz.sh removes it, also after a crash), else
        // /dev/shm, else the temporary folder.
        QString parent = qEnvironmentVariable("NOCTURO_FUZZ_SCRATCH");
        if (parent.isEmpty() && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            parent = QStringLiteral("/dev/shm");
        auto *d = parent.isEmpty() ? new QTemporaryDir : new QTemporaryDir(parent + QStringLiteral("/nct-fuzz-XXXXXX"));
        if (!d->isValid())
            std::abort();
        std::atexit([] { scratch().remove(); });
        return d;
    }();
    return *dir;
}

} // namespace

QString scratchFolder()
{
    return scratch().path();
}

QString writeScratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratch().filePath(name);
    QFile file(path);
    // Truncate keeps a short input from leaving bytes of a longer earlier one behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

} // namespace nct::fuzz
