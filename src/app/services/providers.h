#pragma once

// The object graph of an open workspace: the providers of the database, the repositories,
// the services and the watched lists, declared in this one place. Services and
// repositories get their collaborators through their constructors and never look
// providers up themselves. The rest of the graph is declared here by the work that builds
// each service.

#include "app/providers/provider.h"
#include "app/providers/provider_family.h"
#include "features/invoices/domain/invoice_list_item.h"

#include <QList>

#include <functional>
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
struct BankAccount;
struct Client;
struct Company;
} // namespace korvik::database

namespace korvik::clients {
class ClientRepository;
}

namespace korvik::platform {
class Clock;
class CredentialStore;
} // namespace korvik::platform

namespace korvik::settings {
class BankAccountRepository;
class InvoiceSettingsRepository;
class SefAgencyConfigurationRepository;
struct InvoiceSettings;
struct SefAgencyConfiguration;
} // namespace korvik::settings

namespace korvik::files {
class FileSave;
class PdfOutputGateway;
} // namespace korvik::files

namespace korvik::invoices {
class ExchangeRateService;
class SefHttpExchange;
class SefReadRetry;
struct SefEndpoints;
class IncomingInvoiceRepository;
class InvoiceEmailGateway;
class InvoiceRepository;
class InvoiceService;
class InvoiceStornoService;
class PdfExportService;
class SefSalesDocumentService;
class SefSendCoordinator;
} // namespace korvik::invoices

namespace korvik::dashboard {
class DashboardRepository;
}

namespace korvik::kpo {
class KpoRepository;
struct KpoBook;
} // namespace korvik::kpo
namespace korvik::taxes {
class TaxRepository;
class TaxService;
struct TaxObligationOverview;
struct UpcomingTaxDeadline;
} // namespace korvik::taxes

namespace korvik::app::providers {
class LocalDayTicker;
}

namespace korvik::backup {
class BackupService;
}

