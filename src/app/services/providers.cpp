#include "app/services/providers.h"

#include "app/background/cloud_backup_coordinator.h"
#include "app/background/platform_notification_delivery.h"
#include "app/providers/provider_container.h"
#include "core/database/app_database.h"
#include "core/database/rows/company.h"
#include "core/errors/errors.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/invoices/data/invoice_repository.h"

#include <QCoro/QCoroFuture>

namespace korvik::app {

using providers::FutureProvider;
using providers::Provider;
using providers::Ref;
using providers::StreamProvider;
using providers::StreamSink;

namespace {

QCoro::Task<database::Company> loadActiveAgency(Ref ref)
{
    const auto db = ref.watch(appDatabaseProvider);
    auto work = [](database::Session &session) {
        return session.select(database::SelectQuery::from(QStringLiteral("companies")));
    };
    const QList<database::SqlRow> rows = co_await db->run(std::move(work));
    if (rows.isEmpty())
        throw StateError(QStringLiteral("Agencija još nije podešena."));
    if (rows.size() > 1)
        throw StateError(QStringLiteral("Identitet agencije nije jednoznačan."));
    co_return database::Company::fromSqlRow(rows.first());
}

} // namespace

const Provider<std::shared_ptr<database::AppDatabase>> appDatabaseProvider{
    QStringLiteral("appDatabaseProvider"), [](Ref &) -> std::shared_ptr<database::AppDatabase> {
        throw StateError(QStringLiteral("Radni prostor mora biti izabran potvrđenim nalogom."));
    }};

const FutureProvider<database::Company> activeAgencyProvider{QStringLiteral("activeAgencyProvider"), loadActiveAgency};

const Provider<std::shared_ptr<invoices::InvoiceRepository>> invoiceRepositoryProvider{
    QStringLiteral("invoiceRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<invoices::InvoiceRepository>(ref.watch(appDatabaseProvider)); }};

const StreamProvider<QList<invoices::InvoiceListItem>> invoicesProvider{
    QStringLiteral("invoicesProvider"), [](Ref &ref, StreamSink<QList<invoices::InvoiceListItem>> sink) {
        const auto repository = ref.watch(invoiceRepositoryProvider);
        // The watch delivers while its context lives; the provider's disposal ends both.
        auto context = std::make_shared<QObject>();
        auto subscription = std::make_shared<database::WatchSubscription>(repository->watchAll(
            context.get(), [sink](QList<invoices::InvoiceListItem> items) { sink.add(std::move(items)); },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
        ref.onDispose([context, subscription] { subscription->cancel(); });
    }};

const Provider<std::shared_ptr<dashboard::DashboardRepository>> dashboardRepositoryProvider{
    QStringLiteral("dashboardRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<dashboard::DashboardRepository>(ref.watch(appDatabaseProvider)); }};

const Provider<background::PlatformNotificationDelivery *> platformNotificationProvider{
    QStringLiteral("platformNotificationProvider"),
    [](Ref &) { return &background::PlatformNotificationDelivery::desktop(); }};

const Provider<std::shared_ptr<background::CloudBackupCoordinator>> cloudBackupCoordinatorProvider{
    QStringLiteral("cloudBackupCoordinatorProvider"), [](Ref &ref) {
        auto coordinator = std::make_shared<background::CloudBackupCoordinator>(ref.watch(appDatabaseProvider));
        ref.onDispose([coordinator] { coordinator->dispose(); });
        return coordinator;
    }};

void invalidateRestoredBusinessState(providers::ProviderContainer &container)
{
    container.invalidate(activeAgencyProvider);
    container.invalidate(invoicesProvider);
}

} // namespace korvik::app
