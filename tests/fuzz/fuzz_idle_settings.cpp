// "Power.ini" as the idle time manager reads it: the table loaded over the kind names
// (27 entries, names cut to 80, parameters to 255), the dialog's rows paired with it by
// name, closed and saved, and read again, so that each name is saved once, a saved
// setting comes back as the dialog left it, and a second save changes nothing; then idle
// checks over growing and dropping
// idle times, with the engine on the simulated platform.
#include "FuzzSupport.h"

#include "core/Engine.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"
#include "triggers/IdleSettingsEditor.h"
#include "triggers/IdleTable.h"
#include "util/IniFile.h"

#include <QFile>
#include <QSet>

#include <cstdlib>

using namespace nct;

namespace {
void checkLimits(const IdleTable &table)
{
    for (const TIdleTaskEntry &e : table.entries())
        if (e.name.size() > IdleTable::kNameLength || e.parameter.size() > 255)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    auto &harness = fuzz::EngineHarness::instance();
    Engine &engine = harness.engine();
    const QString file = harness.configFile(QStringLiteral("Power.ini"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            std::abort();
    }

    IdleTable table(engine.services());
    table.fillWithKindNames();
    table.load();
    checkLimits(table);

    QList<IdleRow> rows;
    {
        IdleSettingsEditor editor(engine, table);
        if (!editor.rows().isEmpty())
            editor.enable(0, QStringLiteral("p"), 7);
        rows = editor.rows();
        editor.close();
    }
    checkLimits(table);
    QSet<QString> names;
    for (const QString &section : IniFile(file).sections()) {
        if (section == QLatin1String("Applications"))
            continue;
        if (names.contains(section.toLower()))
            std::abort();   // a name's section is written once
        names.insert(section.toLower());
    }
    // Read again, the dialog shows what it was closed with (a parameter as the file can
    // hold it: one line); closed and read once more, nothing changes.
    IdleTable again(engine.services());
    again.fillWithKindNames();
    again.load();
    QList<IdleRow> reread;
    {
        IdleSettingsEditor editor(engine, again);
        reread = editor.rows();
        editor.close();
    }
    if (reread.size() != rows.size())
        std::abort();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (reread[i].task != rows[i].task || reread[i].after != rows[i].after || reread[i].checked != rows[i].checked)
            std::abort();
    IdleTable third(engine.services());
    third.fillWithKindNames();
    third.load();
    if (IdleSettingsEditor(engine, third).rows() != reread)
        std::abort();

    auto &sim = static_cast<platform::SimPlatform &>(engine.platform());
    const quint32 readings[] = {0, 59, 61, 3600, 7, 4000000000u, 0};
    for (const quint32 idle : readings) {
        sim.fakes().idleSeconds = idle;
        again.check();
    }
    sim.fakes().idleSeconds = 0;
    QFile::remove(file);
    harness.reset();
    return 0;
}
