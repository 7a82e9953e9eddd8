/*
 * Checks that a message sent across a messenger pair gets exactly one reply, and only after send()
 * has returned, whatever the handler does. A table runs the same test through each handler
 * behaviour, with an empty reply standing for no answer. A second test moves one side to a worker
 * thread and checks which thread runs the handler and which the reply.
 */
#include "core/channels/local_messenger_pair.h"
#include "test_main.h"

#include <QThread>

#include <optional>
#include <stdexcept>

using korvik::channels::BinaryMessenger;
using korvik::channels::LocalMessengerPair;

namespace {

// NoHandler never registers one; Removed registers one and then replaces it with an empty
// function.
enum class Behaviour { NoHandler, Removed, Answers, AnswersTwice, Drops, Throws };

} // namespace

Q_DECLARE_METATYPE(Behaviour)

class LocalMessengerPairTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repliesOnceAndLater_data();
    void repliesOnceAndLater();
    void deliversOnTheReceiversThread();
};

void LocalMessengerPairTest::repliesOnceAndLater_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("answered") << Behaviour::Answers << QByteArray("first");
    QTest::newRow("second answer ignored") << Behaviour::AnswersTwice << QByteArray("first");
    // This row and the three after it leave the message unanswered; the sender must still get its
    // one reply, empty, rather than wait forever.
    QTest::newRow("nobody handles the channel") << Behaviour::NoHandler << QByteArray();
    QTest::newRow("handler removed") << Behaviour::Removed << QByteArray();
    QTest::newRow("reply dropped unanswered") << Behaviour::Drops << QByteArray();
    QTest::newRow("handler threw") << Behaviour::Throws << QByteArray();
}

void LocalMessengerPairTest::repliesOnceAndLater()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(QByteArray, expected);

    LocalMessengerPair pair;
    const QString channel = QStringLiteral("korvik_app/notifications");
    QByteArray received;
    if (behaviour != Behaviour::NoHandler) {
        pair.applicationSide().setMessageHandler(
            channel, [behaviour, &received](const QByteArray &message, BinaryMessenger::Reply reply) {
                // Recorded before the throw, so the check for "ping" holds for a failing handler
                // too.
                received = message;
                if (behaviour == Behaviour::Throws)
                    throw std::runtime_error("handler failed");
                if (behaviour == Behaviour::Answers || behaviour == Behaviour::AnswersTwice)
                    reply("first");
                if (behaviour == Behaviour::AnswersTwice)
                    reply("second");
            });
    }
    if (behaviour == Behaviour::Removed)
        pair.applicationSide().setMessageHandler(channel, {});

    QList<QByteArray> replies;
    pair.runnerSide().send(channel, "ping", [&replies](const QByteArray &reply) { replies.append(reply); });
    // Nothing may be delivered inside send() itself; the reply needs the event loop, which
    // QTRY_COMPARE runs.
    QVERIFY(replies.isEmpty());
    QTRY_COMPARE(replies.size(), 1);
    QCOMPARE(replies.first(), expected);
    if (behaviour != Behaviour::NoHandler && behaviour != Behaviour::Removed)
        QCOMPARE(received, QByteArray("ping"));
    // Nothing more arrives once the queue has drained.
    QCoreApplication::processEvents();
    QCOMPARE(replies.size(), 1);
}

void LocalMessengerPairTest::deliversOnTheReceiversThread()
{
    LocalMessengerPair pair;
    QThread worker;
    worker.start();
    // A QObject can only be moved away by the thread it lives in, so this move is made here and
    // the one back must run on the worker.
    pair.applicationSide().moveToThread(&worker);

    QThread *handlerThread = nullptr;
    QThread *replyThread = nullptr;
    std::optional<QByteArray> answer;
    pair.applicationSide().setMessageHandler(QStringLiteral("c"),
                                             [&handlerThread](const QByteArray &, BinaryMessenger::Reply reply) {
                                                 handlerThread = QThread::currentThread();
                                                 reply("pong");
                                             });
    pair.runnerSide().send(QStringLiteral("c"), "ping", [&](const QByteArray &reply) {
        replyThread = QThread::currentThread();
        answer = reply;
    });
    // The handler stores its thread before it replies, so once the answer is here handlerThread
    // can be read.
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, QByteArray("pong"));
    QCOMPARE(handlerThread, &worker);
    QCOMPARE(replyThread, QThread::currentThread());

    QThread *main = QThread::currentThread();
    // Blocks until the worker has moved the side back, which needs the worker's event loop still
    // running. The pair is then destroyed on the thread both sides live in.
    QMetaObject::invokeMethod(
        &pair.applicationSide(), [&pair, main] { pair.applicationSide().moveToThread(main); },
        Qt::BlockingQueuedConnection);
    worker.quit();
    // A QThread must not be destroyed while it still runs.
    worker.wait();
}

KORVIK_TEST_GUILESS_MAIN(LocalMessengerPairTest)
#include "local_messenger_pair_test.moc"
