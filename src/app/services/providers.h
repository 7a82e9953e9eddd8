#pragma once

// The object graph of an open workspace: the providers of the database, the repositories,
// the services and the watched lists, declared in this one place. Services and
// repositories get their collaborators through their constructors and never look
// providers up themselves. The rest of the graph is declared here by the work that builds
// each service.

#include "app/providers/provider.h"
#include "features/invoices/domain/invoice_list_item.h"

#include <QList>

#include <memory>

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::app::background {
class CloudBackupCoordinator;
class PlatformNotificationDelivery;
} // namespace korvik::app::background

namespace korvik::database {
class AppDatabase;
struct Company;
} // namespace korvik::database

namespace korvik::invoices {
class InvoiceRepository;
}

namespace korvik::dashboard {
class DashboardRepository;
}

namespace korvik::app {

// The database of the open workspace. Its own body fails with the state error
// "Radni prostor mora biti izabran potvrđenim nalogom.": a database exists only inside a
// workspace container, which overrides this provider.
extern const providers::Provider<std::shared_ptr<database::AppDatabase>> appDatabaseProvider;

// The one row of `companies`; fails unless the table holds exactly one row.
extern const providers::FutureProvider<database::Company> activeAgencyProvider;

// The invoice repository over the workspace database.
extern const providers::Provider<std::shared_ptr<invoices::InvoiceRepository>> invoiceRepositoryProvider;

// The invoice list from the repository's watchAll: a new list after every committed write to
// the tables it reads, without any invalidation.
extern const providers::StreamProvider<QList<invoices::InvoiceListItem>> invoicesProvider;

// The turnover-limits engine over the workspace database.
extern const providers::Provider<std::shared_ptr<dashboard::DashboardRepository>> dashboardRepositoryProvider;

// The process-wide notification delivery (PlatformNotificationDelivery::desktop()).
extern const providers::Provider<background::PlatformNotificationDelivery *> platformNotificationProvider;

// The workspace's cloud-backup coordinator, disposed with its provider. STAND-IN: it has no
// backup service, settings or cloud providers yet, only the database.
extern const providers::Provider<std::shared_ptr<background::CloudBackupCoordinator>> cloudBackupCoordinatorProvider;

// Marks the business providers stale after a restore, so their next read recomputes them
// (the ones that exist so far: the active agency and the invoice list).
void invalidateRestoredBusinessState(providers::ProviderContainer &container);

} // namespace korvik::app
