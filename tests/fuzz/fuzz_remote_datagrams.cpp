// Datagrams from other computers: any bytes handed to the remote listener's handling, as
// the record format or the text format, from an authorized server, an active client or a
// stranger, with the engine on the simulated platform (replies go to its records).
#include "FuzzSupport.h"

#include "core/Engine.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteServer.h"

#include <QCoreApplication>

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::EngineHarness &harness = fuzz::EngineHarness::instance();
    Engine &engine = harness.engine();
    static RemoteControl *remote = [&] {
        auto *r = new RemoteControl(engine.services(), QStringLiteral("10.0.0.1"));
        TClientServerItem server{QStringLiteral("10.0.0.2"), QStringLiteral("SERVER"), QString(), true};
        r->servers().Add(server);
        TClientServerItem client{QStringLiteral("10.0.0.3"), QStringLiteral("CLIENT"), QString(), true};
        r->clients().Add(client);
        return r;
    }();
    const uint8_t selector = data[0];
    Settings settings = engine.settings();
    settings.reProtocol = (selector & 1) ? 1 : 0;
    settings.promptRemote = (selector & 2) != 0;
    if (!(settings == engine.settings()))
        engine.changeSettings(settings, false, -1);
    static const QString senders[] = {QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3"),
                                      QStringLiteral("10.0.0.4"), QStringLiteral("10.0.0.1")};
    remote->server().handleDatagram(fuzz::bytesOf(data + 1, size - 1), senders[(selector >> 2) & 3]);
    remote->sender().waitUntilSent(1000);
    QCoreApplication::processEvents();
    harness.reset();
    return 0;
}
