#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/database/rows/company.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"
#include "core/platform/known_folders.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_workspace_providers.h"
#include "features/account/application/local_account_backend.h"
#include "features/account/data/account_workspaces.h"
#include "task_wait.h"
#include "test_main.h"

#include <QCoro/QCoroFuture>
#include <QTemporaryDir>

using namespace korvik::account;

namespace {

template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

void execute(korvik::database::AppDatabase &db, const QString &sql)
{
    auto work = [sql](korvik::database::Session &session) { return session.execute(sql); };
    korvik::testsupport::waitForTask(awaited(db.run(std::move(work))));
}

} // namespace

class ProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void activeAgencyIsTheOneCompanyRow();
    void separateWorkspacesShareNothing();

private:
    std::unique_ptr<korvik::app::providers::ProviderContainer> workspace(const QString &root,
                                                                         std::optional<QString> path = {})
    {
        auto workspaces =
            std::make_shared<AccountWorkspaces>(std::make_shared<korvik::platform::RootedKnownFolders>(root));
        auto access = std::make_shared<AccountAccess>(std::make_shared<LocalAccountBackend>(),
                                                      korvik::diagnostics::NavigationDiagnostics::instance(),
                                                      AccountAccess::ForgetUser());
        const AccountConfig config(QStringLiteral("production"), QStringLiteral("https://project.example.com"),
                                   QStringLiteral("sb_publishable_x"));
        return createAccountWorkspaceContainer(config, access, LocalAccountBackend::localUserId(), path, workspaces);
    }
};

void ProvidersTest::activeAgencyIsTheOneCompanyRow()
{
    QTemporaryDir root;
    auto container = workspace(root.path());
    auto db = container->read(korvik::app::appDatabaseProvider);
    QVERIFY_THROWS_EXCEPTION(korvik::StateError,
                             korvik::testsupport::waitForTask(container->future(korvik::app::activeAgencyProvider)));

    execute(*db, QStringLiteral("INSERT INTO companies(name) VALUES('Agencija Sever')"));
    korvik::app::invalidateRestoredBusinessState(*container);
    const auto agency = korvik::testsupport::waitForTask(container->future(korvik::app::activeAgencyProvider));
    QCOMPARE(agency.name, QStringLiteral("Agencija Sever"));
}

void ProvidersTest::separateWorkspacesShareNothing()
{
    QTemporaryDir root;
    auto first = workspace(root.path());
    auto second = workspace(root.path(), root.path() + "/documents/Trevalo/" + LocalAccountBackend::localUserId() +
                                             "/druga/korvik_app.sqlite");
    auto a = first->read(korvik::app::appDatabaseProvider);
    auto b = second->read(korvik::app::appDatabaseProvider);
    QVERIFY(a != b);
    execute(*a, QStringLiteral("INSERT INTO companies(name) VALUES('Prva')"));
    execute(*b, QStringLiteral("INSERT INTO companies(name) VALUES('Druga')"));
    QCOMPARE(korvik::testsupport::waitForTask(first->future(korvik::app::activeAgencyProvider)).name,
             QStringLiteral("Prva"));
    QCOMPARE(korvik::testsupport::waitForTask(second->future(korvik::app::activeAgencyProvider)).name,
             QStringLiteral("Druga"));
}

KORVIK_TEST_GUILESS_MAIN(ProvidersTest)
#include "providers_test.moc"
