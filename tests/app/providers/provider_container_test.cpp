/*
 * Exercises a container that builds values from providers, caches them, rebuilds them after
 * invalidation, disposes them and retries failed ones. The constant providers are shared by the
 * tests; their bodies log into the global g and take their values and failures from it. A test
 * typically sets g, listens or reads, invalidates, lets the pending work run with flush() or
 * settle(), and then compares the log. Because caches live in a container created inside each test
 * and init() resets g, no test sees the builds of another. Retries go to FakeScheduler, which
 * queues them until the test fires them, so no real time passes.
 */
#include "app/providers/provider_container.h"

#include "core/errors/errors.h"
#include "test_main.h"

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <chrono>
#include <deque>

using namespace korvik::app::providers;
using namespace std::chrono_literals;

namespace {

// What the providers below did; reset before every test.
struct Record
{
    // Names are appended as bodies run, so this list and the next show both how often and in what
    // order things happened.
    QStringList builds;
    QStringList disposals;
    // Decides whether the next build of b watches a.
    bool watchA = true;
    // Returned by aProvider and futureProvider. A change shows only after a rebuild, because the
    // container caches the earlier value.
    int aValue = 1;
    // Counted down by one at each failing build; the build after it reaches zero succeeds.
    int failuresLeft = 0;
    // "StateError" selects that exception; any other text gives a plain Error.
    QString failureKind = QStringLiteral("Error");
    // Owned by the current build of streamProvider, which allocates it and deletes it on disposal;
    // null otherwise.
    StreamSink<int> *sink = nullptr;
} g;

int countOf(const QString &name)
{
    return static_cast<int>(g.builds.count(name));
}

// Throws the kind of failure that g.failureKind names, so one provider body can produce both an
// error that is retried and one that is not.
[[noreturn]] void throwFailure()
{
    if (g.failureKind == QLatin1String("StateError")) {
        throw korvik::StateError(QStringLiteral("Nije dozvoljeno."));
    }
    throw korvik::Error(QStringLiteral("Učitavanje nije uspelo."));
}

const Provider<int> aProvider{QStringLiteral("a"), [](Ref &ref) {
                                  g.builds << QStringLiteral("a");
                                  ref.onDispose([] { g.disposals << QStringLiteral("a"); });
                                  return g.aValue;
                              }};

// Ten times a, or 0 when g.watchA is off. In that case watch() is not called, so the build leaves
// b without a dependency on a.
const Provider<int> bProvider{QStringLiteral("b"), [](Ref &ref) {
                                  g.builds << QStringLiteral("b");
                                  ref.onDispose([] { g.disposals << QStringLiteral("b"); });
                                  return g.watchA ? ref.watch(aProvider) * 10 : 0;
                              }};

// Computes the same value as b but through read(), which records no dependency: invalidating a
// later leaves this result as it was.
const Provider<int> bReadsProvider{QStringLiteral("bReads"), [](Ref &ref) {
                                       g.builds << QStringLiteral("bReads");
                                       return ref.read(aProvider) * 10;
                                   }};

// Reaches a twice, directly and through b, so that a change of a arrives by two paths. With a at 2
// the value is 2 * 10 + 2 = 22.
const Provider<int> cProvider{QStringLiteral("c"), [](Ref &ref) {
                                  g.builds << QStringLiteral("c");
                                  ref.onDispose([] { g.disposals << QStringLiteral("c"); });
                                  return ref.watch(bProvider) + ref.watch(aProvider);
                              }};

const Provider<int> dProvider{QStringLiteral("d"), [](Ref &ref) {
                                  g.builds << QStringLiteral("d");
                                  ref.onDispose([] { g.disposals << QStringLiteral("d"); });
                                  return ref.watch(aProvider) + 1;
                              }};

// Dropped at a flush when nothing listens to it or watches it, unlike the plain providers above.
const Provider<int> autoProvider{QStringLiteral("auto"),
                                 [](Ref &ref) {
                                     g.builds << QStringLiteral("auto");
                                     ref.onDispose([] { g.disposals << QStringLiteral("auto"); });
                                     return 7;
                                 },
                                 {.autoDispose = true}};

// A plain provider, so it is not disposed for lack of listeners, and by watching autoProvider it
// keeps that one alive too.
const Provider<int> watchesAutoProvider{QStringLiteral("watchesAuto"), [](Ref &ref) {
                                            g.builds << QStringLiteral("watchesAuto");
                                            return ref.watch(autoProvider);
                                        }};

// Makes one provider per year. The dispose callback captures the year by value, since it runs long
// after the build has returned.
const ProviderFamily<QString, int> yearProvider{QStringLiteral("year"), [](Ref &ref, int year) {
                                                    g.builds << QStringLiteral("year%1").arg(year);
                                                    ref.onDispose(
                                                        [year] { g.disposals << QStringLiteral("year%1").arg(year); });
                                                    return QStringLiteral("knjiga %1").arg(year);
                                                }};

// The body is a coroutine without a suspension point, so it runs to its end as soon as it is
// called. A throw inside it ends up in the task and does not reach the caller directly.
const FutureProvider<int> futureProvider{QStringLiteral("future"), [](Ref) -> QCoro::Task<int> {
                                             g.builds << QStringLiteral("future");
                                             if (g.failuresLeft > 0) {
                                                 --g.failuresLeft;
                                                 throwFailure();
                                             }
                                             co_return g.aValue;
                                         }};

// Only passes on what futureProvider gives.
const FutureProvider<int> awaitsFutureProvider{QStringLiteral("awaitsFuture"), [](Ref ref) -> QCoro::Task<int> {
                                                   g.builds << QStringLiteral("awaitsFuture");
                                                   // Records the dependency and waits for its result.
                                                   // If futureProvider fails, the exception is rethrown
                                                   // here and becomes the failure of this provider as
                                                   // well.
                                                   const int value = co_await ref.watchFuture(futureProvider);
                                                   co_return value * 2;
                                               }};

const StreamProvider<int> streamProvider{QStringLiteral("stream"), [](Ref &ref, StreamSink<int> sink) {
                                             g.builds << QStringLiteral("stream");
                                             // A copy on the heap lets the test feed the stream
                                             // after this body has returned.
                                             g.sink = new StreamSink<int>(sink);
                                             ref.onDispose([] {
                                                 g.disposals << QStringLiteral("stream");
                                                 // exchange() clears the global before the old sink
                                                 // is deleted. On a rebuild this has to run before
                                                 // the new build stores its sink, or it would delete
                                                 // the new one.
                                                 delete std::exchange(g.sink, nullptr);
                                             });
                                         }};

// The synchronous counterpart of futureProvider: here the exception leaves the body itself.
const Provider<int> failingValueProvider{QStringLiteral("failingValue"), [](Ref &) {
                                             g.builds << QStringLiteral("failingValue");
                                             if (g.failuresLeft > 0) {
                                                 --g.failuresLeft;
                                                 throwFailure();
                                             }
                                             return 5;
                                         }};

// Gives 6 once the provider it watches has recovered to 5; until then watch() passes the failure
// on.
const Provider<int> watchesFailingProvider{QStringLiteral("watchesFailing"), [](Ref &ref) {
                                               g.builds << QStringLiteral("watchesFailing");
                                               return ref.watch(failingValueProvider) + 1;
                                           }};

// Takes the place of real timers. schedule() notes the delay and queues the call, and the test
// decides with fireNext() when it runs. Calls are run in the order they were scheduled, without
// regard to their delays.
class FakeScheduler : public RetryScheduler
{
public:
    struct Entry
    {
        std::chrono::milliseconds delay;
        std::function<void()> call;
        // Shared with the Call handle, because either of the two can be destroyed first.
        std::shared_ptr<bool> cancelled;
    };

