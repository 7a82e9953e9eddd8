/*
 * Checks that failures from slots, event handlers, coroutines, page builders and std::terminate
 * all reach one error handler as an ErrorReport. For each test init installs a handler that
 * collects reports in m_reports, and cleanup removes it, since the handler is global to the
 * process. Several tests also check that the program goes on after the failure: the event loop
 * turns, the window stays, the navigator can go back. The last tests cover the names and notices
 * of AppLifecycle.
 */
#include "app/hooks/app_lifecycle.h"
#include "app/hooks/error_hooks.h"
#include "app/hooks/fallback_view.h"
#include "app/hooks/korvik_application.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"

#include "core/errors/errors.h"
#include "test_main.h"

#include <qcoro/qcorotimer.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <stdexcept>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace korvik::app;
using namespace std::chrono_literals;

namespace {

// Gives the tests a slot that fails, to be reached through a queued call or a signal.
class Thrower : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void fail() { throw korvik::FileSystemError(QStringLiteral("Fajl nije sačuvan."), QStringLiteral("/tmp/x")); }
};

// Sleeps first, so that the caller gets control back before the exception is thrown.
QCoro::Task<int> failLater()
{
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error("veza je prekinuta");
}

} // namespace

class ErrorHooksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void describesFailures_data();
    void describesFailures();
    void slotExceptionReachesTheHandler();
    void eventHandlerExceptionReachesTheHandler();
    void coroutineExceptionReachesTheHandler();
    void nextTurnComesAfterPostedEvents();
    void pageBuildFailureShowsTheFallback();
    void throwingHandlerIsContained();
    void forwardsToThePublishedHandler();
    void terminateReportsTheFailureFirst();
    void lifecycleNames_data();
    void lifecycleNames();
    void lifecycleAndMemoryNotices();

private:
    QList<ErrorReport> m_reports;
};

void ErrorHooksTest::init()
{
    m_reports.clear();
    setErrorHandler([this](const ErrorReport &report) { m_reports << report; });
}

// The handler captures this test object, so it must not stay installed longer than the test needs
// it.
void ErrorHooksTest::cleanup()
{
    setErrorHandler({});
    setFallbackViewBuilder({});
}

void ErrorHooksTest::describesFailures_data()
{
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("hasLocation");

    // Errors of this program are named without their namespace and carry the place where they were
    // made. Standard exceptions keep the std prefix and have no location.
    QTest::newRow("our state error") << "state"
                                     << "StateError" << true;
    QTest::newRow("a standard exception") << "std"
                                          << "std::runtime_error" << false;
    // Anything can be thrown in C++, even an int. It has no type name to ask for, so a fixed name
    // is reported.
    QTest::newRow("not an exception") << "int"
                                      << "UnknownException" << false;
}

void ErrorHooksTest::describesFailures()
{
    QFETCH(QString, thrown);
    QFETCH(QString, typeName);
    QFETCH(bool, hasLocation);

    // Really throws and catches, because current_exception gives the same kind of pointer that the
    // hooks see at run time.
    std::exception_ptr error;
    try {
        if (thrown == QLatin1String("state")) {
            throw korvik::StateError(QStringLiteral("Nije dozvoljeno."));
        }
        if (thrown == QLatin1String("std")) {
            throw std::runtime_error("x");
        }
        throw 7;
    } catch (...) {
        error = std::current_exception();
    }
    const ErrorReport report = describeError(ErrorOrigin::Async, error);
    QCOMPARE(report.typeName, typeName);
    QCOMPARE(report.location.contains(QStringLiteral("error_hooks_test.cpp:")), hasLocation);
}

void ErrorHooksTest::slotExceptionReachesTheHandler()
{
    Thrower thrower;
    bool later = false;
    // Queued, so the exception leaves the slot inside the event loop and not in this function. Qt
    // itself does not support exceptions that pass through its event delivery, so they have to be
    // caught around it.
    QMetaObject::invokeMethod(&thrower, &Thrower::fail, Qt::QueuedConnection);
    // Posted after the failing call. If it runs, the exception did not end the loop, and the
    // report can be checked.
    QTimer::singleShot(0, &thrower, [&] { later = true; });
    QTRY_VERIFY(later); // the event loop went on

    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports.first().origin, ErrorOrigin::Toolkit);
    QCOMPARE(m_reports.first().typeName, QStringLiteral("FileSystemError"));
}

