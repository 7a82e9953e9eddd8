#include "core/channels/method_channel.h"

#include "core/channels/binary_messenger.h"
#include "core/errors/errors.h"

#include <QCoroFuture>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>

#include <atomic>
#include <exception>

namespace korvik::channels {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.core.channels.method")

// The reply a call waits for. A messenger that drops the reply callback without calling it
// counts as an empty reply, so the waiting call ends as "not implemented" instead of
// hanging.
class PendingReply
{
public:
    PendingReply() { m_promise.start(); }
    ~PendingReply() { resolve(QByteArray()); }
    PendingReply(const PendingReply &) = delete;
    PendingReply &operator=(const PendingReply &) = delete;

    QFuture<QByteArray> future() { return m_promise.future(); }

    void resolve(const QByteArray &reply)
    {
        if (m_resolved.exchange(true))
            return;
        m_promise.addResult(reply);
        m_promise.finish();
    }

private:
    QPromise<QByteArray> m_promise;
    std::atomic_bool m_resolved = false;
};

void answerFailure(MethodResult &result, const QString &channel, const QString &text)
{
    qCWarning(lc) << "method call on channel" << channel << "failed:" << text;
    if (!result.isAnswered())
        result.error(QStringLiteral("error"), text);
}

} // namespace

MethodChannel::MethodChannel(BinaryMessenger &messenger, QString name) : m_messenger(messenger), m_name(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    if (m_hasHandler)
        m_messenger.setMessageHandler(m_name, {});
}

QCoro::Task<MethodResponse> MethodChannel::invokeMethod(QString method, EncodableValue arguments)
{
    const QByteArray message =
        StandardMethodCodec::encodeMethodCall(MethodCall{std::move(method), std::move(arguments)});
    auto pending = std::make_shared<PendingReply>();
    QFuture<QByteArray> future = pending->future();
    auto onReply = [pending](const QByteArray &reply) { pending->resolve(reply); };
    // Only the messenger may keep the reply alive from here on: if it drops it, the future
    // finishes with the empty reply.
    pending.reset();
    m_messenger.send(m_name, message, std::move(onReply));
    const QByteArray reply = co_await future;
    co_return StandardMethodCodec::decodeResponse(reply);
}

void MethodChannel::invokeMethodWithoutReply(const QString &method, const EncodableValue &arguments)
{
    m_messenger.send(m_name, StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments}), {});
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    m_hasHandler = static_cast<bool>(handler);
    if (!handler) {
        m_messenger.setMessageHandler(m_name, {});
        return;
    }
    // Captures the handler and the name, never the channel, so a call that is already on
    // its way when the channel goes does not touch it.
    auto onMessage = [handler = std::move(handler), channel = m_name](const QByteArray &message,
                                                                      BinaryMessenger::Reply reply) {
        MethodResult result(std::move(reply));
        try {
            handler(StandardMethodCodec::decodeMethodCall(message), result);
        } catch (const Error &error) {
            answerFailure(result, channel, error.message());
        } catch (const std::exception &error) {
            answerFailure(result, channel, QString::fromUtf8(error.what()));
        }
    };
    m_messenger.setMessageHandler(m_name, std::move(onMessage));
}

} // namespace korvik::channels
