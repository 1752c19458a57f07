#pragma once
// What the fuzz targets share: the input as Qt bytes, a scratch folder on a memory file
// system where there is one (so that each run's file writes cost little), and an engine
// on the simulated platform for the readers that hand their results to it.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nct {
class Engine;
}

namespace nct::fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// A folder of this process, removed at exit; the same one for every run.
QString scratchFolder();
// Replaces the file `name` of the scratch folder with `bytes`; returns its path.
QString writeScratchFile(const QString &name, const QByteArray &bytes);

// One engine for the whole fuzzing process, started headless on the simulated platform
// in a configuration folder of its own (Qt's core application is created first).
class EngineHarness {
public:
    static EngineHarness &instance();
    Engine &engine();
    QString configFile(const QString &name) const;
    // Brings the engine back to its state after the start, so that one run's tasks,
    // custom tasks, recorded platform calls and log lines never pile up over millions.
    void reset();

private:
    EngineHarness();
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace nct::fuzz