void ErrorHooksTest::eventHandlerExceptionReachesTheHandler()
{
    QPushButton button(QStringLiteral("Sačuvaj"));
    Thrower thrower;
    connect(&button, &QPushButton::clicked, &thrower, &Thrower::fail);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    // The second click shows that the button still delivers events after the first failure, hence
    // two reports.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(m_reports.size(), 2);
    QVERIFY(button.isVisible());
}

void ErrorHooksTest::coroutineExceptionReachesTheHandler()
{
    startTask(failLater());
    QVERIFY(m_reports.isEmpty()); // it has not failed yet
    // The failure comes about a millisecond later, and nothing awaits this task. The report is the
    // only way to learn of it.
    QTRY_COMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports.first().origin, ErrorOrigin::Async);
    QCOMPARE(m_reports.first().typeName, QStringLiteral("std::runtime_error"));
    QCOMPARE(m_reports.first().message, QStringLiteral("veza je prekinuta"));
}

void ErrorHooksTest::nextTurnComesAfterPostedEvents()
{
    QStringList order;
    // Posted before the coroutine starts, so it is already in the queue when the coroutine asks
    // for the next turn.
    QMetaObject::invokeMethod(
        qApp, [&order] { order << QStringLiteral("posted"); }, Qt::QueuedConnection);
    // The captures live in this lambda object and not in the coroutine. It has to be a named local
    // that is still there when the coroutine resumes; calling a temporary would leave order
    // dangling.
    auto waiting = [&order]() -> QCoro::Task<> {
        co_await nextEventLoopTurn();
        order << QStringLiteral("resumed");
    };
    startTask(waiting());
    // Neither step may run inside startTask; both need the event loop.
    QVERIFY(order.isEmpty());
    QTRY_COMPARE(order, (QStringList{"posted", "resumed"}));
}

void ErrorHooksTest::pageBuildFailureShowsTheFallback()
{
    setFallbackViewBuilder(
        [](const ErrorReport &) { return new FallbackView(QStringLiteral("Prikaz nije moguće učitati.")); });
    navigation::Navigator navigator;
    navigator.pushRoute(navigation::RouteSpec::page([] { return new QLabel(QStringLiteral("Početna")); }));
    // The builder throws instead of returning a page. The route is pushed all the same, with the
    // fallback view as its page, so the pointer returned here is usable.
    navigation::Route *broken = navigator.pushRoute(navigation::RouteSpec::page(
        []() -> QWidget * { throw korvik::StateError(QStringLiteral("Nedostaje podatak.")); }));

    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports.first().origin, ErrorOrigin::Toolkit);
    QCOMPARE(m_reports.first().typeName, QStringLiteral("StateError"));
    QCOMPARE(broken->page()->objectName(), QStringLiteral("fallbackView"));
    auto *text = broken->page()->findChild<QLabel *>(QStringLiteral("fallbackViewText"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("Prikaz nije moguće učitati."));
    // The stack goes on working: the broken page can be left.
    QVERIFY(navigator.maybePop());
    QCOMPARE(navigator.routes().size(), 1);
}

void ErrorHooksTest::throwingHandlerIsContained()
{
    // An error handler that throws could start a loop of reports or end the program. Here its
    // exception must be swallowed, so that the timer below still fires.
    setErrorHandler([](const ErrorReport &) { throw std::runtime_error("handler"); });
    Thrower thrower;
    bool later = false;
    QMetaObject::invokeMethod(&thrower, &Thrower::fail, Qt::QueuedConnection);
    QTimer::singleShot(0, &thrower, [&] { later = true; });
    QTRY_VERIFY(later);
}

namespace {
// Global because the published handler is a plain function address and cannot capture anything.
int g_forwarded = 0;
// Counts only calls that bring a real exception; a null pointer inside would leave the count at
// zero and fail the test.
void recordForwarded(int, const std::exception_ptr *error)
{
    g_forwarded += *error ? 1 : 0;
}
} // namespace

void ErrorHooksTest::forwardsToThePublishedHandler()
{
    // What another copy of the hooks (the runner's) announces on the application object.
    setErrorHandler({});
    // The address travels as a number and is called through a cast, so the signature of
    // recordForwarded has to match what the hooks expect. The compiler cannot check this.
    qApp->setProperty("korvikErrorDispatch", QVariant::fromValue(reinterpret_cast<quintptr>(&recordForwarded)));
    reportError(ErrorOrigin::Toolkit, std::make_exception_ptr(std::runtime_error("x")));
    QCOMPARE(g_forwarded, 1);
    // A handler of its own wins, and replaces the announcement.
    setErrorHandler([this](const ErrorReport &report) { m_reports << report; });
    reportError(ErrorOrigin::Toolkit, std::make_exception_ptr(std::runtime_error("y")));
    // Still 1: the second report went to the local handler only.
    QCOMPARE(g_forwarded, 1);
    QCOMPARE(m_reports.size(), 1);
}

