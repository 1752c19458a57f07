// ".ncte" task export files: any bytes as a file to import into the engine's list.
#include "FuzzSupport.h"

#include "core/Engine.h"
#include "core/TaskExport.h"

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::EngineHarness &harness = fuzz::EngineHarness::instance();
    const QString path = fuzz::writeScratchFile(QStringLiteral("fuzz.ncte"), fuzz::bytesOf(data, size));
    (void)ImportTasks(path, harness.engine().services());
    harness.reset();
    return 0;
}