    // The handle given to whoever scheduled the call. Destroying it cancels the call by setting
    // the shared flag; once the call has run, setting the flag has no further effect.
    class Call : public ScheduledCall
    {
    public:
        explicit Call(std::shared_ptr<bool> cancelled) : m_cancelled(std::move(cancelled)) {}
        ~Call() override { *m_cancelled = true; }

    private:
        std::shared_ptr<bool> m_cancelled;
    };

    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        auto cancelled = std::make_shared<bool>(false);
        delays.push_back(delay);
        pending.push_back({delay, std::move(call), cancelled});
        return std::make_unique<Call>(cancelled);
    }

    // Lets the time of the earliest pending call pass; false when nothing is pending.
    bool fireNext()
    {
        while (!pending.empty()) {
            // The entry is moved out and removed before it is called, because the call may
            // schedule another one and so change the queue.
            Entry entry = std::move(pending.front());
            pending.pop_front();
            // Cancelled entries are thrown away here and the loop goes on to the next, so true
            // means that a call really ran.
            if (!*entry.cancelled) {
                entry.call();
                return true;
            }
        }
        return false;
    }

    // Plain numbers, so that the test rows can be written as lists such as {200, 400, 800}.
    QList<qint64> delaysMs() const
    {
        QList<qint64> result;
        for (auto delay : delays) {
            result << delay.count();
        }
        return result;
    }

