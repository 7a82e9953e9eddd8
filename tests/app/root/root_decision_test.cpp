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
    QTest::addColumn<QString>("notification");
    QTest::addColumn<RootView>("view");
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    QTest::newRow("access loading or failed") << false << a << a << a << false << QString() << RootView::loading;
    QTest::newRow("remembered sign-in, nothing chosen")
        << true << "" << a << a << false << QString() << RootView::accountSelection;
    QTest::newRow("chosen in this run") << true << a << a << a << false << QString() << RootView::workspace;
    QTest::newRow("chosen, then signed out") << true << a << ""
                                             << "" << true << QString() << RootView::accountSelection;
    QTest::newRow("backend moved to another user")
        << true << a << b << b << false << QString() << RootView::accountSelection;
    QTest::newRow("state still requires sign-in")
        << true << a << a << a << true << QString() << RootView::accountSelection;
    QTest::newRow("state not yet bound to the chosen user")
        << true << a << a << b << false << QString() << RootView::accountSelection;
    QTest::newRow("notification of another user's workspace")
        << true << a << a << a << false << b << RootView::notificationSignIn;
    QTest::newRow("notification of another user, nobody signed in") << true << ""
                                                                    << ""
                                                                    << "" << true << b << RootView::notificationSignIn;
    QTest::newRow("notification of the signed-in user's workspace")
        << true << a << a << a << false << a << RootView::workspace;
    QTest::newRow("notification while the access loads") << false << a << a << a << false << b << RootView::loading;
}

void RootDecisionTest::decide()
{
    QFETCH(bool, hasAccess);
    QFETCH(QString, selected);
    QFETCH(QString, backend);
    QFETCH(QString, user);
    QFETCH(bool, authRequired);
    QFETCH(QString, notification);
    QFETCH(RootView, view);
    RootInputs inputs;
    inputs.hasAccess = hasAccess;
    inputs.selectedUser = selected;
    inputs.backendUser = backend;
    inputs.user = user;
    inputs.authRequired = authRequired;
    inputs.notificationUser = notification;
    QCOMPARE(decideRootView(inputs), view);
}

KORVIK_TEST_GUILESS_MAIN(RootDecisionTest)
#include "root_decision_test.moc"
