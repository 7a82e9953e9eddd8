// The channel codec on arbitrary bytes: as a value, a method call and a reply envelope.
// What decodes must encode into a message that decodes again (a FormatError there would
// escape), and from then on the bytes stay the same. The first encoding may differ from
// the input: an int64 that fits is written as int32, which can move a map key.

#include "core/channels/standard_message_codec.h"
#include "core/channels/standard_method_codec.h"
#include "core/errors/errors.h"
#include "fuzz_support.h"

using namespace korvik::channels;

namespace {

// Decoded and encoded three times over: the second and third encodings must be equal.
template <typename Decode, typename Encode> void settles(QByteArrayView message, Decode decode, Encode encode)
{
    QByteArray once;
    try {
        once = encode(decode(message));
    } catch (const korvik::FormatError &) {
        return;
    }
    // Bytes, not values: NaN is unequal to itself, its encoding is not.
    const QByteArray twice = encode(decode(once));
    korvik::fuzz::require(encode(decode(twice)) == twice, "an encoded message decodes and encodes to itself");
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