void ErrorHooksTest::terminateReportsTheFailureFirst()
{
    // std::terminate ends the process, so it runs in a child.
    int pipeFds[2];
    // The pipe is made before the fork so that both processes hold it. The child writes what its
    // handler saw, and the parent reads it.
    QCOMPARE(pipe(pipeFds), 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        close(pipeFds[0]);
        // With the default action the abort ends the child by a signal, which is what WIFSIGNALED
        // checks below.
        std::signal(SIGABRT, SIG_DFL); // not Qt Test's crash handler
        const int out = pipeFds[1];
        // Replaces the handler in the child's own memory; the parent keeps the one from init. It
        // uses write and no buffered stream, because abort does not flush buffers.
        setErrorHandler([out](const ErrorReport &report) {
            const QByteArray line = report.typeName.toUtf8();
            [[maybe_unused]] auto written = write(out, line.constData(), size_t(line.size()));
        });
        installTerminateHook();
        // Terminates inside the catch block, where the exception is still the current one and the
        // hook can get hold of it. The child never leaves this block, so it cannot go on to run
        // the parent's checks.
        try {
            throw korvik::StateError(QStringLiteral("Neočekivano stanje."));
        } catch (...) {
            std::terminate(); // what an exception through a noexcept frame ends in
        }
    }
    // The parent has to close its own write end. As long as one is open, read would wait for more
    // instead of reporting the end.
    close(pipeFds[1]);
    QByteArray received;
    char buffer[64];
    // Reads until the child's death closes the last write end and read returns 0. One read may
    // return only part of the text, so the pieces are joined.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, n);
    }
    close(pipeFds[0]);
    int status = 0;
    // Waits after reading, collects the child's status and leaves no zombie process behind.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(received, QByteArray("StateError"));
}

void ErrorHooksTest::lifecycleNames_data()
{
    // The Qt state is carried as an int and cast back in the test, so the table needs no enum
    // column.
    QTest::addColumn<int>("qtState");
    QTest::addColumn<QString>("name");

    QTest::newRow("active") << int(Qt::ApplicationActive) << "resumed";
    QTest::newRow("inactive") << int(Qt::ApplicationInactive) << "inactive";
    QTest::newRow("hidden") << int(Qt::ApplicationHidden) << "hidden";
    // Here the names differ from Qt's: suspended becomes paused, just as active becomes resumed.
    QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << "paused";
}

void ErrorHooksTest::lifecycleNames()
{
    QFETCH(int, qtState);
    QFETCH(QString, name);
    QCOMPARE(lifecycleStateName(lifecycleStateFor(static_cast<Qt::ApplicationState>(qtState))), name);
}

void ErrorHooksTest::lifecycleAndMemoryNotices()
{
    AppLifecycle &lifecycle = AppLifecycle::instance();
    QCOMPARE(&AppLifecycle::instance(), &lifecycle);
    // The spies are attached before the first change, as they record only signals sent from then
    // on.
    QSignalSpy states(&lifecycle, &AppLifecycle::stateChanged);
    QSignalSpy pressure(&lifecycle, &AppLifecycle::memoryPressure);

    lifecycle.setState(LifecycleState::Paused);
    lifecycle.setState(LifecycleState::Paused); // no change, no notice
    lifecycle.setState(LifecycleState::Resumed);
    // Three calls give two signals, since the repeated Paused is dropped. This relies on the
    // shared instance not being Paused already when the test begins.
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).first().value<LifecycleState>(), LifecycleState::Paused);
    // None of the four Qt states in the table maps to Detached, so its name is checked here.
    QCOMPARE(lifecycleStateName(LifecycleState::Detached), QStringLiteral("detached"));

    lifecycle.notifyMemoryPressure();
    QCOMPARE(pressure.size(), 1);
}

KORVIK_TEST_MAIN_IMPL(ErrorHooksTest, korvik::app::KorvikApplication)
#include "error_hooks_test.moc"
