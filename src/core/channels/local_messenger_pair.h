#pragma once

#include "core/channels/binary_messenger.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <memory>

namespace korvik::channels {

class LocalMessengerPair;

// One end of an in-process channel pair. A message sent here reaches the handler that the
// other end set for its channel, later, through the event loop of the thread the other end
// lives in; the reply comes back the same way on this end's thread. Every send with a reply
// callback gets exactly one reply: empty when nobody handles the channel, when the handler
// drops its reply without answering, or when the other end is gone.
class LocalMessenger final : public QObject, public BinaryMessenger
{
public:
    ~LocalMessenger() override;

    void send(const QString &channel, const QByteArray &message, Reply reply) override;
    void setMessageHandler(const QString &channel, Handler handler) override;

private:
    friend class LocalMessengerPair;
    LocalMessenger();

    void deliver(const QString &channel, const QByteArray &message, const Reply &reply);

    QPointer<LocalMessenger> m_peer;
    QMutex m_mutex;
    QHash<QString, Handler> m_handlers;
};

// The runner's and the application's messengers, joined to each other. Both ends live in
// the thread that made the pair unless one is moved with moveToThread().
class LocalMessengerPair
{
public:
    LocalMessengerPair();
    ~LocalMessengerPair();
    LocalMessengerPair(const LocalMessengerPair &) = delete;
    LocalMessengerPair &operator=(const LocalMessengerPair &) = delete;

    LocalMessenger &runnerSide() noexcept { return *m_runner; }
    LocalMessenger &applicationSide() noexcept { return *m_application; }

private:
    std::unique_ptr<LocalMessenger> m_runner;
    std::unique_ptr<LocalMessenger> m_application;
};

} // namespace korvik::channels
