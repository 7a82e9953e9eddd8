/*
 * Drives a stack of widget pages through pushes, pops, removals and replacements, and checks what
 * callers, observers and the screen see of it. Each test builds its own navigators and fills them
 * with pages from label(), whose object names tell which page is on top. Two ways back are kept
 * apart: pop() acts directly, while maybePop() is a request that a PopScope can refuse or an
 * interceptor can take over. Results reach the pusher through the task returned by result(), which
 * is taken before the route ends.
 */
#include "app/navigation/navigator.h"
#include "app/navigation/navigator_observer.h"
#include "app/navigation/overlay.h"
#include "app/navigation/pop_scope.h"

#include "test_main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using namespace korvik::app::navigation;

namespace {

// Returns a builder, not a page: the label is created when the builder runs. The text is captured
// by value because that can happen after the argument is gone.
PageBuilder label(const QString &text)
{
    return [text] {
        auto *page = new QLabel(text);
        page->setObjectName(text);
        return page;
    };
}

QString nameOf(const Route *route)
{
    // A null route is written as "-", so pushing the first route a is logged as "a<-".
    return route ? route->name() : QStringLiteral("-");
}

// Writes one line per notification, in the form "tag kind first<second". The log is held by
// reference so that several observers can write to the same list and their relative order is kept;
// the list must outlive them.
class RecordingObserver : public NavigatorObserver
{
public:
    RecordingObserver(QString tag, QStringList &log) : m_tag(std::move(tag)), m_log(log) {}

    void didPush(Route *route, Route *previous) override { add(u"push", route, previous); }
    void didPop(Route *route, Route *previous) override { add(u"pop", route, previous); }
    void didRemove(Route *route, Route *previous) override { add(u"remove", route, previous); }
    // Here the second name is the route that was replaced, not the one lying below: "replace d<c"
    // means d took the place of c.
    void didReplace(Route *route, Route *old) override { add(u"replace", route, old); }

private:
    void add(QStringView kind, Route *first, Route *second)
    {
        m_log << QStringLiteral("%1 %2 %3<%4").arg(m_tag, kind, nameOf(first), nameOf(second));
    }

    QString m_tag;
    QStringList &m_log;
};

} // namespace

class NavigatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pushAndAwaitResult_data();
    void pushAndAwaitResult();
    void refusedPop();
    void backInterceptorTakesRequests();
    void observersSeeEveryChangeInOrder();
    void overlayNoticeStaysWithinItsNavigator();
    void dialogShowsThePageBelow();
};

void NavigatorTest::pushAndAwaitResult_data()
{
    QTest::addColumn<QString>("ending");
    // A value is expected only where pop() was given one; the other endings complete the task with
    // an invalid QVariant.
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("popped with a value") << "popValue" << QVariant(QStringLiteral("sačuvano"));
    QTest::newRow("popped without a value") << "pop" << QVariant();
    QTest::newRow("removed") << "remove" << QVariant();
    QTest::newRow("replaced") << "replace" << QVariant();
    QTest::newRow("navigator destroyed") << "destroy" << QVariant();
}

void NavigatorTest::pushAndAwaitResult()
{
    QFETCH(QString, ending);
    QFETCH(QVariant, expected);

    // Held by pointer so that the "destroy" row can delete the navigator halfway through.
    auto navigator = std::make_unique<Navigator>();
    navigator->pushRoute(RouteSpec::page(label(QStringLiteral("root")), QStringLiteral("root")));
    Route *form = navigator->pushRoute(RouteSpec::page(label(QStringLiteral("form")), QStringLiteral("form")));
    // Taken now, because the route may be gone once the ending has run.
    auto result = form->result();
    QPointer<Route> guard(form);
    QVERIFY(form->isCurrent());
    QVERIFY(form->canGoBack());

    if (ending == QLatin1String("popValue")) {
        QVERIFY(navigator->pop(QStringLiteral("sačuvano")));
    } else if (ending == QLatin1String("pop")) {
        QVERIFY(navigator->pop());
    } else if (ending == QLatin1String("remove")) {
        navigator->remove(form);
    } else if (ending == QLatin1String("replace")) {
        // The new route gets no name, so it is recognised further down by its page's object name.
        QVERIFY(navigator->replace(form, RouteSpec::page(label(QStringLiteral("other")))));
    } else {
        // A navigator that goes away must still release whoever awaits a result.
        navigator.reset();
    }
    // After a destroyed navigator the form pointer dangles, so the first half of the test must
    // short-circuit. In the other rows the route object is still there at this point and is
    // deleted later, which QTRY_VERIFY below waits for.
    QVERIFY(!navigator || !form->isActive());
    QCOMPARE(QCoro::waitFor(std::move(result)), expected);
    QTRY_VERIFY(!guard); // gone from the widget tree too
    if (navigator) {
        if (ending == QLatin1String("replace")) {
            // The root and the replacement remain, two routes; after the other endings only the
            // root is left.
            QCOMPARE(navigator->routes().size(), 2);
            QCOMPARE(navigator->currentRoute()->page()->objectName(), QStringLiteral("other"));
        } else {
            QCOMPARE(navigator->routes().size(), 1);
            QVERIFY(!navigator->pop()); // the first route stays
        }
    }
}

