#pragma once

#include "core/channels/encodable_value.h"
#include "core/channels/method_result.h"
#include "core/channels/standard_method_codec.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace korvik::channels {

class BinaryMessenger;

// A named channel of method calls in the standard method codec over a messenger. The
// messenger must outlive the channel.
class MethodChannel
{
public:
    using Handler = std::function<void(const MethodCall &call, MethodResult result)>;

    MethodChannel(BinaryMessenger &messenger, QString name);
    // Removes the handler this channel set, if any.
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const noexcept { return m_name; }

    // Calls a method on the other side and waits for its answer. A reply that cannot be
    // decoded throws korvik::FormatError.
    QCoro::Task<MethodResponse> invokeMethod(QString method, EncodableValue arguments = {});
    // Calls a method whose answer nobody waits for (events).
    void invokeMethodWithoutReply(const QString &method, const EncodableValue &arguments = {});

    // Handles the calls of the other side. A malformed call, or a handler that throws
    // before it answered, is answered with the error code "error" and the failure's text.
    // An empty handler removes it.
    void setMethodCallHandler(Handler handler);

private:
    BinaryMessenger &m_messenger;
    QString m_name;
    bool m_hasHandler = false;
};

} // namespace korvik::channels
