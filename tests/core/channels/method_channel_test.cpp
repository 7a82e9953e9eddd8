/*
 * Exercises method channels end to end over an in-process messenger pair. The application's side
 * makes a call, answer() on the runner's side picks a way of answering by the method's name, and
 * the decoded response is compared with the one the table expects. Further tests cover a channel's
 * lifetime, events that want no reply, and malformed bytes, which are put straight on the
 * messenger of one side to see how the channel on the other takes them.
 */
#include "channel_test_values.h"
#include "core/channels/local_messenger_pair.h"
#include "core/channels/method_channel.h"
#include "core/errors/errors.h"
#include "task_wait.h"
#include "test_main.h"

#include <QTimer>

using korvik::channels::BinaryMessenger;
using korvik::channels::EncodableList;
using korvik::channels::EncodableValue;
using korvik::channels::LocalMessengerPair;
using korvik::channels::MethodCall;
using korvik::channels::MethodChannel;
using korvik::channels::MethodResponse;
using korvik::channels::MethodResult;
using korvik::channels::StandardMethodCodec;
using korvik::testsupport::waitForTask;

namespace {

// Both ends must use the same name, since messages find their handler by it.
const QString agentChannel = QStringLiteral("korvik_app/desktop_agent");

// The runner's side of the test channel: one method per way of answering.
void answer(const MethodCall &call, MethodResult result)
{
    const QString &method = call.method;
    if (method == QLatin1String("echo")) {
        result.success(call.arguments);
    } else if (method == QLatin1String("startup")) {
        result.error(QStringLiteral("startup_failed"), QStringLiteral("Windows startup registration failed"));
    } else if (method == QLatin1String("details")) {
        result.error(QStringLiteral("notifications_unavailable"), std::nullopt, EncodableList{EncodableValue("x")});
    } else if (method == QLatin1String("later")) {
        // The lambda keeps its own copy of the result, so the call can still be answered after the
        // handler has returned. It is mutable because answering needs a result that is not const.
        QTimer::singleShot(0, [result]() mutable { result.success(EncodableValue("kasnije")); });
    } else if (method == QLatin1String("twice")) {
        result.success(std::int32_t{1});
        // Comes too late: the table expects only the success with 1 to arrive.
        result.error(QStringLiteral("late"));
    } else if (method == QLatin1String("drop")) {
        // The result goes out of scope unanswered, and the caller must then see "not implemented"
        // instead of waiting.
        return;
    } else if (method == QLatin1String("throw")) {
        // Thrown before any answer, so the caller must get an error with the code "error" and this
        // text as its message.
        throw korvik::StateError(QStringLiteral("Prozor nije spreman."));
    } else if (method == QLatin1String("throwAfterAnswer")) {
        result.success(true);
        // The answer has already been given, so this exception must not turn the success into an
        // error.
        throw korvik::StateError(QStringLiteral("Prozor nije spreman."));
    } else {
        result.notImplemented();
    }
}

} // namespace

class MethodChannelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersThroughThePair_data();
    void answersThroughThePair();
    void unhandledChannelIsNotImplemented();
    void sendsEventsWithoutReply();
    void malformedReplyThrows();
    void malformedCallIsAnsweredWithError();
};

void MethodChannelTest::answersThroughThePair_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<EncodableValue>("arguments");
    QTest::addColumn<MethodResponse>("expected");

    // One value of each kind that encoding could spoil: 2 to the power 40 does not fit in 32 bits,
    // the text is not plain ASCII, and 0.25 is exact in binary, so it can be compared for
    // equality.
    const EncodableValue list = EncodableList{std::int64_t{1} << 40, EncodableValue("Đak"), 0.25};
    QTest::newRow("success") << QStringLiteral("echo") << list << MethodResponse::success(list);
    QTest::newRow("success without value") << QStringLiteral("echo") << EncodableValue() << MethodResponse::success();
    QTest::newRow("error with message") << QStringLiteral("startup") << EncodableValue(true)
                                        << MethodResponse::failure(
                                               QStringLiteral("startup_failed"),
                                               QStringLiteral("Windows startup registration failed"));
    // The message is absent here, not empty, and must still be absent after the round trip.
    QTest::newRow("error with details") << QStringLiteral("details") << EncodableValue()
                                        << MethodResponse::failure(QStringLiteral("notifications_unavailable"),
                                                                   std::nullopt, EncodableList{EncodableValue("x")});
    QTest::newRow("answered after the handler returned")
        << QStringLiteral("later") << EncodableValue() << MethodResponse::success(EncodableValue("kasnije"));
    // No branch of answer() knows this name, so it falls through to notImplemented().
    QTest::newRow("not implemented") << QStringLiteral("unknown") << EncodableValue()
                                     << MethodResponse::notImplemented();
    QTest::newRow("first answer wins") << QStringLiteral("twice") << EncodableValue()
                                       << MethodResponse::success(std::int32_t{1});
    QTest::newRow("dropped unanswered") << QStringLiteral("drop") << EncodableValue()
                                        << MethodResponse::notImplemented();
    QTest::newRow("handler threw") << QStringLiteral("throw") << EncodableValue()
                                   << MethodResponse::failure(QStringLiteral("error"),
                                                              QStringLiteral("Prozor nije spreman."));
    QTest::newRow("threw after answering")
        << QStringLiteral("throwAfterAnswer") << EncodableValue() << MethodResponse::success(true);
}

