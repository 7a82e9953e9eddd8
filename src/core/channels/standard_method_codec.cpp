/*
 * Turns method calls and replies into bytes and back by chaining values through
 * StandardMessageCodec. Encoders append each value to one buffer, and decoders pass one position
 * through successive reads, so both sides must keep the same order. Decoding ends with expectEnd,
 * which refuses leftover bytes. A call starts directly with its method name, while a non-empty
 * reply starts with a marker byte that decides what decodeResponse reads next.
 */
#include "core/channels/standard_method_codec.h"

#include "core/channels/standard_message_codec.h"
#include "core/errors/errors.h"

namespace korvik::channels {

namespace {

constexpr char successByte = 0;
constexpr char errorByte = 1;

} // namespace

MethodResponse MethodResponse::success(EncodableValue value)
{
    MethodResponse response;
    response.kind = Kind::Success;
    response.value = std::move(value);
    return response;
}

MethodResponse MethodResponse::failure(QString code, std::optional<QString> message, EncodableValue details)
{
    MethodResponse response;
    response.kind = Kind::Error;
    response.error = MethodError{std::move(code), std::move(message), std::move(details)};
    return response;
}

MethodResponse MethodResponse::notImplemented()
{
    // A default-constructed response already has the kind NotImplemented.
    return {};
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    QByteArray buffer;
    StandardMessageCodec::writeValue(buffer, call.method);
    StandardMessageCodec::writeValue(buffer, call.arguments);
    return buffer;
}

MethodCall StandardMethodCodec::decodeMethodCall(QByteArrayView message)
{
    qsizetype position = 0;
    EncodableValue method = StandardMessageCodec::readValue(message, position);
    // The name is checked before the arguments are read, so a call that starts with anything but
    // text is refused early.
    auto name = method.toString();
    if (!name)
        throw FormatError(QStringLiteral("Poziv metode na kanalu ne počinje imenom metode."));
    EncodableValue arguments = StandardMessageCodec::readValue(message, position);
    StandardMessageCodec::expectEnd(message, position);
    return MethodCall{std::move(*name), std::move(arguments)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue &value)
{
    // The marker goes in before the value because writeValue aligns from the start of the buffer.
    // With the marker at 0 and a tag at 1, an aligned 8-byte number starts at 8; encoded apart and
    // then prefixed, it would land at 9.
    QByteArray buffer(1, successByte);
    StandardMessageCodec::writeValue(buffer, value);
    return buffer;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const MethodError &error)
{
    QByteArray buffer(1, errorByte);
    StandardMessageCodec::writeValue(buffer, error.code);
    // An absent message is still written, as null, because the decoder expects three values after
    // the marker.
    StandardMessageCodec::writeValue(buffer, error.message ? EncodableValue(*error.message) : EncodableValue());
    StandardMessageCodec::writeValue(buffer, error.details);
    return buffer;
}

QByteArray StandardMethodCodec::encodeResponse(const MethodResponse &response)
{
    switch (response.kind) {
    case MethodResponse::Kind::Success:
        return encodeSuccessEnvelope(response.value);
    case MethodResponse::Kind::Error:
        return encodeErrorEnvelope(response.error);
    case MethodResponse::Kind::NotImplemented:
        break;
    }
    // An empty reply cannot be confused with a success holding null, which still carries its
    // marker byte.
    return {};
}

MethodResponse StandardMethodCodec::decodeResponse(QByteArrayView reply)
{
    if (reply.isEmpty())
        return MethodResponse::notImplemented();
    // Reading starts after the marker but over the whole reply, not a slice, so alignment matches
    // the encoder's.
    qsizetype position = 1;
    if (reply[0] == successByte) {
        EncodableValue value = StandardMessageCodec::readValue(reply, position);
        StandardMessageCodec::expectEnd(reply, position);
        return MethodResponse::success(std::move(value));
    }
    // The cast to quint8 makes a marker of 0xFF appear as 255 in the text, even where char is
    // signed.
    if (reply[0] != errorByte)
        throw FormatError(
            QStringLiteral("Odgovor na kanalu ima nepoznatu oznaku %1.").arg(static_cast<quint8>(reply[0])));

    auto code = StandardMessageCodec::readValue(reply, position).toString();
    if (!code)
        throw FormatError(QStringLiteral("Kod greške u odgovoru na kanalu nije tekst."));
    EncodableValue message = StandardMessageCodec::readValue(reply, position);
    // Null is accepted because encodeErrorEnvelope writes it for an absent message.
    if (!message.isNull() && !message.toString())
        throw FormatError(QStringLiteral("Opis greške u odgovoru na kanalu nije tekst."));
    EncodableValue details = StandardMessageCodec::readValue(reply, position);
    StandardMessageCodec::expectEnd(reply, position);
    return MethodResponse::failure(std::move(*code), message.toString(), std::move(details));
}

} // namespace korvik::channels
