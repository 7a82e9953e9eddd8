#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace korvik::channels {

// Carries encoded messages between the runner and the application module on named
// channels. Each side sees one messenger: send() reaches the handler that the other side
// set for that channel, and its reply comes back through the callback (an empty reply
// when nobody handles the channel).
class BinaryMessenger
{
public:
    using Reply = std::function<void(const QByteArray &reply)>;
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    virtual ~BinaryMessenger();

    virtual void send(const QString &channel, const QByteArray &message, Reply reply) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString &channel, Handler handler) = 0;
};

} // namespace korvik::channels
