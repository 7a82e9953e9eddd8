#pragma once

#include "core/channels/encodable_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace korvik::channels {

struct MethodCall
{
    QString method;
    EncodableValue arguments;

    friend bool operator==(const MethodCall &, const MethodCall &) = default;
};

struct MethodError
{
    QString code;
    std::optional<QString> message;
    EncodableValue details;

    friend bool operator==(const MethodError &, const MethodError &) = default;
};

// The answer to a method call: a value, an error, or "not implemented" (nobody on the
// other side handles the method or the channel).
struct MethodResponse
{
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    EncodableValue value;
    MethodError error;

    static MethodResponse success(EncodableValue value = {});
    static MethodResponse failure(QString code, std::optional<QString> message = std::nullopt,
                                  EncodableValue details = {});
    static MethodResponse notImplemented();

    bool isSuccess() const noexcept { return kind == Kind::Success; }
    bool isError() const noexcept { return kind == Kind::Error; }
    bool isNotImplemented() const noexcept { return kind == Kind::NotImplemented; }

    friend bool operator==(const MethodResponse &, const MethodResponse &) = default;
};

// Method calls and replies in the standard message codec: a call is the method name
// followed by its arguments; a success reply is byte 0 and the value; an error reply is
// byte 1, the code, the message (string or null) and the details; not implemented is an
// empty reply. Malformed input throws korvik::FormatError.
class StandardMethodCodec
{
public:
    static QByteArray encodeMethodCall(const MethodCall &call);
    static MethodCall decodeMethodCall(QByteArrayView message);

    static QByteArray encodeSuccessEnvelope(const EncodableValue &value);
    static QByteArray encodeErrorEnvelope(const MethodError &error);
    static QByteArray encodeResponse(const MethodResponse &response);
    // An empty reply decodes as not implemented.
    static MethodResponse decodeResponse(QByteArrayView reply);
};

} // namespace korvik::channels
