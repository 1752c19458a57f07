#include "EngineFixture.h"

#include "settings/RegStore.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QUdpSocket>

namespace nct::test {

EngineFixture::EngineFixture()
{
    QDir().mkpath(program);
    QDir().mkpath(config);
    // Each engine gets its own request socket, and its own UDP port: tests that run side
    // by side must not take each other's.
    qputenv("NOCTURO_RUNTIME_DIR", QFile::encodeName(root.file(QStringLiteral("run"))));
    QUdpSocket probe;
    if (probe.bind(QHostAddress::AnyIPv4, 0))
        setSetting(QStringLiteral("RemotePort"), quint32(probe.localPort()));
}

Engine::StartResult EngineFixture::start(QStringList extraArguments)
{
    QStringList args{program + QStringLiteral("/nocturo"), QStringLiteral("--config"), config};
    args << extraArguments;
    destroy();
    app = std::make_unique<Application>(sim, *clock, Engine::Options{program, args, true, {}});
    engine = &app->engine();
    engine->setPrompt(&prompt);
    engine->setActionDispatcher(&actions);
    const Engine::StartResult result = engine->start();
    // Tests read "Nocturo.cfg" right after each change: every change is written at once.
    if (TaskListFile *file = engine->services().taskFile)
        file->setGatherWindow(gatherWindowMs);
    return result;
}

QStringList EngineFixture::logLines() const
{
    return readLines(configFile(QStringLiteral("nct.log")));
}

void EngineFixture::setSetting(const QString &name, const QString &text)
{
    RegStore(configFile(QStringLiteral("HKCU.reg")), QStringLiteral("HKEY_CURRENT_USER")).writeString(kSettingsKey, name, text);
}

void EngineFixture::setSetting(const QString &name, quint32 number)
{
    RegStore(configFile(QStringLiteral("HKCU.reg")), QStringLiteral("HKEY_CURRENT_USER")).writeInteger(kSettingsKey, name, number);
}

} // namespace nct::test
