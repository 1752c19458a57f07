// IniFile: any bytes as an INI file. Reading, every lookup, a change and a save must not
// crash, and what was saved must read back the same.
#include "FuzzSupport.h"

#include "util/IniFile.h"

#include <cstdlib>

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeScratchFile(QStringLiteral("fuzz.ini"), fuzz::bytesOf(data, size));
    IniFile ini(path);
    const QStringList sections = ini.sections();
    for (const QString &section : sections) {
        if (!ini.sectionExists(section))
            std::abort();   // a listed section must be found by its own name
        for (const QString &key : ini.keys(section)) {
            if (!ini.valueExists(section, key))
                std::abort();
            (void)ini.readInteger(section, key, 0);
            (void)ini.readBool(section, key, false);
        }
    }
    // A change, a save and a read of the saved file give the same sections and keys.
    if (!sections.isEmpty()) {
        ini.writeString(sections.first(), QStringLiteral("Fuzz"), QStringLiteral("1"));
        ini.deleteKey(sections.last(), QStringLiteral("Fuzz"));
        ini.eraseSection(sections.last());
    }
    if (!ini.save())
        return 0;
    const IniFile back(path);
    if (back.sections() != ini.sections())
        std::abort();
    for (const QString &section : ini.sections()) {
        if (back.keys(section) != ini.keys(section))
            std::abort();
        for (const QString &key : ini.keys(section))
            if (back.readString(section, key) != ini.readString(section, key))
                std::abort();
    }
    return 0;
}