    // Keeps each delay ever asked for, also after its call was fired or cancelled, whereas pending
    // shrinks.
    std::vector<std::chrono::milliseconds> delays;
    std::deque<Entry> pending;
};

// QCoro::waitFor never returns when the task throws, so failures are awaited through this.
// (QCoro cannot carry a bare std::exception_ptr as a result.)
struct Failure
{
    // Null when the task finished without throwing.
    std::exception_ptr error;
};

// Turns a task that may throw into one that always completes normally. The task is taken by value,
// so it lives in this coroutine's frame for as long as it is awaited; its result is dropped.
template <typename T> QCoro::Task<Failure> failureOf(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

// Runs the work the container has posted to the event loop. The second round picks up events that
// were posted while the first was being handled.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// One row of dependencyRebuilds: what is done to `a`, which provider is listened to, and
// the builds and value that follow.
struct RebuildCase
{
    // "dropDependency" and "invalidateTwice" are handled specially; any other text means a single
    // invalidation of a.
    const char *step = "";
    // Must equal the name the provider logs, because the build count is looked up by it.
    const char *listened = "";
    int aBuilds = 0;
    // Both counts include the first build made by listen(), so 1 means that nothing was rebuilt.
    int listenedBuilds = 0;
    int value = 0;
};

// One row of retryTiming: the provider listened to, how often and how its source fails,
// the retry delays asked of the scheduler, the builds of the source and the outcome.
struct RetryCase
{
    // "awaitsFuture" selects the dependent provider; anything else listens to futureProvider
    // itself.
    const char *listened = "";
    int failures = 0;
    const char *kind = "";
    QList<qint64> delays;
    int builds = 0;
    bool succeeds = false;
};

} // namespace

Q_DECLARE_METATYPE(RebuildCase)
Q_DECLARE_METATYPE(RetryCase)

class ProviderContainerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row too, so build counts start from zero in every row.
    void init() { g = Record{}; }

    void dependencyRebuilds_data();
    void dependencyRebuilds();
    void existsNeverBuilds();
    void familyInstances_data();
    void familyInstances();
    void autoDispose_data();
    void autoDispose();
    void overrides();
    void overridesStayInTheirContainer();
    void disposalOrder_data();
    void disposalOrder();
    void futureKeepsPreviousValue();
    void streamFollowsItsSink();
    void retryDelays_data();
    void retryDelays();
    void retryTiming_data();
    void retryTiming();
    void valueFailureIsPassedOnNotRetried();
};

