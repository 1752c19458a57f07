// "Nocturo.cfg": any bytes as the task list file, read into the engine's task list the
// way a start does (records, old masks, due times, timers, a damaged file set aside),
// then written again.
#include "FuzzSupport.h"

#include "core/Engine.h"
#include "core/Services.h"
#include "core/TaskList.h"
#include "core/TaskListFile.h"
#include "core/TaskRecord.h"
#include "platform/Clock.h"

#include <QFile>

#include <cstdlib>

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The codec alone: what it reads packs back to the same bytes.
    const TaskRecordsRead read = unpackTaskRecords(bytes);
    if (!read.damaged && packTaskRecords(read.records).size() != bytes.size())
        std::abort();

    fuzz::EngineHarness &harness = fuzz::EngineHarness::instance();
    Engine &engine = harness.engine();
    QFile file(harness.configFile(QStringLiteral("Nocturo.cfg")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    TaskListFile &taskFile = *engine.services().taskFile;
    const int added = taskFile.LoadTaskList(engine.tasks(), engine.taskNames(), engine.services().clock->now());
    if (added > read.records.size())
        std::abort();
    engine.saveTaskList();
    harness.reset();
    return 0;
}
