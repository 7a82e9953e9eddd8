/*
 * Tests three parts of reading from SEF: cutting a period into date windows, turning a Retry-After
 * value into a delay, and repeating a read after a rate limit. The first two are static functions,
 * checked mainly from data tables. The retry test runs coroutines to their end with waitForTask
 * and hands in a wait that only records durations, so an hour's delay costs no time. Its scenarios
 * share one recorder and one call counter, which are reset wherever the next check depends on
 * them.
 */
#include "core/errors/errors.h"
#include "features/invoices/data/sef/sef_demo_sales_read_client.h"
#include "features/invoices/data/sef/sef_read_retry.h"
#include "task_wait.h"
#include "test_main.h"

using korvik::ArgumentError;
using korvik::DateTime;
using korvik::invoices::SefDemoSalesReadClient;
using korvik::invoices::SefDiscoveryWindow;
using korvik::invoices::SefReadException;
using korvik::invoices::SefReadFailure;
using korvik::invoices::SefReadRetry;
using korvik::testsupport::waitForTask;
using std::chrono::milliseconds;
using std::chrono::seconds;

using Windows = QList<SefDiscoveryWindow>;
using Delay = std::optional<milliseconds>;

namespace {

// Waits no time and notes every wait.
struct RecordingWait
{
    QList<milliseconds> waits;
    // The returned function holds a pointer to this recorder, so the recorder has to stay alive
    // and in place for as long as a retry may call it.
    korvik::invoices::SefWait function()
    {
        return [this](milliseconds duration) -> QCoro::Task<> {
            waits.append(duration);
            co_return;
        };
    }
};

// Fails through the task, not out of the call: the co_return is never reached but makes this a
// coroutine, so the exception is kept and thrown when the task is awaited. The failure is passed
// by value to live in the coroutine frame, while calls must outlive the task.
QCoro::Task<int> failing(int &calls, SefReadException failure)
{
    ++calls;
    throw failure;
    co_return 0;
}

} // namespace

class SefReadRetryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutsThePeriodIntoWindows_data();
    void cutsThePeriodIntoWindows();
    void parsesRetryAfter_data();
    void parsesRetryAfter();
    void retriesRateLimitsOnly();
};

void SefReadRetryTest::cutsThePeriodIntoWindows_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<Windows>("windows");
    // Both ends of a window are inclusive, so one day gives a window with equal ends. A window
    // holds at most 28 days: 1 to 28 January fits in one, and the 29th opens a second.
    QTest::newRow("one day") << QDate(2026, 3, 1) << QDate(2026, 3, 1)
                             << Windows{{QDate(2026, 3, 1), QDate(2026, 3, 1)}};
    QTest::newRow("28 days") << QDate(2026, 1, 1) << QDate(2026, 1, 28)
                             << Windows{{QDate(2026, 1, 1), QDate(2026, 1, 28)}};
    QTest::newRow("29 days") << QDate(2026, 1, 1) << QDate(2026, 1, 29)
                             << Windows{{QDate(2026, 1, 1), QDate(2026, 1, 28)},
                                        {QDate(2026, 1, 29), QDate(2026, 1, 29)}};
}

void SefReadRetryTest::cutsThePeriodIntoWindows()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(Windows, windows);
    QCOMPARE(SefDemoSalesReadClient::discoveryWindows(first, last), windows);

    const QDate start(2016, 1, 1);
    // The two ends may lie at most 3,660 days apart. Each window starts the day after the previous
    // one ends, so no day is read twice or left out.
    const Windows longest = SefDemoSalesReadClient::discoveryWindows(start, start.addDays(3660));
    QCOMPARE(longest.last().to, start.addDays(3660));
    for (qsizetype i = 1; i < longest.size(); ++i)
        QCOMPARE(longest.at(i).from, longest.at(i - 1).to.addDays(1));
    try {
        SefDemoSalesReadClient::discoveryWindows(start, start.addDays(3661));
        QFAIL("3,661 days passed");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("Period mora biti od 1 dana do 10 godina."));
    }
    QVERIFY_THROWS_EXCEPTION(ArgumentError, SefDemoSalesReadClient::discoveryWindows(start, start.addDays(-1)));
}