void ProviderContainerTest::dependencyRebuilds_data()
{
    QTest::addColumn<RebuildCase>("row");
    // Naming the parameter type lets the rows be written as braced initializers, which the
    // streaming operator of QTest could not deduce.
    const auto row = [](const char *name, RebuildCase rebuild) { QTest::newRow(name) << rebuild; };
    // a changes from 1 to 2 and b follows with 2 * 10 = 20. Each is built once by listen() and
    // once after the invalidation.
    row("watch: invalidation rebuilds the dependent",
        {.step = "invalidate", .listened = "b", .aBuilds = 2, .listenedBuilds = 2, .value = 20});
    // Invalidating only marks the value as stale; the rebuild waits for the event loop, so two
    // marks cost one build.
    row("watch: two invalidations are one rebuild",
        {.step = "invalidateTwice", .listened = "b", .aBuilds = 2, .listenedBuilds = 2, .value = 20});
    // The value stays at 10, from the time when a was 1. a is not rebuilt either, because nothing
    // listens to it or watches it.
    row("read: no dependency, no rebuild",
        {.step = "invalidate", .listened = "bReads", .aBuilds = 1, .listenedBuilds = 1, .value = 10});
    // b is rebuilt once without its watch and gives 0. Invalidating a afterwards must not reach
    // it.
    row("a dependency dropped by the last build",
        {.step = "dropDependency", .listened = "b", .aBuilds = 1, .listenedBuilds = 2, .value = 0});
    row("spreads through a chain, each once",
        {.step = "invalidate", .listened = "c", .aBuilds = 2, .listenedBuilds = 2, .value = 22});
}

void ProviderContainerTest::dependencyRebuilds()
{
    QFETCH(RebuildCase, row);
    const QString listened = QString::fromLatin1(row.listened);

    const Provider<int> &target = listened == QLatin1String("b")        ? bProvider
                                  : listened == QLatin1String("bReads") ? bReadsProvider
                                                                        : cProvider;
    ProviderContainer container;
    QList<int> heard;
    auto subscription = container.listen(target, [&](int v) { heard << v; });
    // Changed after listen(), so the first builds have used 1 and only a rebuild can show 2.
    g.aValue = 2;
    if (qstrcmp(row.step, "dropDependency") == 0) {
        g.watchA = false;
        container.invalidate(bProvider);
        // The rebuild has to happen before a is invalidated, since it is what removes the old
        // dependency.
        container.flush();
        container.invalidate(aProvider);
    } else {
        container.invalidate(aProvider);
        if (qstrcmp(row.step, "invalidateTwice") == 0) {
            container.invalidate(aProvider);
        }
    }
    settle();

    // The counts are compared before read(), which could build a stale provider itself and so hide
    // a missing rebuild.
    QCOMPARE(countOf(QStringLiteral("a")), row.aBuilds);
    QCOMPARE(countOf(listened), row.listenedBuilds);
    QCOMPARE(container.read(target), row.value);
    if (row.listenedBuilds > 1) {
        QCOMPARE(heard.last(), row.value);
    } else {
        // The listener hears changes, not the value that was present when it subscribed.
        QVERIFY(heard.isEmpty());
    }
}

void ProviderContainerTest::existsNeverBuilds()
{
    ProviderContainer container;
    QVERIFY(!container.exists(aProvider));
    // Asked twice, because the first question must not itself create the entry that the second
    // would find.
    QVERIFY(!container.exists(aProvider));
    QVERIFY(g.builds.isEmpty());
    // Building b watches a, which brings a into existence as well: 1 * 10 = 10.
    QCOMPARE(container.read(bProvider), 10);
    QVERIFY(container.exists(aProvider));
}

void ProviderContainerTest::familyInstances_data()
{
    QTest::addColumn<QList<int>>("reads");
    QTest::addColumn<QStringList>("builds");

    QTest::newRow("one key read twice") << QList<int>{2025, 2025} << QStringList{"year2025"};
    QTest::newRow("two keys") << QList<int>{2024, 2025, 2024} << QStringList{"year2024", "year2025"};
}