void NavigatorTest::refusedPop()
{
    Navigator navigator;
    navigator.pushRoute(RouteSpec::page(label(QStringLiteral("root"))));
    Route *editor = navigator.pushRoute(RouteSpec::page(label(QStringLiteral("editor"))));
    // The guard starts out refusing, until setCanPop(true) is called below.
    auto *scope = new PopScope(editor->page(), false);
    QSignalSpy blocked(scope, &PopScope::popBlocked);

    // A refused request returns false, leaves the route in place and emits popBlocked once,
    // carrying the result the caller offered.
    QVERIFY(!navigator.maybePop(QStringLiteral("nazad")));
    QCOMPARE(navigator.currentRoute(), editor);
    QCOMPARE(blocked.size(), 1);
    QCOMPARE(blocked.first().first(), QVariant(QStringLiteral("nazad")));

    // Once leaving is agreed, the guard lets the same request through.
    scope->setCanPop(true);
    QVERIFY(navigator.maybePop(QStringLiteral("nazad")));
    QCOMPARE(navigator.routes().size(), 1);
    QCOMPARE(blocked.size(), 1);
    // A single route is never popped, guarded or not.
    QVERIFY(!navigator.maybePop());

    // An explicit pop is not a back request and is never blocked.
    Route *second = navigator.pushRoute(RouteSpec::page(label(QStringLiteral("second"))));
    new PopScope(second->page(), false);
    QVERIFY(navigator.pop());
}

void NavigatorTest::backInterceptorTakesRequests()
{
    Navigator root;
    root.pushRoute(RouteSpec::page(label(QStringLiteral("shell"))));
    Navigator section;
    section.pushRoute(RouteSpec::page(label(QStringLiteral("sectionRoot"))));
    section.pushRoute(RouteSpec::page(label(QStringLiteral("detail"))));
    // Returning true reports the request as taken whatever the section made of it, so root keeps
    // its own page.
    root.setBackInterceptor([&](const QVariant &result) {
        section.maybePop(result);
        return true;
    });

    // This request pops "detail", taking the section from two routes to one. At the second request
    // the section refuses to pop its last route, yet root still answers true.
    QVERIFY(root.maybePop());
    QCOMPARE(section.routes().size(), 1);
    QCOMPARE(root.routes().size(), 1);
    QVERIFY(root.maybePop()); // taken, and nothing happens
    QCOMPARE(section.routes().size(), 1);
}

void NavigatorTest::observersSeeEveryChangeInOrder()
{
    QStringList log;
    // The observers are declared before the navigator, which gets plain pointers to them, so they
    // outlive it.
    RecordingObserver first(QStringLiteral("1"), log);
    RecordingObserver second(QStringLiteral("2"), log);
    Navigator navigator;
    navigator.addObserver(&first);
    navigator.addObserver(&second);
    QSignalSpy changed(&navigator, &Navigator::routesChanged);

    navigator.pushRoute(RouteSpec::page(label(QStringLiteral("a")), QStringLiteral("a")));
    Route *b = navigator.pushRoute(RouteSpec::page(label(QStringLiteral("b")), QStringLiteral("b")));
    Route *c = navigator.pushRoute(RouteSpec::page(label(QStringLiteral("c")), QStringLiteral("c")));
    navigator.replace(c, RouteSpec::page(label(QStringLiteral("d")), QStringLiteral("d")));
    // The stack is now a, b, d. Removing b from the middle reports a as the route below, and the
    // following pop of d therefore also names a.
    navigator.remove(b);
    navigator.pop();
    navigator.removeObserver(&second);
    navigator.pushRoute(RouteSpec::dialog(label(QStringLiteral("e")), true, QStringLiteral("e")));

    // Six changes reach both observers in the order they were added, and the seventh reaches the
    // first alone, which makes 13 entries. The signal count of 7 is one per change.
    const QStringList expected{
        "1 push a<-",    "2 push a<-",   "1 push b<a",   "2 push b<a", "1 push c<b", "2 push c<b", "1 replace d<c",
        "2 replace d<c", "1 remove b<a", "2 remove b<a", "1 pop d<a",  "2 pop d<a",  "1 push e<a",
    };
    QCOMPARE(log, expected);
    QCOMPARE(changed.size(), 7);
}

