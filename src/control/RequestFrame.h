#pragma once
// One frame of the request socket: a little-endian uint32 length, then that many bytes
// (uint32 message, uint32 code, int64 argument, the payload).

#include "control/RequestHandler.h"

#include <QByteArrayView>

namespace nct::RequestFrame {

inline constexpr quint32 kMinLength = 16;
inline constexpr quint32 kMaxLength = 65536;
inline constexpr int kHeaderSize = 4;

// The size of the frame that `received` starts with, header included: 0 while fewer than
// kHeaderSize bytes are there, -1 for a length outside kMinLength..kMaxLength (the
// connection is closed without an answer).
qsizetype frameSize(QByteArrayView received);
// The request of a whole frame; `frame` is exactly frameSize(frame) bytes.
LocalRequest decode(QByteArrayView frame);

} // namespace nct::RequestFrame