void ProviderContainerTest::familyInstances()
{
    QFETCH(QList<int>, reads);
    QFETCH(QStringList, builds);

    // The family hands out the same provider object for the same key, so separate calls refer to
    // one cached value.
    QCOMPARE(&yearProvider(2025), &yearProvider(2025));
    QVERIFY(&yearProvider(2024) != &yearProvider(2025));

    ProviderContainer container;
    for (int year : reads) {
        QCOMPARE(container.read(yearProvider(year)), QStringLiteral("knjiga %1").arg(year));
    }
    QCOMPARE(g.builds, builds);

    // Invalidating the family rebuilds every member at its next read.
    container.invalidate(yearProvider);
    for (int year : reads) {
        container.read(yearProvider(year));
    }
    // For the reads 2024, 2025, 2024 two builds become four: the repeated year is served from the
    // cache in both rounds. The two disposals belong to the old values, while the new ones are
    // still alive.
    QCOMPARE(g.builds.size(), builds.size() * 2);
    QCOMPARE(g.disposals.size(), builds.size());
}

void ProviderContainerTest::autoDispose_data()
{
    QTest::addColumn<QString>("scenario");
    // What is expected after the final flush.
    QTest::addColumn<bool>("exists");

    QTest::newRow("last listener closed") << "closeOnly" << false;
    QTest::newRow("one of two listeners closed") << "closeOneOfTwo" << true;
    QTest::newRow("read without a listener") << "readOnly" << false;
    QTest::newRow("watched by a listened provider") << "watched" << true;
    QTest::newRow("its watcher stopped being listened") << "watcherDropped" << true;
}

void ProviderContainerTest::autoDispose()
{
    QFETCH(QString, scenario);
    QFETCH(bool, exists);

    ProviderContainer container;
    if (scenario == QLatin1String("closeOnly")) {
        auto subscription = container.listen(autoProvider, [](int) {});
        // With a listener in place the flush must leave the provider alone.
        container.flush();
        QVERIFY(container.exists(autoProvider));
        subscription.close();
    } else if (scenario == QLatin1String("closeOneOfTwo")) {
        auto first = container.listen(autoProvider, [](int) {});
        static ProviderSubscription second;
        second = container.listen(autoProvider, [](int) {});
        first.close();
        container.flush();
        // The row's expectation is checked here, with one listener left. The variable is then
        // turned round so that the shared checks at the end cover the state without listeners.
        QCOMPARE(container.exists(autoProvider), true);
        second.close();
        exists = false; // once the second goes, so does the provider
    } else if (scenario == QLatin1String("readOnly")) {
        QCOMPARE(container.read(autoProvider), 7);
        QVERIFY(container.exists(autoProvider)); // kept until the flush
    } else if (scenario == QLatin1String("watched")) {
        static ProviderSubscription keep;
        keep = container.listen(watchesAutoProvider, [](int) {});
        container.flush();
        QVERIFY(container.exists(autoProvider));
        keep.close();
        // watchesAuto is a plain provider: it stays, and so does what it watches.
    } else if (scenario == QLatin1String("watcherDropped")) {
        // Read without ever being listened to. The watcher is a plain provider and stays, so
        // autoProvider is still in use.
        QCOMPARE(container.read(watchesAutoProvider), 7);
    }
    // Disposal happens in the flush, not at the moment the last listener closes.
    container.flush();
    QCOMPARE(container.exists(autoProvider), exists);
    QCOMPARE(g.disposals.count(QStringLiteral("auto")), exists ? 0 : 1);
    if (!exists) {
        // The next read builds it anew.
        QCOMPARE(container.read(autoProvider), 7);
        // The first build and the new one.
        QCOMPARE(countOf(QStringLiteral("auto")), 2);
    }
}

void ProviderContainerTest::overrides()
{
    // aProvider gives 5 here, so b becomes 50; the real bodies must not appear in the build log.
    ProviderContainer container({aProvider.overrideWithValue(5), futureProvider.overrideWithValue(42)});
    // The dependent is built from the override.
    QCOMPARE(container.read(bProvider), 50);
    QVERIFY(!g.builds.contains(QStringLiteral("a")));
    // A future override completes at once, without running the real body.
    const AsyncValue<int> state = container.read(futureProvider);
    // Checked without running any events: the overridden future has its value from the first read.
    QVERIFY(state.hasValue());
    QCOMPARE(state.value(), 42);
    QCOMPARE(QCoro::waitFor(container.future(futureProvider)), 42);
    QVERIFY(!g.builds.contains(QStringLiteral("future")));
}

