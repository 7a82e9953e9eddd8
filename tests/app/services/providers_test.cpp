/*
 * Checks the application providers against real workspace databases: the active agency, isolation
 * between two workspaces, the live invoice list and the SEF services. Each test takes its
 * container from an AccountWorkspaceFixture and writes rows with plain SQL, so the providers learn
 * of a change only through the database or through an explicit invalidation. Futures are waited
 * for in place, which keeps each write ahead of the read that depends on it.
 */
#include "account_workspace_fixture.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/database/rows/company.h"
#include "core/errors/errors.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/invoices/application/sef_sales_document_service.h"
#include "features/invoices/application/sef_send_coordinator.h"
#include "features/invoices/data/invoice_repository.h"
#include "task_wait.h"
#include "test_main.h"

using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;
using korvik::testsupport::waitForTask;

namespace {

// Returns only when the statement has finished, so the next line of a test can rely on the row.
// The SQL is captured by value, which keeps the work independent of the caller's string.
void execute(korvik::database::AppDatabase &db, const QString &sql)
{
    auto work = [sql](korvik::database::Session &session) { return session.execute(sql); };
    waitForFuture(db.run(std::move(work)));
}

} // namespace

class ProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void activeAgencyIsTheOneCompanyRow();
    void separateWorkspacesShareNothing();
    void invoiceListFollowsWritesWithoutInvalidation();
    void sefServicesWaitForTheSefClients();
};

void ProvidersTest::activeAgencyIsTheOneCompanyRow()
{
    AccountWorkspaceFixture workspace;
    auto &container = workspace.container();
    auto db = workspace.database();
    // With no company row the future fails with StateError instead of giving an empty agency.
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, waitForTask(container.future(korvik::app::activeAgencyProvider)));

    execute(*db, QStringLiteral("INSERT INTO companies(name) VALUES('Agencija Sever')"));
    // Called after the insert, so that the provider computes again with the row in place.
    korvik::app::invalidateRestoredBusinessState(container);
    const auto agency = waitForTask(container.future(korvik::app::activeAgencyProvider));
    QCOMPARE(agency.name, QStringLiteral("Agencija Sever"));
}

void ProvidersTest::separateWorkspacesShareNothing()
{
    AccountWorkspaceFixture workspace;
    auto &first = workspace.container();
    // A second database file below the same account folder: the account is shared, the workspace
    // is not.
    auto second = workspace.openWorkspace(workspace.accountFolder() + "/druga/korvik_app.sqlite");
    auto a = first.read(korvik::app::appDatabaseProvider);
    auto b = second->read(korvik::app::appDatabaseProvider);
    QVERIFY(a != b);
    // Each database gets one company under its own name, so a provider reading the wrong one would
    // return the other name.
    execute(*a, QStringLiteral("INSERT INTO companies(name) VALUES('Prva')"));
    execute(*b, QStringLiteral("INSERT INTO companies(name) VALUES('Druga')"));
    QCOMPARE(waitForTask(first.future(korvik::app::activeAgencyProvider)).name, QStringLiteral("Prva"));
    QCOMPARE(waitForTask(second->future(korvik::app::activeAgencyProvider)).name, QStringLiteral("Druga"));
}

void ProvidersTest::invoiceListFollowsWritesWithoutInvalidation()
{
    AccountWorkspaceFixture workspace;
    auto &container = workspace.container();
    auto db = workspace.database();
    execute(*db, QStringLiteral("INSERT INTO companies(name) VALUES('Agencija Sever')"));
    QList<qsizetype> sizes;
    // Loading and error states are skipped, so sizes records one entry per delivered list. It is
    // declared before the subscription and therefore outlives the callback that refers to it.
    auto subscription = container.listen(korvik::app::invoicesProvider, [&sizes](const auto &list) {
        if (list.hasValue())
            sizes.append(list.value().size());
    });
    QTRY_COMPARE(sizes, QList<qsizetype>{0});
    // The first read built the repository over the workspace's own database.
    QCOMPARE(container.read(korvik::app::invoiceRepositoryProvider)->database(), db);

    // company_id 1 is the agency inserted above, the first row of its table.
    execute(*db, QStringLiteral("INSERT INTO invoices(company_id, issue_date, supply_date, due_date) "
                                "VALUES(1, 1741129200, 1741129200, 1741129200)"));
    // The whole history is compared, so a repeated notification, such as 0, 1, 1, would fail too.
    // The extra parentheses keep the comma in the braces from splitting the macro argument.
    QTRY_COMPARE(sizes, (QList<qsizetype>{0, 1}));

    const auto dashboard = container.read(korvik::app::dashboardRepositoryProvider);
    const auto summary = waitForFuture(dashboard->getSummary(2025, korvik::DateTime::local(2025, 6, 1)));
    QCOMPARE(summary.annualLimitMinor, qint64(600'000'000));
}

void ProvidersTest::sefServicesWaitForTheSefClients()
{
    // Nothing in the program stands in for SEF: until the SEF clients register their services
    // both providers hold none, and the screens offer no SEF document action.
    AccountWorkspaceFixture workspace;
    auto &container = workspace.container();
    // The futures complete with a null pointer rather than an error, so callers have to test the
    // result before using it.
    QCOMPARE(waitForTask(container.future(korvik::app::sefSendCoordinatorProvider)), nullptr);
    QCOMPARE(waitForTask(container.future(korvik::app::sefSalesDocumentServiceProvider)), nullptr);
}

KORVIK_TEST_GUILESS_MAIN(ProvidersTest)
#include "providers_test.moc"
