/*
 * Checks how a widget finds its provider container through its ancestors, and how a listener is
 * tied to the life of a widget. Containers are attached to widgets, looked up from descendants and
 * then closed in both orders, widget first and container first. The disposal count is shared by
 * the whole process, so the test that reads it sets it to zero before it starts.
 */
#include "app/providers/provider_scope.h"

#include "test_main.h"

#include <QWidget>

#include <memory>

using namespace korvik::app::providers;

namespace {

int g_disposals = 0;

const Provider<int> counterProvider{QStringLiteral("counter"),
                                    [](Ref &ref) {
                                        ref.onDispose([] { ++g_disposals; });
                                        return 1;
                                    },
                                    {.autoDispose = true}};

} // namespace

class ProviderScopeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsTheNearestScope();
    void listensForAsLongAsTheWidgetLives();
    void outlivesItsContainer();
};

void ProviderScopeTest::findsTheNearestScope()
{
    QWidget root;
    ProviderContainer rootContainer;
    ProviderContainer workspaceContainer;
    ProviderScope::attach(&root, &rootContainer);
    auto *host = new QWidget(&root);
    ProviderScope::attach(host, &workspaceContainer);
    // Two levels below host, so the lookup has to climb past a plain widget that has no scope of
    // its own.
    auto *inside = new QWidget(new QWidget(host));
    auto *beside = new QWidget(&root);

    QCOMPARE(ProviderScope::containerOf(inside), &workspaceContainer);
    QCOMPARE(ProviderScope::containerOf(beside), &rootContainer);
    QWidget orphan;
    QCOMPARE(ProviderScope::containerOf(&orphan), nullptr);
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, ProviderScope::require(&orphan));
}

void ProviderScopeTest::listensForAsLongAsTheWidgetLives()
{
    g_disposals = 0;
    QWidget root;
    ProviderContainer container;
    ProviderScope::attach(&root, &container);
    auto *page = new QWidget(&root);
    int heard = 0;
    listenWhileAlive(page, counterProvider, [&](int) { ++heard; });
    QCOMPARE(heard, 1); // the current value at once
    // The recomputed value is 1 again, yet the listener is still told: a recomputation counts as
    // news even when the value is equal.
    container.invalidate(counterProvider);
    container.flush();
    QCOMPARE(heard, 2);

    // Stopping early: only that listener goes.
    QObject *early = listenWhileAlive(
        page, counterProvider, [&](int) { heard += 100; }, false);
    // With false as the last argument the current value was not delivered at once, and the
    // deletion comes before the next flush. The 100 is therefore never added and heard goes from 2
    // to 3.
    delete early;
    container.invalidate(counterProvider);
    container.flush();
    QCOMPARE(heard, 3);

    delete page;
    container.flush();
    // The auto-disposed provider lost its only listener with the widget.
    QVERIFY(!container.exists(counterProvider));
    // Two invalidations each disposed the value they replaced, and losing the last listener
    // disposed the third: 2 + 1 = 3.
    QCOMPARE(g_disposals, 3);
}

void ProviderScopeTest::outlivesItsContainer()
{
    QWidget root;
    auto container = std::make_unique<ProviderContainer>();
    ProviderScope::attach(&root, container.get());
    auto *page = new QWidget(&root);
    listenWhileAlive(page, counterProvider, [](int) {});
    container.reset();
    QCOMPARE(ProviderScope::containerOf(page), nullptr);
    delete page; // closing a subscription of a gone container does nothing
}

KORVIK_TEST_MAIN(ProviderScopeTest)
#include "provider_scope_test.moc"