void MethodChannelTest::answersThroughThePair()
{
    QFETCH(QString, method);
    QFETCH(EncodableValue, arguments);
    QFETCH(MethodResponse, expected);

    LocalMessengerPair pair;
    MethodChannel runner(pair.runnerSide(), agentChannel);
    MethodChannel application(pair.applicationSide(), agentChannel);
    bool handled = false;
    runner.setMethodCallHandler([&handled](const MethodCall &call, MethodResult result) {
        handled = true;
        answer(call, std::move(result));
    });

    auto call = application.invokeMethod(method, arguments);
    // The handler must not run inside invokeMethod(); it gets its turn while waitForTask() waits.
    QVERIFY(!handled);
    QCOMPARE(waitForTask(std::move(call)), expected);
    QVERIFY(handled);
}

void MethodChannelTest::unhandledChannelIsNotImplemented()
{
    LocalMessengerPair pair;
    MethodChannel application(pair.applicationSide(), QStringLiteral("korvik_app/notifications"));
    {
        // The inner scope ends the runner's channel while the pair and the application's channel
        // live on, so the two calls differ only in whether a handler is there.
        MethodChannel runner(pair.runnerSide(), QStringLiteral("korvik_app/notifications"));
        runner.setMethodCallHandler(answer);
        QCOMPARE(waitForTask(application.invokeMethod(QStringLiteral("echo"), true)), MethodResponse::success(true));
    }
    // The channel took its handler with it.
    QCOMPARE(waitForTask(application.invokeMethod(QStringLiteral("echo"), true)), MethodResponse::notImplemented());
}

void MethodChannelTest::sendsEventsWithoutReply()
{
    LocalMessengerPair pair;
    MethodChannel runner(pair.runnerSide(), agentChannel);
    MethodChannel application(pair.applicationSide(), agentChannel);
    QStringList events;
    application.setMethodCallHandler([&events](const MethodCall &call, MethodResult result) {
        events.append(call.method);
        // Answered as usual, although the sender has asked for no reply.
        result.success();
    });

    runner.invokeMethodWithoutReply(QStringLiteral("close"));
    runner.invokeMethodWithoutReply(QStringLiteral("quit"));
    QVERIFY(events.isEmpty());
    // Compares the whole list, so the events must also arrive in the order they were sent.
    QTRY_COMPARE(events, QStringList({QStringLiteral("close"), QStringLiteral("quit")}));
}

void MethodChannelTest::malformedReplyThrows()
{
    LocalMessengerPair pair;
    // Set on the messenger itself, so the reply reaches the application's channel without having
    // passed through an encoder.
    pair.runnerSide().setMessageHandler(agentChannel,
                                        [](const QByteArray &, BinaryMessenger::Reply reply) { reply("\x02"); });
    MethodChannel application(pair.applicationSide(), agentChannel);
    try {
        waitForTask(application.invokeMethod(QStringLiteral("status")));
        // QFAIL records the failure and returns; it throws nothing the handler below could catch.
        QFAIL("accepted a malformed reply");
    } catch (const korvik::FormatError &failure) {
        // The number in the message is the reply's single byte, 2.
        QCOMPARE(failure.message(), QStringLiteral("Odgovor na kanalu ima nepoznatu oznaku 2."));
    }
}

void MethodChannelTest::malformedCallIsAnsweredWithError()
{
    LocalMessengerPair pair;
    MethodChannel runner(pair.runnerSide(), agentChannel);
    runner.setMethodCallHandler(answer);

    // Tells "no reply yet" from a reply that is empty.
    std::optional<QByteArray> reply;
    // Sent past MethodChannel, which would only produce well-formed calls. The sender must still
    // get a reply.
    pair.applicationSide().send(agentChannel, QByteArray::fromHex("03 01000000 00"),
                                [&reply](const QByteArray &bytes) { reply = bytes; });
    QTRY_VERIFY(reply.has_value());
    // This error comes from decoding the call; answer() has no branch that gives it.
    QCOMPARE(StandardMethodCodec::decodeResponse(*reply),
             MethodResponse::failure(QStringLiteral("error"),
                                     QStringLiteral("Poziv metode na kanalu ne počinje imenom metode.")));
}

KORVIK_TEST_GUILESS_MAIN(MethodChannelTest)
#include "method_channel_test.moc"
