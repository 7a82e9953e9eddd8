/*
 * A table of root inputs, each with the screen expected for it, is run through decideRootView.
 * decide_data() fills the table and decide() runs once per row, so a new case needs only a new
 * row. The rows also fix precedence: missing access wins over a notification for another user, and
 * such a notification wins over the account choice and the workspace.
 */
#include "app/root/root_decision.h"
#include "test_main.h"

using namespace korvik::app::root;

namespace {

struct DecisionCase
{
    RootInputs inputs;
    RootView view;
};

} // namespace

// Lets the row type travel through a QTest column and QFETCH. The macro specializes a Qt template,
// so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(DecisionCase)

class RootDecisionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decide_data();
    void decide();
};

void RootDecisionTest::decide_data()
{
    QTest::addColumn<DecisionCase>("row");
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    // Inputs a row leaves out keep their defaults, so rows without notificationUser describe a
    // start with no notification.
    const auto row = [](const char *name, RootInputs inputs, RootView view) {
        QTest::newRow(name) << DecisionCase{std::move(inputs), view};
    };
    // Differs from the "chosen in this run" row in hasAccess alone: matching users do not open the
    // workspace before access is there.
    row("access loading or failed",
        {.hasAccess = false, .selectedUser = a, .backendUser = a, .user = a, .authRequired = false}, RootView::loading);
    row("remembered sign-in, nothing chosen",
        {.hasAccess = true, .selectedUser = {}, .backendUser = a, .user = a, .authRequired = false},
        RootView::accountSelection);
    row("chosen in this run",
        {.hasAccess = true, .selectedUser = a, .backendUser = a, .user = a, .authRequired = false},
        RootView::workspace);
    row("chosen, then signed out",
        {.hasAccess = true, .selectedUser = a, .backendUser = {}, .user = {}, .authRequired = true},
        RootView::accountSelection);
    row("backend moved to another user",
        {.hasAccess = true, .selectedUser = a, .backendUser = b, .user = b, .authRequired = false},
        RootView::accountSelection);
    row("state still requires sign-in",
        {.hasAccess = true, .selectedUser = a, .backendUser = a, .user = a, .authRequired = true},
        RootView::accountSelection);
    // backendUser already equals selectedUser here; user = b alone is enough to hold back the
    // workspace.
    row("state not yet bound to the chosen user",
        {.hasAccess = true, .selectedUser = a, .backendUser = a, .user = b, .authRequired = false},
        RootView::accountSelection);
    row("notification of another user's workspace",
        {.hasAccess = true,
         .selectedUser = a,
         .backendUser = a,
         .user = a,
         .authRequired = false,
         .notificationUser = b},
        RootView::notificationSignIn);
    row("notification of another user, nobody signed in",
        {.hasAccess = true,
         .selectedUser = {},
         .backendUser = {},
         .user = {},
         .authRequired = true,
         .notificationUser = b},
        RootView::notificationSignIn);
    row("notification of the signed-in user's workspace",
        {.hasAccess = true,
         .selectedUser = a,
         .backendUser = a,
         .user = a,
         .authRequired = false,
         .notificationUser = a},
        RootView::workspace);
    row("notification while the access loads",
        {.hasAccess = false,
         .selectedUser = a,
         .backendUser = a,
         .user = a,
         .authRequired = false,
         .notificationUser = b},
        RootView::loading);
}

void RootDecisionTest::decide()
{
    QFETCH(DecisionCase, row);
    QCOMPARE(decideRootView(row.inputs), row.view);
}

KORVIK_TEST_GUILESS_MAIN(RootDecisionTest)
#include "root_decision_test.moc"