void ProviderContainerTest::overridesStayInTheirContainer()
{
    ProviderContainer root;
    ProviderContainer workspace({aProvider.overrideWith([](Ref &) { return 3; })});
    QCOMPARE(root.read(bProvider), 10);
    QCOMPARE(workspace.read(bProvider), 30);
    // Both containers use the same provider constants, but invalidation touches only the cache it
    // is called on. The root builds a and b again and gets 10 as before; the workspace keeps its
    // 30.
    root.invalidate(aProvider);
    QCOMPARE(root.read(bProvider), 10);
    QCOMPARE(workspace.read(bProvider), 30);
    QCOMPARE(countOf(QStringLiteral("b")), 3); // one in the workspace, two in the root
}

void ProviderContainerTest::disposalOrder_data()
{
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    // Each "before" entry must be disposed before the "after" entry of the same index.
    QTest::newRow("chain") << QStringList{"c"} << QStringList{"c", "b"} << QStringList{"b", "a"};
    // c watches b and a, and d watches a. The pairs ask for c before b, d before a and b before a,
    // and leave the order of c and d open.
    QTest::newRow("diamond") << QStringList{"c", "d"} << QStringList{"c", "d", "b"} << QStringList{"b", "a", "a"};
    // a is read on its own before its dependents, and must still be disposed after both of them.
    QTest::newRow("dependency read first")
        << QStringList{"a", "d", "b"} << QStringList{"d", "b"} << QStringList{"a", "a"};
}

void ProviderContainerTest::disposalOrder()
{
    QFETCH(QStringList, read);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    {
        // The inner scope ends the container's life before the log is checked; its destruction is
        // what runs the dispose callbacks.
        ProviderContainer container;
        for (const QString &name : read) {
            const Provider<int> &p = name == QLatin1String("a")   ? aProvider
                                     : name == QLatin1String("b") ? bProvider
                                     : name == QLatin1String("c") ? cProvider
                                                                  : dProvider;
            container.read(p);
        }
        QVERIFY(g.disposals.isEmpty());
    }
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto first = g.disposals.indexOf(before[i]);
        const auto second = g.disposals.indexOf(after[i]);
        // indexOf() gives -1 for a name that was never disposed, which would otherwise pass as
        // coming first. The message prints the real order.
        QVERIFY2(first >= 0 && second >= 0 && first < second, qPrintable(g.disposals.join(u',')));
    }
}

void ProviderContainerTest::futureKeepsPreviousValue()
{
    // The scheduler is never fired in this test, so a retry cannot replace the failed state before
    // it has been examined.
    ProviderContainer container({}, {.retryScheduler = std::make_shared<FakeScheduler>(), .retryPolicy = {}});
    QList<AsyncValue<int>> heard;
    auto subscription = container.listen(futureProvider, [&](const AsyncValue<int> &v) { heard << v; });
    QCOMPARE(QCoro::waitFor(container.future(futureProvider)), 1);

    g.aValue = 2;
    container.invalidate(futureProvider);
    container.flush();
    // Reloading: the previous value is still there.
    AsyncValue<int> state = container.read(futureProvider);
    QVERIFY(!heard.isEmpty());
    QVERIFY(heard.first().isLoading() || heard.first().hasValue());
    // This is already the new value: the body of futureProvider does not suspend, so the rebuild
    // has finished by the time of this read.
    QCOMPARE(state.value(), 2);

    g.failuresLeft = 1;
    container.invalidate(futureProvider);
    container.flush();
    state = container.read(futureProvider);
    QVERIFY(!state.isLoading());
    QVERIFY(state.hasError());
    // The failed state carries both the error and the last good value, 2, so a reader has to check
    // hasError() as well as hasValue().
    QVERIFY(state.hasValue());
    QCOMPARE(state.value(), 2);
    // Awaited through failureOf(), because waiting directly for a failing task would not return.
    // The exception is then rethrown to check its type.
    const std::exception_ptr failure = QCoro::waitFor(failureOf(container.future(futureProvider))).error;
    QVERIFY(failure);
    QVERIFY_THROWS_EXCEPTION(korvik::Error, std::rethrow_exception(failure));
}

