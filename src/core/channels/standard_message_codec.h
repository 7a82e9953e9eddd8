#pragma once

#include "core/channels/encodable_value.h"

#include <QByteArray>
#include <QByteArrayView>

namespace korvik::channels {

// The standard binary message codec of the channels: one type tag per value, little-endian
// numbers, sizes as one byte below 254 or a 254/255 marker followed by 16 or 32 bits, and
// fixed-width numbers aligned to their width measured from the start of the message.
//
// Decoding checks every read against the end of the message and throws korvik::FormatError
// for anything malformed; it never reads past the end and never allocates more than the
// message could hold.
class StandardMessageCodec
{
public:
    // Deeper nesting than this is refused when reading, so that a hostile message cannot
    // exhaust the stack.
    static constexpr int maxNestingDepth = 128;

    static QByteArray encode(const EncodableValue &value);
    // The message must hold exactly one value.
    static EncodableValue decode(QByteArrayView message);

    // Appends one value; alignment is relative to the start of the buffer, which is the
    // start of the message.
    static void writeValue(QByteArray &buffer, const EncodableValue &value);
    // Reads one value at position and moves position past it.
    static EncodableValue readValue(QByteArrayView message, qsizetype &position);
    // Throws unless position is at the end of the message.
    static void expectEnd(QByteArrayView message, qsizetype position);
};

} // namespace korvik::channels
