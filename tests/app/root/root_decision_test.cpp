#include "app/root/root_decision.h"
#include "test_main.h"

using namespace korvik::app::root;

Q_DECLARE_METATYPE(RootView)

class RootDecisionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decide_data();
    void decide();
};

void RootDecisionTest::decide_data()
{
    QTest::addColumn<bool>("hasAccess");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("authRequired");
    QTest::addColumn<RootView>("view");
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    QTest::newRow("access loading or failed") << false << a << a << a << false << RootView::loading;
    QTest::newRow("remembered sign-in, nothing chosen") << true << "" << a << a << false << RootView::accountSelection;
    QTest::newRow("chosen in this run") << true << a << a << a << false << RootView::workspace;
    QTest::newRow("chosen, then signed out") << true << a << ""
                                             << "" << true << RootView::accountSelection;
    QTest::newRow("backend moved to another user") << true << a << b << b << false << RootView::accountSelection;
    QTest::newRow("state still requires sign-in") << true << a << a << a << true << RootView::accountSelection;
    QTest::newRow("state not yet bound to the chosen user")
        << true << a << a << b << false << RootView::accountSelection;
}

void RootDecisionTest::decide()
{
    QFETCH(bool, hasAccess);
    QFETCH(QString, selected);
    QFETCH(QString, backend);
    QFETCH(QString, user);
    QFETCH(bool, authRequired);
    QFETCH(RootView, view);
    RootInputs inputs;
    inputs.hasAccess = hasAccess;
    inputs.selectedUser = selected;
    inputs.backendUser = backend;
    inputs.user = user;
    inputs.authRequired = authRequired;
    QCOMPARE(decideRootView(inputs), view);
}

KORVIK_TEST_GUILESS_MAIN(RootDecisionTest)
#include "root_decision_test.moc"