namespace korvik::app {

// The database of the open workspace. Its own body fails with the state error
// "Radni prostor mora biti izabran potvrđenim nalogom.": a database exists only inside a
// workspace container, which overrides this provider.
extern const providers::Provider<std::shared_ptr<database::AppDatabase>> appDatabaseProvider;

// The current time of the workspace's screens and services (the system clock; tests put a
// fake one in its place).
extern const providers::Provider<std::shared_ptr<const platform::Clock>> clockProvider;

// The one row of `companies`; fails unless the table holds exactly one row.
extern const providers::FutureProvider<database::Company> activeAgencyProvider;

// The OS credential store (QtKeychain over the Secret Service here). Tests override it with
// an in-memory store; nothing ever falls back to a plain-text copy.
extern const providers::Provider<std::shared_ptr<platform::CredentialStore>> credentialStoreProvider;

// The company settings of the workspace.
extern const providers::Provider<std::shared_ptr<settings::InvoiceSettingsRepository>>
    invoiceSettingsRepositoryProvider;
extern const providers::FutureProvider<settings::InvoiceSettings> invoiceSettingsProvider;
// Whether the company has been set up (the row's setup flag; false without a row).
extern const providers::FutureProvider<bool> companySetupProvider;

extern const providers::Provider<std::shared_ptr<settings::BankAccountRepository>> bankAccountRepositoryProvider;
// Every bank account, the default first, then by id.
extern const providers::StreamProvider<QList<database::BankAccount>> bankAccountsProvider;

// The SEF configuration repository, scoped to the account namespace and the workspace user
// when there is one; in a legacy workspace its first build copies each company's confirmed
// unscoped settings. Fails when the workspace binding cannot be read as exactly one row.
extern const providers::FutureProvider<std::shared_ptr<settings::SefAgencyConfigurationRepository>>
    sefAgencyConfigurationProvider;
// The SEF configuration of the active agency (auto-disposed).
extern const providers::FutureProvider<settings::SefAgencyConfiguration> sefActiveConfigurationProvider;
// May invoices of this company (by id) be cancelled on SEF (auto-disposed): false for a
// company that does not exist, SEF off or no usable key; true in demo; in production only
// with a verified connection.
extern const providers::FutureProviderFamily<bool, qint64> sefStornoEnabledProvider;

// Where the SEF public API of each environment is (the build settings KORVIK_SEF_DEMO_URL and
// KORVIK_SEF_PRODUCTION_URL), the system's TLS settings and 30 s per exchange. Tests put a
// loopback stand-in's address and certificate here; nothing is read from the environment.
extern const providers::Provider<invoices::SefEndpoints> sefEndpointsProvider;
// Makes a new SEF HTTP client over sefEndpointsProvider at every call; whoever calls it owns
// the client and lets it go when done.
extern const providers::Provider<std::function<std::shared_ptr<invoices::SefHttpExchange>()>>
    sefReadHttpClientFactoryProvider;
// The retry of the connection check's reads, whose wait also paces them (a timer; tests wait
// no time and note the waits).
extern const providers::Provider<invoices::SefReadRetry> sefConnectionReadRetryProvider;

// The business partners' repository over the workspace database.
extern const providers::Provider<std::shared_ptr<clients::ClientRepository>> clientRepositoryProvider;
// The customers (role "customer" or "both") by name, following every change of the client rows.
extern const providers::StreamProvider<QList<database::Client>> clientsProvider;
// Every business partner, of every role, by name (incoming documents, the client list).
extern const providers::StreamProvider<QList<database::Client>> invoicePartnersProvider;

// The invoice repository over the workspace database.
extern const providers::Provider<std::shared_ptr<invoices::InvoiceRepository>> invoiceRepositoryProvider;
// The invoice service over the workspace database, with an invoice repository of its own.
extern const providers::Provider<std::shared_ptr<invoices::InvoiceService>> invoiceServiceProvider;
// The storno orchestration over the invoice repository and service. STAND-IN: its SEF storno
// and status services fail with "SEF storno još nije dostupan." until the SEF clients exist,
// so only the local route works.
extern const providers::FutureProvider<std::shared_ptr<invoices::InvoiceStornoService>> invoiceStornoServiceProvider;

// The SEF send coordinator and the SEF sales-document service, awaited at the moment of use.
// Both hold no service (a null pointer) until the SEF clients register theirs: the screens
// offer the SEF document actions only while both are present, and nothing in the program
// pretends to talk to SEF. Tests override them with fakes.
extern const providers::FutureProvider<std::shared_ptr<invoices::SefSendCoordinator>> sefSendCoordinatorProvider;
extern const providers::FutureProvider<std::shared_ptr<invoices::SefSalesDocumentService>>
    sefSalesDocumentServiceProvider;
// Whether both SEF services above are registered: the screens offer the five SEF document
// actions only while it holds (offeredInvoiceActions), and treat a value not loaded yet, or a
// failed build of either service, as false.
extern const providers::FutureProvider<bool> sefDocumentServicesPresentProvider;
// Where the SEF PDF and XML downloads are saved: the installed save dialog of the PDF output
// dialogs (the native one in the program), looked up when each save starts; fails with
// StateError when none is installed.
extern const providers::Provider<std::shared_ptr<const files::FileSave>> sefDocumentFileSaveProvider;

// The one writer of the documents suppliers issued to the agency.
extern const providers::Provider<std::shared_ptr<invoices::IncomingInvoiceRepository>>
    incomingInvoiceRepositoryProvider;

// The invoice list from the repository's watchAll: a new list after every committed write to
// the tables it reads, without any invalidation.
extern const providers::StreamProvider<QList<invoices::InvoiceListItem>> invoicesProvider;

// The turnover-limits engine over the workspace database.
extern const providers::Provider<std::shared_ptr<dashboard::DashboardRepository>> dashboardRepositoryProvider;

// The turnover book over the workspace database (the year list's current year from
// clockProvider).
extern const providers::Provider<std::shared_ptr<kpo::KpoRepository>> kpoRepositoryProvider;
// The years of the book, newest first, the current year always among them.
extern const providers::StreamProvider<QList<int>> kpoYearsProvider;
// The book of a year; its stream holds the company row of its start, so a settings save and
// a restore invalidate the whole family.
extern const providers::StreamProviderFamily<kpo::KpoBook, int> kpoBookProvider;

// Where generated PDFs go: the constant PlatformPdfOutputGateway (save dialog, print dialog,
// share), whose dialogs the composition root installs.
extern const providers::Provider<std::shared_ptr<files::PdfOutputGateway>> pdfOutputGatewayProvider;
// The PDF export of stored documents and of the turnover book over the invoice repository
// and the output gateway, with InvoicePdfDocument::build and KpoPdfDocument::build.
extern const providers::Provider<std::shared_ptr<invoices::PdfExportService>> pdfExportServiceProvider;

// The central bank's middle rates: NbsExchangeRateService with a network client of its own
// (living as long as the service), at the build setting KORVIK_NBS_BASE_URL (HTTPS), 10 s per
// lookup.
extern const providers::Provider<std::shared_ptr<invoices::ExchangeRateService>> exchangeRateServiceProvider;

// The e-mail hand-off: the constant SystemInvoiceEmailGateway (the runner's "--compose-email",
// a "mailto" link as fallback).
extern const providers::Provider<std::shared_ptr<invoices::InvoiceEmailGateway>> invoiceEmailGatewayProvider;

// The process-wide notification delivery (PlatformNotificationDelivery::desktop()).
extern const providers::Provider<background::PlatformNotificationDelivery *> platformNotificationProvider;

// The workspace's cloud-backup coordinator, disposed with its provider. STAND-IN: it has no
// backup service, settings or cloud providers yet, only the database.
extern const providers::Provider<std::shared_ptr<background::CloudBackupCoordinator>> cloudBackupCoordinatorProvider;

// The local day of the workspace's clock, ticking at each local midnight.
extern const providers::Provider<std::shared_ptr<providers::LocalDayTicker>> localDayTickerProvider;

// The read side of the tax tables, and their one writer (with a repository of its own over
// the same database and the workspace clock).
extern const providers::Provider<std::shared_ptr<taxes::TaxRepository>> taxRepositoryProvider;
extern const providers::Provider<std::shared_ptr<taxes::TaxService>> taxServiceProvider;
// The active obligations (TaxRepository::watchOverview); only invalidated after a restore.
extern const providers::StreamProvider<QList<taxes::TaxObligationOverview>> taxOverviewProvider;
// The upcoming and overdue tax deadlines as of the moment the provider was built; rebuilt at
// each local midnight, so a deadline of yesterday turns overdue.
extern const providers::StreamProvider<QList<taxes::UpcomingTaxDeadline>> upcomingTaxDeadlinesProvider;
// The workspace's tax catch-up: reading it runs TaxService::ensureGeneratedPeriods once, and
// again at each local midnight while it lives (the shell reads it when it opens a workspace).
// A failure is the local diagnostics event "taxes.generate_failed", never a notice.
extern const providers::Provider<std::shared_ptr<QObject>> taxPeriodCatchUpProvider;
// The workspace's backup engine: its documents, the reading of backup files and the restore,
// with safety copies below the application-support folder and the build's version text.
extern const providers::Provider<std::shared_ptr<backup::BackupService>> backupServiceProvider;

// Marks the business providers stale after a restore, so their next read recomputes them
// (the ones that exist so far, in the order of the object graph).
void invalidateRestoredBusinessState(providers::ProviderContainer &container);

// What every settings save invalidates: the settings, the active agency, the setup flag and
// every open turnover book (the dashboard and reports join once they exist). The SEF providers that
// await the active agency are rebuilt with it.
void invalidateAfterSettingsSave(providers::ProviderContainer &container);

} // namespace korvik::app
