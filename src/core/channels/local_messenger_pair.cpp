#include "core/channels/local_messenger_pair.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <atomic>
#include <exception>

namespace korvik::channels {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.core.channels.local")

// Carries a reply back to the sending end at most once. Dropping the last copy without an
// answer sends the empty reply, so a sender never waits for an answer that cannot come.
class ReplyGuard
{
public:
    ReplyGuard(QPointer<LocalMessenger> sender, BinaryMessenger::Reply reply, QString channel)
        : m_sender(std::move(sender)), m_reply(std::move(reply)), m_channel(std::move(channel))
    {
    }
    ~ReplyGuard()
    {
        if (!m_answered.exchange(true))
            post(QByteArray());
    }
    ReplyGuard(const ReplyGuard &) = delete;
    ReplyGuard &operator=(const ReplyGuard &) = delete;

    void answer(const QByteArray &bytes)
    {
        if (m_answered.exchange(true)) {
            qCWarning(lc) << "ignored a second reply on channel" << m_channel;
            return;
        }
        post(bytes);
    }

private:
    void post(const QByteArray &bytes)
    {
        LocalMessenger *sender = m_sender.data();
        if (!sender)
            return;
        auto deliverReply = [reply = std::move(m_reply), bytes] { reply(bytes); };
        QMetaObject::invokeMethod(sender, std::move(deliverReply), Qt::QueuedConnection);
    }

    QPointer<LocalMessenger> m_sender;
    BinaryMessenger::Reply m_reply;
    QString m_channel;
    std::atomic_bool m_answered = false;
};

} // namespace

LocalMessenger::LocalMessenger() = default;

LocalMessenger::~LocalMessenger() = default;

void LocalMessenger::send(const QString &channel, const QByteArray &message, Reply reply)
{
    Reply forward;
    if (reply) {
        auto guard = std::make_shared<ReplyGuard>(QPointer<LocalMessenger>(this), std::move(reply), channel);
        forward = [guard](const QByteArray &answer) { guard->answer(answer); };
    } else {
        forward = [](const QByteArray &) {};
    }

    LocalMessenger *peer = m_peer.data();
    if (!peer) {
        forward(QByteArray());
        return;
    }
    // The peer as context: should it be destroyed before the event runs, Qt drops the call
    // and with it the last copy of the reply, which then answers empty.
    auto delivery = [peer, channel, message, forward] { peer->deliver(channel, message, forward); };
    QMetaObject::invokeMethod(peer, std::move(delivery), Qt::QueuedConnection);
}

void LocalMessenger::setMessageHandler(const QString &channel, Handler handler)
{
    const QMutexLocker lock(&m_mutex);
    if (handler)
        m_handlers.insert(channel, handler);
    else
        m_handlers.remove(channel);
}

void LocalMessenger::deliver(const QString &channel, const QByteArray &message, const Reply &reply)
{
    Handler handler;
    {
        const QMutexLocker lock(&m_mutex);
        handler = m_handlers.value(channel);
    }
    if (!handler) {
        reply(QByteArray());
        return;
    }
    // Exceptions must not cross the event loop; the reply guard answers empty for a
    // handler that failed before it replied.
    try {
        handler(message, reply);
    } catch (const std::exception &error) {
        qCWarning(lc) << "handler of channel" << channel << "failed:" << error.what();
    } catch (...) {
        qCWarning(lc) << "handler of channel" << channel << "failed";
    }
}

LocalMessengerPair::LocalMessengerPair() : m_runner(new LocalMessenger), m_application(new LocalMessenger)
{
    m_runner->m_peer = m_application.get();
    m_application->m_peer = m_runner.get();
}

LocalMessengerPair::~LocalMessengerPair() = default;

} // namespace korvik::channels
