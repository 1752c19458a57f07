// The request socket: any bytes as what a local program sends, cut into frames as the
// server does and each handed to the request handler of an engine on the simulated
// platform (task requests, unlock, idle and custom tasks, the task-control messages).
#include "FuzzSupport.h"

#include "control/RequestFrame.h"
#include "control/RequestHandler.h"

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::EngineHarness &harness = fuzz::EngineHarness::instance();
    RequestHandler handler(harness.engine());
    QByteArrayView received(data, qsizetype(size));
    while (!received.isEmpty()) {
        const qsizetype frameSize = RequestFrame::frameSize(received);
        if (frameSize <= 0 || frameSize > received.size())
            break;   // closed, or waiting for bytes that never come
        (void)handler.handle(RequestFrame::decode(received.first(frameSize)));
        received = received.sliced(frameSize);
    }
    harness.reset();
    return 0;
}
