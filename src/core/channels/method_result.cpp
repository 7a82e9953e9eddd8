/*
 * Turns a handler's outcome into reply bytes and passes them on at most once. The public methods
 * encode an envelope, or empty bytes for "not implemented", and give it to a state that all copies
 * of the result share, where an atomic flag lets the first answer through.
 */
#include "core/channels/method_result.h"

#include "core/channels/standard_method_codec.h"

#include <QLoggingCategory>

#include <atomic>

namespace korvik::channels {

namespace {
Q_LOGGING_CATEGORY(lc, "korvik.core.channels.result")
}

class MethodResult::State
{
public:
    explicit State(BinaryMessenger::Reply reply) : m_reply(std::move(reply)) {}
    ~State()
    {
        if (!m_answered.exchange(true)) {
            qCWarning(lc) << "a method call was dropped without an answer";
            send(QByteArray());
        }
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    void answer(const QByteArray &reply)
    {
        // Tests and sets in one step, so of two threads answering at once exactly one gets to
        // send.
        if (m_answered.exchange(true)) {
            qCWarning(lc) << "ignored a second answer to a method call";
            return;
        }
        send(reply);
    }

    bool answered() const noexcept { return m_answered.load(); }

private:
    void send(const QByteArray &reply)
    {
        // Calling an empty std::function would throw, so a missing callback is skipped.
        if (m_reply)
            m_reply(reply);
        // Frees what the callback captured right away, even while copies of the result live on.
        m_reply = nullptr;
    }

    BinaryMessenger::Reply m_reply;
    std::atomic_bool m_answered = false;
};

MethodResult::MethodResult(BinaryMessenger::Reply reply) : m_state(std::make_shared<State>(std::move(reply))) {}

void MethodResult::success(const EncodableValue &value)
{
    m_state->answer(StandardMethodCodec::encodeSuccessEnvelope(value));
}

void MethodResult::error(const QString &code, const std::optional<QString> &message, const EncodableValue &details)
{
    m_state->answer(StandardMethodCodec::encodeErrorEnvelope(MethodError{code, message, details}));
}

void MethodResult::notImplemented()
{
    m_state->answer(QByteArray());
}

bool MethodResult::isAnswered() const noexcept
{
    return m_state->answered();
}

} // namespace korvik::channels
