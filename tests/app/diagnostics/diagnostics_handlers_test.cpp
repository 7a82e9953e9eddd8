/*
 * Checks that navigation, failures and lifecycle notices end up as entries in the diagnostics log.
 * Before each test init builds a fresh NavigationDiagnostics in an emptied directory and installs
 * the handlers on it, with a callback that records each flush. The tests then act through the
 * navigator, the task runner or AppLifecycle and read the result back through entries() or from
 * the log file itself. The error handler and the fallback builder are global, so cleanup resets
 * them after each test.
 */
#include "app/diagnostics/diagnostic_routes.h"
#include "app/diagnostics/diagnostics_handlers.h"
#include "app/hooks/app_lifecycle.h"
#include "app/hooks/error_hooks.h"
#include "app/hooks/fallback_view.h"
#include "app/hooks/korvik_application.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"

#include "test_main.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

using namespace korvik::app;
using korvik::app::diagnostics::DiagnosticRoutes;
using korvik::diagnostics::DiagnosticEntry;
using korvik::diagnostics::NavigationDiagnostics;

namespace {

// The name serves as the label's text and as the route's name. The builder keeps the bare pointer
// and may run later, so pass a string literal or something else that outlives the route.
navigation::RouteSpec page(const char *name)
{
    return navigation::RouteSpec::page([name] { return new QLabel(QString::fromLatin1(name)); },
                                       QString::fromLatin1(name));
}

// Suspends on a timer before it throws, so the failure comes out of the event loop and not out of
// the call that started the task.
QCoro::Task<> failLater()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    throw korvik::TimeoutError(QStringLiteral("Isteklo je vreme."));
}

} // namespace

class DiagnosticsHandlersTest : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole run; init empties it, which keeps entries of one test out of the
    // next.
    QTemporaryDir m_dir;
    std::unique_ptr<NavigationDiagnostics> m_diagnostics;
    QStringList m_flushes;

    // Runs the event loop until the entries have been read, so other pending work may run during
    // this call too.
    QList<DiagnosticEntry> entries() { return QCoro::waitFor(m_diagnostics->sanitizedEntries()); }

