// The channel codec on arbitrary bytes: as a value, a method call and a reply envelope.
// What decodes must encode into a message that decodes again (a FormatError there would
// escape) and encodes to the same bytes: decoding and encoding is a fixed point from the
// first encoding on. That encoding may differ from the input (an int64 that fits is written
// as int32, padding is written as zeros, sizes in their shortest form), never the next.

#include "core/channels/standard_message_codec.h"
#include "core/channels/standard_method_codec.h"
#include "core/errors/errors.h"
#include "fuzz_support.h"

using namespace korvik::channels;

namespace {

// Decoded and encoded twice over: both encodings must be equal.
template <typename Decode, typename Encode> void settles(QByteArrayView message, Decode decode, Encode encode)
{
    QByteArray once;
    try {
        once = encode(decode(message));
    } catch (const korvik::FormatError &) {
        return;
    }
    // Bytes, not values: NaN is unequal to itself, its encoding is not.
    korvik::fuzz::require(encode(decode(once)) == once, "an encoded message decodes and encodes to itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray message = korvik::fuzz::bytes(data, size);
    settles(message, &StandardMessageCodec::decode, &StandardMessageCodec::encode);
    settles(message, &StandardMethodCodec::decodeMethodCall, &StandardMethodCodec::encodeMethodCall);
    settles(message, &StandardMethodCodec::decodeResponse, &StandardMethodCodec::encodeResponse);
    return 0;
}