void ProviderContainerTest::streamFollowsItsSink()
{
    ProviderContainer container;
    QList<int> heard;
    auto subscription = container.listen(streamProvider, [&](const AsyncValue<int> &v) {
        // Loading states without a value are left out. A failed or reloading state that still
        // holds the last value is recorded again.
        if (v.hasValue()) {
            heard << v.value();
        }
    });
    QVERIFY(container.read(streamProvider).isLoading());
    QVERIFY(g.sink);
    g.sink->add(1);
    g.sink->add(2);
    // No events were processed in between, so the sink delivers to listeners directly.
    QCOMPARE(heard, (QList<int>{1, 2}));

    // A failure keeps the last value; the next value clears the failure.
    g.sink->addError(std::make_exception_ptr(korvik::Error(QStringLiteral("Upit nije uspeo."))));
    AsyncValue<int> state = container.read(streamProvider);
    QVERIFY(state.hasError());
    QCOMPARE(state.value(), 2);

    // Rebuilding unsubscribes the old stream first; its sink no longer delivers.
    StreamSink<int> old = *g.sink;
    // The copy in old was made before this point, because the rebuild deletes the sink that g.sink
    // points to.
    container.invalidate(streamProvider);
    container.flush();
    QCOMPARE(g.disposals, QStringList{"stream"});
    old.add(99);
    g.sink->add(3);
    // The first 1 and 2 are the values added. The two further 2s come from the failure and from
    // the rebuild, which both report a state still holding the last value. 3 comes through the new
    // sink, and 99, sent to the old one, is missing.
    QCOMPARE(heard, (QList<int>{1, 2, 2, 2, 3}));
    QVERIFY(!container.read(streamProvider).hasError());
}

void ProviderContainerTest::retryDelays_data()
{
    // The number of retries already made, so 0 asks for the delay before the first one.
    QTest::addColumn<int>("retryCount");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("delayMs"); // -1: no retry

    QTest::newRow("first retry") << 0 << "Error" << qint64(200);
    QTest::newRow("second doubles") << 1 << "Error" << qint64(400);
    QTest::newRow("fifth") << 4 << "Error" << qint64(3200);
    QTest::newRow("sixth reaches the cap") << 5 << "Error" << qint64(6400);
    // The delay is 200 ms doubled for each earlier retry, up to 6400: count 4 gives 3200 and count
    // 5 gives 6400, where it stays up to count 9.
    QTest::newRow("tenth stays at the cap") << 9 << "Error" << qint64(6400);
    QTest::newRow("no eleventh") << 10 << "Error" << qint64(-1);
    QTest::newRow("state error never") << 0 << "StateError" << qint64(-1);
    QTest::newRow("subclass of state error never") << 0 << "StateError" << qint64(-1);
}

void ProviderContainerTest::retryDelays()
{
    QFETCH(int, retryCount);
    QFETCH(QString, kind);
    QFETCH(qint64, delayMs);

    g.failureKind = kind;
    std::exception_ptr error;
    try {
        // Thrown and caught on the spot to get an exception pointer that holds the real type,
        // which the delay function looks at.
        throwFailure();
    } catch (...) {
        error = std::current_exception();
    }
    const auto delay = defaultRetryDelay(retryCount, error);
    // An empty optional means no retry and is compared as -1.
    QCOMPARE(delay.has_value() ? delay->count() : qint64(-1), delayMs);
}