void SefReadRetryTest::parsesRetryAfter_data()
{
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<Delay>("delay");
    // Sun, 06 Nov 1994 08:49:37 GMT, and "now" two minutes before it.
    QTest::newRow("no header") << std::optional<QString>() << Delay();
    // An empty Delay means no usable value and is not the same as zero. Blanks are trimmed, so " 7
    // " gives 7,000 ms, while a negative number, a fraction or a word gives no delay.
    QTest::newRow("120") << std::optional<QString>("120") << Delay(seconds(120));
    QTest::newRow("-5") << std::optional<QString>("-5") << Delay();
    QTest::newRow("blanks around 7") << std::optional<QString>(" 7 ") << Delay(seconds(7));
    QTest::newRow("0") << std::optional<QString>("0") << Delay(seconds(0));
    QTest::newRow("a word") << std::optional<QString>("soon") << Delay();
    QTest::newRow("1.5") << std::optional<QString>("1.5") << Delay();
    // The three HTTP date forms name the same moment, 120 s after now. A past moment gives zero,
    // not a negative delay; 31 February and hour 24 are refused, not rolled over.
    QTest::newRow("IMF fixdate") << std::optional<QString>("Sun, 06 Nov 1994 08:49:37 GMT") << Delay(seconds(120));
    QTest::newRow("RFC 850") << std::optional<QString>("Sunday, 06-Nov-94 08:49:37 GMT") << Delay(seconds(120));
    QTest::newRow("asctime") << std::optional<QString>("Sun Nov  6 08:49:37 1994") << Delay(seconds(120));
    QTest::newRow("a past date") << std::optional<QString>("Sat, 05 Nov 1994 08:49:37 GMT") << Delay(seconds(0));
    QTest::newRow("another zone") << std::optional<QString>("Sun, 06 Nov 1994 08:49:37 CET") << Delay();
    QTest::newRow("31 February") << std::optional<QString>("Sun, 31 Feb 1994 08:49:37 GMT") << Delay();
    QTest::newRow("hour 24") << std::optional<QString>("Sun, 06 Nov 1994 24:49:37 GMT") << Delay();
}

void SefReadRetryTest::parsesRetryAfter()
{
    QFETCH(std::optional<QString>, value);
    QFETCH(Delay, delay);
    const DateTime now = DateTime::utc(1994, 11, 6, 8, 47, 37);
    QCOMPARE(SefReadException::parseRetryAfter(value, now), delay);
}

void SefReadRetryTest::retriesRateLimitsOnly()
{
    RecordingWait recorder;
    const SefReadRetry retry(recorder.function());
    int calls = 0;

    // Four 429s without a delay: 3, 6, 12 and 24 s, then the fourth failure.
    std::function<QCoro::Task<int>()> limited = [&calls] {
        return failing(calls, SefReadException(SefReadFailure::rateLimited, 429));
    };
    try {
        waitForTask(retry.run(limited));
        QFAIL("four rate limits passed");
    } catch (const SefReadException &failure) {
        QCOMPARE(failure.failure(), SefReadFailure::rateLimited);
    }
    // A wait follows each failed call, the last one included, so four calls make four waits.
    QCOMPARE(calls, 4);
    QCOMPARE(recorder.waits, (QList<milliseconds>{seconds(3), seconds(6), seconds(12), seconds(24)}));

    // Retry-After 0 waits 1 s; an hour and more waits an hour; then the read passes.
    recorder.waits.clear();
    calls = 0;
    std::function<QCoro::Task<int>()> thenPasses = [&calls]() -> QCoro::Task<int> {
        ++calls;
        if (calls == 1)
            throw SefReadException(SefReadFailure::rateLimited, 429, std::nullopt, std::nullopt, milliseconds(0));
        if (calls == 2)
            throw SefReadException(SefReadFailure::rateLimited, 429, std::nullopt, std::nullopt, seconds(86400));
        co_return 42;
    };
    QCOMPARE(waitForTask(retry.run(thenPasses)), 42);
    // The given delays replace the 3 s and 6 s steps, after being held to the limits: 86,400 s
    // becomes 3,600 s.
    QCOMPARE(recorder.waits, (QList<milliseconds>{seconds(1), std::chrono::hours(1)}));

    // A timeout goes on at once, without a wait.
    recorder.waits.clear();
    calls = 0;
    std::function<QCoro::Task<int>()> timeout = [&calls] {
        return failing(calls, SefReadException(SefReadFailure::timeout));
    };
    QVERIFY_THROWS_EXCEPTION(SefReadException, waitForTask(retry.run(timeout)));
    QCOMPARE(calls, 1);
    QVERIFY(recorder.waits.isEmpty());

    // A wait given to the run replaces the retry's own.
    RecordingWait other;
    calls = 0;
    QVERIFY_THROWS_EXCEPTION(SefReadException, waitForTask(retry.run(limited, other.function())));
    // Four waits again: the attempt count starts afresh with each run, even on the same retry
    // object.
    QCOMPARE(other.waits.size(), 4);
    QVERIFY(recorder.waits.isEmpty());
}

KORVIK_TEST_GUILESS_MAIN(SefReadRetryTest)
#include "sef_read_retry_test.moc"
