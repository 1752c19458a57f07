// The bytes a device sends on the serial link: cut into messages whole and in pieces (the
// same messages either way, none over the limit, none holding a line end), each message
// parsed and handed to the link with the engine on the simulated platform.
#include "FuzzSupport.h"

#include "components/SerialFramer.h"
#include "core/Engine.h"
#include "triggers/SerialLink.h"
#include "util/Win1252.h"

#include <cstdlib>

using namespace nct;

namespace {

QList<QByteArray> messagesOf(const QByteArray &bytes, int firstPiece)
{
    SerialFramer framer;
    QList<QByteArray> out;
    // Pieces of growing sizes from `firstPiece` (0: the whole input at once).
    qsizetype at = 0;
    int piece = firstPiece;
    while (at < bytes.size()) {
        const qsizetype n = piece > 0 ? std::min<qsizetype>(piece, bytes.size() - at) : bytes.size();
        out += framer.feed(QByteArrayView(bytes).sliced(at, n));
        at += n;
        piece = piece > 0 ? piece * 2 + 1 : 0;
    }
    if (const QByteArray rest = framer.quiet(); !rest.isEmpty())
        out << rest;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const QList<QByteArray> whole = messagesOf(bytes, 0);
    if (messagesOf(bytes, 1 + data[0] % 64) != whole)
        std::abort();   // how the bytes arrive must not change the messages
    for (const QByteArray &m : whole)
        if (m.isEmpty() || m.size() > SerialFramer::kMaxMessage || m.contains('\r') || m.contains('\n'))
            std::abort();

    auto &harness = fuzz::EngineHarness::instance();
    {
        SerialLink link(harness.engine());   // its port stays closed: answers are logged as failed sends
        for (const QByteArray &m : whole) {
            const QString text = fromWin1252(m);
            if (text.startsWith(QLatin1String("sdncmd"))) {
                const auto command = SerialCommand::parse(QStringView(text).mid(6));
                if (command && (command->intervalMs == 0 || command->intervalMs == 0xFFFFFFFFu))
                    std::abort();
            }
            link.VornSerialPortReceive(text);
        }
    }
    harness.reset();
    return 0;
}