private slots:
    // The installed handlers refer to m_diagnostics, which the next init replaces. Dropping them
    // here keeps a late failure from reaching an object that is gone.
    void cleanup()
    {
        setErrorHandler({});
        setFallbackViewBuilder({});
    }

    void init()
    {
        // The directory is removed with its content and made again, because removeRecursively
        // deletes the directory itself as well.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_diagnostics = std::make_unique<NavigationDiagnostics>();
        m_diagnostics->initializeIn(m_dir.path());
        m_flushes.clear();
        // Stands in for the real flush and notes how many lines the log holds at that moment, so a
        // test can check when a flush came and not just how often. The log path is read only after
        // initializeIn has set it up.
        diagnostics::installDiagnosticsHandlers(*m_diagnostics, [this] {
            QFile log(*m_diagnostics->logFilePath());
            log.open(QIODevice::ReadOnly);
            m_flushes << QStringLiteral("flush after %1 lines").arg(log.readAll().count('\n'));
        });
    }

    void routesGetStableIdentifiers()
    {
        navigation::Navigator navigator;
        // Identifiers are built from the given prefix, a running number and the kind of route, as
        // in invoices/1:PageRoute.
        DiagnosticRoutes routes(QStringLiteral("invoices"), m_diagnostics.get());
        navigator.addObserver(&routes);
        navigation::Route *list = navigator.pushRoute(page("list"));
        navigation::Route *editor = navigator.pushRoute(page("editor"));
        navigator.pop();
        // A second editor is a new route and gets number 3. The number 2 of the popped one is not
        // used again, so a log line points to one route even when pages repeat.
        navigation::Route *again = navigator.pushRoute(page("editor"));
        navigation::Route *replaced =
            navigator.replace(again, navigation::RouteSpec::dialog([] { return new QLabel; }));
        navigator.remove(replaced);
        // routes is declared after the navigator and is destroyed first, so it has to be taken off
        // the navigator before that.
        navigator.removeObserver(&routes);
        Q_UNUSED(list);
        Q_UNUSED(editor);

        QStringList lines;
        for (const DiagnosticEntry &entry : entries()) {
            // The filter comes before the fields are dereferenced: they are optional, and entries
            // of another kind may lack them.
            if (entry.event.startsWith(QLatin1String("navigation.")))
                lines << QStringLiteral("%1 %2 -> %3 [%4] %5")
                             .arg(entry.event, *entry.from, *entry.to, *entry.route, *entry.reason);
        }
        QCOMPARE(lines,
                 (QStringList{
                     "navigation.push none -> invoices/1:PageRoute [invoices/1:PageRoute] navigator_observer",
                     "navigation.push invoices/1:PageRoute -> invoices/2:PageRoute [invoices/2:PageRoute] "
                     "navigator_observer",
                     "navigation.pop invoices/2:PageRoute -> invoices/1:PageRoute [invoices/1:PageRoute] "
                     "navigator_observer",
                     "navigation.push invoices/1:PageRoute -> invoices/3:PageRoute [invoices/3:PageRoute] "
                     "navigator_observer",
                     "navigation.replace invoices/3:PageRoute -> invoices/4:DialogRoute [invoices/4:DialogRoute] "
                     "navigator_observer",
                     "navigation.remove invoices/4:DialogRoute -> invoices/1:PageRoute [invoices/1:PageRoute] "
                     "navigator_observer",
                 }));
        // With the dialog removed, only the first page is left on the stack, and the current route
        // has to name it again.
        QCOMPARE(m_diagnostics->currentRoute(), QStringLiteral("invoices/1:PageRoute"));
    }

    void twoNewRoutesNumberTheSecondFirst()
    {
        // Not added as an observer, so the two pushes below go unseen and neither route has a
        // number when didPush is called by hand.
        DiagnosticRoutes routes(QStringLiteral("root"), m_diagnostics.get());
        navigation::Navigator navigator;
        navigation::Route *below = navigator.pushRoute(page("a"));
        navigation::Route *top = navigator.pushRoute(page("b"));
        // The pushed route is numbered before the one beneath it: top gets 1 and below gets 2. A
        // null route reads as none.
        routes.didPush(top, below);
        QCOMPARE(routes.identifierOf(top), QStringLiteral("root/1:PageRoute"));
        QCOMPARE(routes.identifierOf(below), QStringLiteral("root/2:PageRoute"));
        QCOMPARE(routes.identifierOf(nullptr), QStringLiteral("none"));
    }

    void pageBuildFailureFlushesLogsAndShowsTheFallback()
    {
        navigation::Navigator navigator;
        navigator.pushRoute(page("home"));
        // The message contains personal data on purpose. The entry keeps the type of the error,
        // and the check on the raw log at the end proves that the message was not written.
        navigation::Route *broken = navigator.pushRoute(navigation::RouteSpec::page(
            []() -> QWidget * { throw korvik::StateError(QStringLiteral("Petar Petrović nema PIB.")); }));
        auto *text = broken->page()->findChild<QLabel *>(QStringLiteral("fallbackViewText"));
        QVERIFY(text);
        QCOMPARE(text->text(), diagnostics::fallbackViewText());
        QCOMPARE(m_flushes, QStringList{QStringLiteral("flush after 1 lines")});
        const DiagnosticEntry last = entries().last();
        QCOMPARE(last.event, QStringLiteral("ui.exception"));
        QCOMPARE(last.errorType, QStringLiteral("StateError"));
        QFile log(*m_diagnostics->logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains("Petar"));
    }

    void asyncFailureIsLoggedAndTheProgramGoesOn()
    {
        startTask(failLater());
        // The recorded flush tells that the handler has run, so the entries are read only after
        // it.
        QTRY_COMPARE(m_flushes.size(), 1);
        const DiagnosticEntry last = entries().last();
        QCOMPARE(last.event, QStringLiteral("async.exception"));
        QCOMPARE(last.errorType, QStringLiteral("TimeoutError"));
        QCOMPARE(m_diagnostics->lastErrorOfThisRun()->errorType, QStringLiteral("TimeoutError"));
    }

    void lifecycleAndMemoryPressure()
    {
        AppLifecycle::instance().setState(LifecycleState::Hidden);
        AppLifecycle::instance().notifyMemoryPressure();
        AppLifecycle::instance().setState(LifecycleState::Resumed);
        const QList<DiagnosticEntry> all = entries();
        // The three notices below are entries 1 to 3; entry 0 was there before them. Each notice
        // also flushes once, which makes three flushes.
        QCOMPARE(all.size(), 4);
        QCOMPARE(all.at(1).event, QStringLiteral("lifecycle"));
        QCOMPARE(all.at(1).to, QStringLiteral("hidden"));
        QCOMPARE(all.at(2).event, QStringLiteral("memory.pressure"));
        QCOMPARE(all.at(2).reason, QStringLiteral("preserve_navigation"));
        QCOMPARE(all.at(3).to, QStringLiteral("resumed"));
        QCOMPARE(m_flushes.size(), 3);
    }
};

KORVIK_TEST_MAIN_IMPL(DiagnosticsHandlersTest, korvik::app::KorvikApplication)
#include "diagnostics_handlers_test.moc"