void NavigatorTest::overlayNoticeStaysWithinItsNavigator()
{
    QWidget window;
    window.resize(800, 400);
    auto *row = new QHBoxLayout(&window);
    auto *left = new Navigator(&window);
    auto *right = new Navigator(&window);
    row->addWidget(left);
    row->addWidget(right);
    Route *page = left->pushRoute(RouteSpec::page(label(QStringLiteral("invoices"))));
    right->pushRoute(RouteSpec::page(label(QStringLiteral("clients"))));
    window.show();
    // The layout has given both navigators their real sizes by the time the window is exposed; the
    // geometry checks need that.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Overlay *overlay = Overlay::of(page->page());
    QCOMPARE(overlay, left->overlay());
    auto *notice = new QLabel(QStringLiteral("Sačuvano."));
    notice->setFixedSize(120, 40);
    overlay->insert(notice, Overlay::Placement::Center);

    // The notice becomes a child of the navigator, so its geometry is in the same coordinates as
    // left->rect().
    QCOMPARE(notice->parentWidget(), left);
    QVERIFY(left->rect().contains(notice->geometry()));
    QCOMPARE(notice->geometry().center(), left->rect().center());
    QVERIFY(right->overlay()->entries().isEmpty());

    // A page pushed later still lies under the notice.
    left->pushRoute(RouteSpec::page(label(QStringLiteral("detail"))));
    // childAt() returns the topmost child at a point, so this fails if the new page was raised
    // above the notice.
    QCOMPARE(left->childAt(left->rect().center()), notice);
    // Beside the notice the page is reachable.
    QVERIFY(left->childAt(QPoint(2, 2)) != notice);

    // The notice must be centred again after a resize: in 300 by 300 the centre is (149, 149),
    // which puts the 120 by 40 label at (90, 130).
    left->resize(300, 300);
    QCOMPARE(notice->geometry().center(), left->rect().center());
    // The notice is deleted directly, not through the overlay, which must still drop its entry.
    delete notice;
    QVERIFY(overlay->entries().isEmpty());
}

void NavigatorTest::dialogShowsThePageBelow()
{
    Navigator navigator;
    navigator.resize(400, 300);
    Route *root = navigator.pushRoute(RouteSpec::page(label(QStringLiteral("root"))));
    Route *detail = navigator.pushRoute(RouteSpec::page(label(QStringLiteral("detail"))));
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    // A full page hides the one below it, unlike the dialog pushed next, under which detail stays
    // visible.
    QVERIFY(!root->isVisible());

    Route *dialog = navigator.pushRoute(RouteSpec::dialog(label(QStringLiteral("dialog")), true));
    QVERIFY(detail->isVisible());
    QVERIFY(dialog->isVisible());
    QCOMPARE(Route::of(dialog->page()), dialog);
    QCOMPARE(Navigator::of(dialog->page()), &navigator);

    auto result = dialog->result();
    // Without a position the click lands in the middle of the page.
    QTest::mouseClick(dialog->page(), Qt::LeftButton); // on the dialog itself: stays
    QCOMPARE(navigator.currentRoute(), dialog);
    // Sent to the route widget near its corner, outside the dialog's page. It closes the dialog
    // with an empty result.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2)); // on the barrier
    QCOMPARE(QCoro::waitFor(std::move(result)), QVariant());
    QCOMPARE(navigator.currentRoute(), detail);
}

KORVIK_TEST_MAIN(NavigatorTest)
#include "navigator_test.moc"
