// The stand-in chooser against the real account backend on the run's private cluster, as
// scripts/run uses it: the build's local account is made at its first use and signed in
// afterwards.

#include "core/diagnostics/navigation_diagnostics.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/supabase_account_backend.h"
#include "features/account/presentation/account_stand_ins.h"
#include "live_backend.h"
#include "task_wait.h"
#include "test_main.h"

#include <QLabel>
#include <QPushButton>

using namespace korvik::account;
using korvik::testsupport::AccountClientSide;
using korvik::testsupport::LiveBackend;

// Holds a single test whose two passes stand for two runs of the program against one server.
class AccountKnownLoginLiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localAccountIsMadeOnceAndSignedInAfterwards();
};

void AccountKnownLoginLiveTest::localAccountIsMadeOnceAndSignedInAfterwards()
{
    const std::optional<LocalAccountCredentials> local = localAccountCredentials();
    QVERIFY2(local, "this build has no local account (its backend is not on this machine)");
    LiveBackend backend;
    QVERIFY2(backend.start(), qPrintable(backend.output()));
    QString firstUser;
    // Each pass builds its client side, account state and chooser anew, while the backend stays
    // up. The account made in the first pass is therefore there for the second one to sign in to.
    for (int run = 0; run < 2; ++run) {
        AccountClientSide side = AccountClientSide::over(backend.endpoint());
        auto access = std::make_shared<AccountAccess>(side.backend, side.store,
                                                      korvik::diagnostics::NavigationDiagnostics::instance(),
                                                      AccountAccess::ForgetUser());
        access->start();
        int signedIn = 0;
        AccountKnownLogin chooser(access, false, QString(), [&signedIn] { ++signedIn; });
        chooser.show();
        chooser.findChild<QPushButton *>(QStringLiteral("knownAccount-local"))->click();
        // Ten seconds instead of the usual five, as the first pass needs two requests in a row:
        // the refused sign-in and then the sign-up.
        QTRY_COMPARE_WITH_TIMEOUT(signedIn, 1, 10000);
        QVERIFY(!chooser.findChild<QLabel *>(QStringLiteral("accountKnownLoginError"))->isVisible());
        QCOMPARE(access->state(), AccountAccessState::online);
        QCOMPARE(access->displayName(), std::optional<QString>(QStringLiteral("Lokalni nalog")));
        // Reading the id without a test is allowed here because the state was just found to be
        // online.
        if (run == 0)
            firstUser = *access->userId();
        else
            QCOMPARE(*access->userId(), firstUser); // the same account, its workspaces with it
        // Waited for inside the loop, so that the logout is logged before the next pass sends
        // anything and the next pass starts signed out.
        korvik::testsupport::waitForTask(access->signOut());
    }
    QStringList paths;
    for (const auto &entry : backend.authRequests())
        paths << QString::fromStdString(entry["path"].get<std::string>() + " " +
                                        std::to_string(entry["status"].get<int>()));
    // The first pass gives a refused sign-in (400), the sign-up (200) and the logout (204). The
    // second gives a sign-in (200) and the logout, five requests in all. A second sign-up would
    // mean that the account was not found again.
    QCOMPARE(paths, (QStringList{"/auth/v1/token 400", "/auth/v1/signup 200", "/auth/v1/logout 204",
                                 "/auth/v1/token 200", "/auth/v1/logout 204"}));
}

KORVIK_TEST_MAIN(AccountKnownLoginLiveTest)
#include "account_known_login_live_test.moc"
