#include "app/services/providers.h"

#include "app/background/cloud_backup_coordinator.h"
#include "app/background/platform_notification_delivery.h"
#include "app/providers/provider_container.h"
#include "core/database/app_database.h"
#include "core/database/rows/client.h"
#include "core/database/rows/company.h"
#include "core/errors/errors.h"
#include "features/clients/data/client_repository.h"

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

// Follows one of the repository's watched lists until the provider is rebuilt or disposed.
void followClients(Ref &ref, StreamSink<QList<database::Client>> sink, bool customersOnly)
{
    const auto repository = ref.watch(clientRepositoryProvider);
    auto onValue = [sink](const QList<database::Client> &clients) { sink.add(clients); };
    auto onError = [sink](std::exception_ptr error) { sink.addError(error); };
    auto subscription = std::make_shared<database::WatchSubscription>(
        customersOnly ? repository->watchAll(onValue, onError) : repository->watchPartners(onValue, onError));
    ref.onDispose([subscription] { subscription->cancel(); });
}

} // namespace

const Provider<std::shared_ptr<database::AppDatabase>> appDatabaseProvider{
    QStringLiteral("appDatabaseProvider"), [](Ref &) -> std::shared_ptr<database::AppDatabase> {
        throw StateError(QStringLiteral("Radni prostor mora biti izabran potvrđenim nalogom."));
    }};

const FutureProvider<database::Company> activeAgencyProvider{QStringLiteral("activeAgencyProvider"), loadActiveAgency};

const Provider<std::shared_ptr<clients::ClientRepository>> clientRepositoryProvider{
    QStringLiteral("clientRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<clients::ClientRepository>(ref.watch(appDatabaseProvider)); }};

const StreamProvider<QList<database::Client>> clientsProvider{
    QStringLiteral("clientsProvider"),
    [](Ref &ref, StreamSink<QList<database::Client>> sink) { followClients(ref, std::move(sink), true); }};

const StreamProvider<QList<database::Client>> invoicePartnersProvider{
    QStringLiteral("invoicePartnersProvider"),
    [](Ref &ref, StreamSink<QList<database::Client>> sink) { followClients(ref, std::move(sink), false); }};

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
    container.invalidate(clientsProvider);
}

} // namespace korvik::app