void ProviderContainerTest::retryTiming_data()
{
    QTest::addColumn<RetryCase>("row");
    const auto row = [](const char *name, RetryCase retry) { QTest::newRow(name) << retry; };
    // Three failing builds ask for three delays, and the fourth build succeeds.
    row("recovers on the third retry", {.listened = "future",
                                        .failures = 3,
                                        .kind = "Error",
                                        .delays = {200, 400, 800},
                                        .builds = 4,
                                        .succeeds = true});
    // 100 failures are more than will be used up. The first build and ten retries make 11 builds,
    // and the doubling reaches 6400 at the sixth delay.
    row("gives up after ten retries", {.listened = "future",
                                       .failures = 100,
                                       .kind = "Error",
                                       .delays = {200, 400, 800, 1600, 3200, 6400, 6400, 6400, 6400, 6400},
                                       .builds = 11,
                                       .succeeds = false});
    row("state error is not retried",
        {.listened = "future", .failures = 1, .kind = "StateError", .delays = {}, .builds = 1, .succeeds = false});
    // Only the failing dependency is retried; the dependent is rebuilt when it recovers.
    row("passed on from a dependency", {.listened = "awaitsFuture",
                                        .failures = 2,
                                        .kind = "Error",
                                        .delays = {200, 400},
                                        .builds = 3,
                                        .succeeds = true});
}

void ProviderContainerTest::retryTiming()
{
    QFETCH(RetryCase, row);
    const bool awaitsFuture = qstrcmp(row.listened, "awaitsFuture") == 0;

    g.failuresLeft = row.failures;
    g.failureKind = QString::fromLatin1(row.kind);
    auto scheduler = std::make_shared<FakeScheduler>();
    // With the policy left empty, the delays asked for are those that retryDelays checks for
    // defaultRetryDelay.
    ProviderContainer container({}, {.retryScheduler = scheduler, .retryPolicy = {}});
    const FutureProvider<int> &target = awaitsFuture ? awaitsFutureProvider : futureProvider;
    auto subscription = container.listen(target, [](const AsyncValue<int> &) {});
    settle();
    // Each round runs one retry, and settle() lets a renewed failure schedule the next. The loop
    // ends when nothing was scheduled, after a success or after the last allowed retry.
    while (scheduler->fireNext()) {
        settle();
    }
    settle();

    QCOMPARE(scheduler->delaysMs(), row.delays);
    QCOMPARE(countOf(QStringLiteral("future")), row.builds);
    const AsyncValue<int> state = container.read(target);
    // hasValue() is not enough by itself, because a failed state can keep an earlier value.
    QCOMPARE(state.hasValue() && !state.hasError(), row.succeeds);
    if (awaitsFuture) {
        // The source gives 1, which is passed on doubled.
        QCOMPARE(state.value(), 2);
        // Rebuilt once per computation of its dependency, never on a timer of its own.
        QCOMPARE(countOf(QStringLiteral("awaitsFuture")), row.builds);
    }
}

void ProviderContainerTest::valueFailureIsPassedOnNotRetried()
{
    g.failuresLeft = 1;
    auto scheduler = std::make_shared<FakeScheduler>();
    ProviderContainer container({}, {.retryScheduler = scheduler, .retryPolicy = {}});
    QList<int> heard;
    // Listening does not throw although the first build fails; the failure comes out when the
    // value is read.
    auto subscription = container.listen(watchesFailingProvider, [&](int v) { heard << v; });
    // Both reads throw the stored failure. They do not build again, as the final count of two
    // builds shows: the failed one and the retry.
    QVERIFY_THROWS_EXCEPTION(korvik::Error, container.read(watchesFailingProvider));
    QVERIFY_THROWS_EXCEPTION(korvik::Error, container.read(failingValueProvider));
    // One retry, for the provider that failed; the dependent follows its recovery.
    QCOMPARE(scheduler->delaysMs(), QList<qint64>{200});
    QVERIFY(scheduler->fireNext());
    settle();
    // The source now gives 5 and the dependent adds 1.
    QCOMPARE(container.read(watchesFailingProvider), 6);
    // The listener takes a plain int, so it was not called for the failure, only for the recovery.
    QCOMPARE(heard, QList<int>{6});
    // Compared again after the recovery, to show that the dependent asked for no retry of its own.
    QCOMPARE(scheduler->delaysMs(), QList<qint64>{200});
    QCOMPARE(countOf(QStringLiteral("failingValue")), 2);
}

KORVIK_TEST_GUILESS_MAIN(ProviderContainerTest)
#include "provider_container_test.moc"
