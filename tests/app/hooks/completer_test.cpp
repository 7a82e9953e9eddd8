/*
 * Checks the completer, which turns a single result, a value or a failure, into something that
 * coroutines can await. The first complete or fail wins and returns true; later calls return false
 * and change nothing. Copies share one state, and waiters are resumed from the event loop, so a
 * test has to let it run before it looks at a result.
 */
#include "app/hooks/completer.h"

#include "core/errors/errors.h"
#include "test_main.h"

using korvik::app::Completer;

namespace {

// QCoro::waitFor never returns for a task that throws; this one reports the failure.
QCoro::Task<QString> outcome(QCoro::Task<int> task)
{
    // Turns a failure into its message, so that one text column can hold both kinds of result.
    // Only korvik::Error is caught here; another exception would still escape.
    try {
        const int value = co_await task;
        co_return QString::number(value);
    } catch (const korvik::Error &error) {
        co_return error.message();
    }
}

} // namespace

class CompleterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstResultWins_data();
    void firstResultWins();
    void resumesEveryWaiterLater();
};

void CompleterTest::firstResultWins_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("expected");

    QTest::newRow("complete twice") << QStringList{"1", "2"} << "1";
    QTest::newRow("fail, then complete") << QStringList{"fail", "2"} << "Zatvoreno.";
    QTest::newRow("complete, then fail") << QStringList{"3", "fail"} << "3";
}

void CompleterTest::firstResultWins()
{
    QFETCH(QStringList, calls);
    QFETCH(QString, expected);

    Completer<int> completer;
    // Starts waiting before any result exists. The last check awaits again after completion, so
    // both orders are covered.
    auto waiting = outcome(completer.future());
    bool first = true;
    for (const QString &call : calls) {
        const bool taken = call == QLatin1String("fail")
                               ? completer.fail(std::make_exception_ptr(korvik::Error(QStringLiteral("Zatvoreno."))))
                               : completer.complete(call.toInt());
        // Only the first call may be taken. For the calls fail and 2, fail returns true,
        // complete(2) returns false, and the waiter gets the failure's message.
        QCOMPARE(taken, first);
        first = false;
    }
    QCOMPARE(QCoro::waitFor(std::move(waiting)), expected);
    // Awaiting after the fact gives the same result.
    QCOMPARE(QCoro::waitFor(outcome(completer.future())), expected);
}

void CompleterTest::resumesEveryWaiterLater()
{
    Completer<int> completer;
    // Completing the original must also complete the copy and wake the waiter that came through
    // it.
    const Completer<int> copy = completer;
    auto first = outcome(completer.future());
    auto second = outcome(copy.future());
    completer.complete(7);
    // Not from inside complete(): the caller's stack unwinds first.
    QVERIFY(!first.isReady());
    QVERIFY(copy.isCompleted());
    // waitFor runs the event loop, and that is what lets the postponed waiters go on.
    QCOMPARE(QCoro::waitFor(std::move(first)), QStringLiteral("7"));
    QCOMPARE(QCoro::waitFor(std::move(second)), QStringLiteral("7"));
}

KORVIK_TEST_GUILESS_MAIN(CompleterTest)
#include "completer_test.moc"
