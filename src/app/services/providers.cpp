/*
 * Defines the providers through which the app gets its database, repositories, services and live
 * lists, together with the loaders behind them. Data flows from appDatabaseProvider into the
 * repositories, and from there into futures that read once or streams that follow a watched query.
 * A builder names its inputs with ref.watch, and a stream builder registers its cleanup with
 * ref.onDispose. The default database provider throws, so whatever is built on it needs a
 * container that supplies an opened database. After a restore or a settings save, the two
 * functions at the end drop computed results so that they are read again.
 */
#include "app/services/providers.h"

#include "app/background/cloud_backup_coordinator.h"
#include "app/background/platform_notification_delivery.h"
#include "app/hooks/task_runner.h"
#include "app/providers/local_day_ticker.h"
#include "app/providers/provider_container.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/database/app_database.h"
#include "core/database/rows/bank_account.h"
#include "core/database/rows/client.h"
#include "core/database/rows/company.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"
#include "core/files/pdf_output_gateway.h"
#include "core/platform/clock.h"
#include "core/platform/keychain_credential_store.h"
#include "core/platform/known_folders.h"
#include "features/account/application/account_providers.h"
#include "features/backup/application/backup_service.h"
#include "features/clients/data/client_repository.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/invoices/application/exchange_rate_service.h"
#include "features/invoices/application/invoice_pdf_document.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/application/invoice_storno_service.h"
#include "features/invoices/application/pdf_export_service.h"
#include "features/invoices/application/sef_sales_document_service.h"
#include "features/invoices/application/sef_send_coordinator.h"
#include "features/invoices/application/sef_storno_gateways.h"
#include "features/invoices/application/system_invoice_email_gateway.h"
#include "features/invoices/data/incoming_invoice_repository.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/data/sef/sef_endpoints.h"
#include "features/invoices/data/sef/sef_http_exchange.h"
#include "features/invoices/data/sef/sef_read_retry.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/kpo/application/kpo_pdf_document.h"
#include "features/kpo/data/kpo_repository.h"
#include "features/kpo/domain/kpo_book.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/data/invoice_settings_repository.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "features/settings/data/sef_platform_secret_store.h"
#include "features/taxes/application/tax_service.h"
#include "features/taxes/data/tax_repository.h"

#include <QCoro/QCoroFuture>

namespace korvik::app {

using providers::FutureProvider;
using providers::FutureProviderFamily;
using providers::Provider;
using providers::Ref;
using providers::StreamProvider;
using providers::StreamProviderFamily;
using providers::StreamSink;
using settings::SefAgencyConfiguration;
using settings::SefAgencyConfigurationRepository;

namespace {

// The agency is the sole row of companies. The query sets no limit, because a second row has to be
// seen in order to be refused. No row and several rows raise different errors, and the caller gets
// a company just when there is exactly one.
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

// The repository is held by the computation: a rebuilt provider may drop its own copy while
// a read is still running.
QCoro::Task<settings::InvoiceSettings> loadInvoiceSettings(Ref ref)
{
    const auto repository = ref.watch(invoiceSettingsRepositoryProvider);
    co_return co_await repository->get();
}

// Kept apart from loadInvoiceSettings although both read the same repository, so each has its own
// cached result and both invalidation functions at the end have to name the two providers
// separately.
QCoro::Task<bool> loadCompanySetup(Ref ref)
{
    const auto repository = ref.watch(invoiceSettingsRepositoryProvider);
    co_return co_await repository->isSetupCompleted();
}

// Both parts are filled within one database run, so the binding and the companies are read through
// the same session.
struct WorkspaceCompanies
{
    QString workspaceId;
    QList<database::Company> companies;
};

WorkspaceCompanies readWorkspaceCompanies(database::Session &session)
{
    QList<database::SqlRow> binding;
    // A select that fails with Error, for instance because the table is absent, is treated as
    // having no binding. The caller then gets the same StateError as for zero or several rows;
    // exceptions of other types pass through unchanged.
    try {
        binding = session.rawSelect(QStringLiteral("SELECT workspace_id FROM account_workspace_binding"));
    } catch (const Error &) {
        binding.clear();
    }
    if (binding.size() != 1)
        throw StateError(QStringLiteral("Veza radnog prostora sa nalogom nije jednoznačna."));
    // A NULL workspace_id becomes an empty string instead of an error, and
    // loadSefAgencyConfiguration then treats the workspace as one without the legacy prefix.
    WorkspaceCompanies result{binding.first().text(QStringLiteral("workspace_id")).value_or(QString()), {}};
    for (const auto &row :
         session.select(database::SelectQuery::from(QStringLiteral("companies")).orderBy(QStringLiteral("id"))))
        result.companies.append(database::Company::fromSqlRow(row));
    return result;
}

// Builds the configuration repository with a scope made of the account's key namespace and the
// user, so two users of one installation get different scopes: namespace "a" with user "u1" gives
// "a.u1". Without a user the scope stays empty and the repository is returned before the database
// is watched, which matters because the default database provider throws.
QCoro::Task<std::shared_ptr<SefAgencyConfigurationRepository>> loadSefAgencyConfiguration(Ref ref)
{
    const std::optional<QString> user = ref.watch(account::workspaceUserProvider);
    const account::AccountConfig config = ref.watch(account::accountConfigProvider);
    const QString scope = user ? config.keyNamespace() + QLatin1Char('.') + *user : QString();
    auto repository = std::make_shared<SefAgencyConfigurationRepository>(
        std::make_shared<settings::SefPlatformSecretStore>(ref.watch(credentialStoreProvider)),
        ref.watch(theme::appearancePreferencesProvider), true, scope);
    if (!user)
        co_return repository;
    const auto db = ref.watch(appDatabaseProvider);
    const WorkspaceCompanies workspace = co_await db->run(readWorkspaceCompanies);
    // An id such as "legacy:7" leads to a copy for each company, while a plain "7" copies nothing.
    // The copies are awaited one after another before the repository is returned, so whoever
    // awaits the provider reads the configuration after they have finished. A copy that throws
    // makes the whole provider fail.
    if (workspace.workspaceId.startsWith(QLatin1String("legacy:"))) {
        for (const database::Company &company : workspace.companies)
            co_await repository->copyConfirmedLegacyConfiguration(company);
    }
    co_return repository;
}

// Both futures are requested before the first co_await, so the request for the repository does not
// wait until the agency is loaded. An error from either one, such as a missing or ambiguous
// agency, reaches the caller, because no configuration can be read without a company.
QCoro::Task<SefAgencyConfiguration> loadSefActiveConfiguration(Ref ref)
{
    auto agency = ref.watchFuture(activeAgencyProvider);
    auto repository = ref.watchFuture(sefAgencyConfigurationProvider);
    const database::Company company = co_await std::move(agency);
    const std::shared_ptr<SefAgencyConfigurationRepository> configurations = co_await std::move(repository);
    co_return co_await configurations->read(company);
}

QCoro::Task<bool> loadSefStornoEnabled(Ref ref, qint64 companyId)
{
    const auto db = ref.watch(appDatabaseProvider);
    // companyId is captured by value, because the callable is moved into the database run and must
    // not refer back to this coroutine's parameters.
    auto select = [companyId](database::Session &session) -> std::optional<database::Company> {
        const auto row = session.selectOne(database::SelectQuery::from(QStringLiteral("companies"))
                                               .where(database::Filter::eq(QStringLiteral("id"), companyId)));
        return row ? std::optional(database::Company::fromSqlRow(*row)) : std::nullopt;
    };
    const std::optional<database::Company> company = co_await db->run(std::move(select));
    // An unknown company answers false rather than throwing, unlike loadActiveAgency: the question
    // here is just whether storno is enabled. Returning now also avoids loading the configuration
    // repository for nothing.
    if (!company)
        co_return false;
    const auto repository = co_await ref.watchFuture(sefAgencyConfigurationProvider);
    const SefAgencyConfiguration configuration = co_await repository->read(*company);
    if (!configuration.enabled || !configuration.hasUsableApiKey)
        co_return false;
    // The demo environment needs no verification, any other does. With the configuration enabled
    // and a usable key, demo and unverified gives true, while production and unverified gives
    // false until verified is set.
    co_return configuration.environment == invoices::SefEnvironment::demo || configuration.verified;
}

void followBankAccounts(Ref &ref, StreamSink<QList<database::BankAccount>> sink)
{
    const auto repository = ref.watch(bankAccountRepositoryProvider);
    // The watch delivers while its context lives; the context and the subscription go with
    // this build.
    auto context = std::make_shared<QObject>();
    // The subscription is shared because the dispose handler has to own it after this function
    // returns. Capturing the context there as well keeps the receiver alive for as long as the
    // watch; if it were a plain local, it would be destroyed at the end of the build and
    // deliveries would stop. The sink is copied into both callbacks, so values and errors reach
    // the same stream.
    auto subscription = std::make_shared<database::WatchSubscription>(repository->watchAll(
        context.get(), [sink](QList<database::BankAccount> accounts) { sink.add(std::move(accounts)); },
        [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
    ref.onDispose([context, subscription] { subscription->cancel(); });
}

// Follows one of the repository's watched lists until the provider is rebuilt or disposed.
void followClients(Ref &ref, StreamSink<QList<database::Client>> sink, bool customersOnly)
{
    const auto repository = ref.watch(clientRepositoryProvider);
    auto onValue = [sink](const QList<database::Client> &clients) { sink.add(clients); };
    auto onError = [sink](std::exception_ptr error) { sink.addError(error); };
    // True selects watchAll and false selects watchPartners; clientsProvider passes true and
    // invoicePartnersProvider passes false. These watches take no context object, so the
    // subscription is the only thing the dispose handler has to hold and cancel.
    auto subscription = std::make_shared<database::WatchSubscription>(
        customersOnly ? repository->watchAll(onValue, onError) : repository->watchPartners(onValue, onError));
    ref.onDispose([subscription] { subscription->cancel(); });
}

// Both gateways are created here instead of being watched, so the service depends on the invoice
// repository and the invoice service but on no SEF provider. The body never suspends; it is a
// coroutine because the provider is a future, and callers have to await it like the others.
QCoro::Task<std::shared_ptr<invoices::InvoiceStornoService>> loadInvoiceStornoService(Ref ref)
{
    co_return std::make_shared<invoices::InvoiceStornoService>(
        ref.watch(invoiceRepositoryProvider), ref.watch(invoiceServiceProvider),
        std::make_shared<invoices::UnavailableSefStornoGateway>(),
        std::make_shared<invoices::UnavailableSefStatusGateway>());
}

// No SEF service is registered yet: the SEF clients bring theirs.
QCoro::Task<std::shared_ptr<invoices::SefSendCoordinator>> noSefSendCoordinator(Ref)
{
    // The result is a null pointer, not an error: awaiting the provider succeeds, and the consumer
    // has to test the pointer before using it.
    co_return {};
}

QCoro::Task<std::shared_ptr<invoices::SefSalesDocumentService>> noSefSalesDocumentService(Ref)
{
    co_return {};
}

// Answers true when both services are non-null, so one alone is not enough. With the two loaders
// above, both pointers are null and the result is false. Because the providers are watched, the
// answer is computed again if either of them is rebuilt.
QCoro::Task<bool> loadSefDocumentServicesPresent(Ref ref)
{
    auto coordinator = ref.watchFuture(sefSendCoordinatorProvider);
    auto documents = ref.watchFuture(sefSalesDocumentServiceProvider);
    const std::shared_ptr<invoices::SefSendCoordinator> send = co_await std::move(coordinator);
    const std::shared_ptr<invoices::SefSalesDocumentService> reads = co_await std::move(documents);
    co_return send &&reads;
}

// The dialogs are installed by the composition root after the providers exist, so they are
// looked up at each save, not when the provider is built.
QCoro::Task<std::optional<QString>> saveWithInstalledDialog(QByteArray bytes, QString baseName, QString extension,
                                                            QString mimeType)
{
    // The function is copied into the coroutine frame, so installing another dialog while this
    // save is waiting does not replace the one in use. An empty result from the dialog is passed
    // on as it is, and the caller has to handle it.
    const files::SaveAsFunction saveAs = files::pdfOutputDialogs().saveAs;
    if (!saveAs)
        throw StateError(TechnicalText(QStringLiteral("No save dialog is installed")));
    co_return co_await saveAs(std::move(bytes), std::move(baseName), std::move(extension), std::move(mimeType));
}

} // namespace

// This default always throws, so a container has to supply its own database before a provider that
// watches this one can be built. The error then appears at the first use and not at program start,
// because a definition here just stores its builder.
const Provider<std::shared_ptr<database::AppDatabase>> appDatabaseProvider{
    QStringLiteral("appDatabaseProvider"), [](Ref &) -> std::shared_ptr<database::AppDatabase> {
        throw StateError(QStringLiteral("Radni prostor mora biti izabran potvrđenim nalogom."));
    }};

// Services that need the time get it from here instead of asking the system themselves, so
// replacing this one provider moves invoices, the KPO book, taxes and backups to another clock
// together.
const Provider<std::shared_ptr<const platform::Clock>> clockProvider{
    QStringLiteral("clockProvider"),
    [](Ref &) -> std::shared_ptr<const platform::Clock> { return std::make_shared<platform::SystemClock>(); }};

const FutureProvider<database::Company> activeAgencyProvider{QStringLiteral("activeAgencyProvider"), loadActiveAgency};

const Provider<std::shared_ptr<platform::CredentialStore>> credentialStoreProvider{
    QStringLiteral("credentialStoreProvider"), [](Ref &) -> std::shared_ptr<platform::CredentialStore> {
        return std::make_shared<platform::KeychainCredentialStore>(QStringLiteral("korvik_app"));
    }};

const Provider<std::shared_ptr<settings::InvoiceSettingsRepository>> invoiceSettingsRepositoryProvider{
    QStringLiteral("invoiceSettingsRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<settings::InvoiceSettingsRepository>(ref.watch(appDatabaseProvider)); }};

const FutureProvider<settings::InvoiceSettings> invoiceSettingsProvider{QStringLiteral("invoiceSettingsProvider"),
                                                                        loadInvoiceSettings};

const FutureProvider<bool> companySetupProvider{QStringLiteral("companySetupProvider"), loadCompanySetup};

const Provider<std::shared_ptr<settings::BankAccountRepository>> bankAccountRepositoryProvider{
    QStringLiteral("bankAccountRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<settings::BankAccountRepository>(ref.watch(appDatabaseProvider)); }};

const StreamProvider<QList<database::BankAccount>> bankAccountsProvider{QStringLiteral("bankAccountsProvider"),
                                                                        followBankAccounts};

const FutureProvider<std::shared_ptr<SefAgencyConfigurationRepository>> sefAgencyConfigurationProvider{
    QStringLiteral("sefAgencyConfigurationProvider"), loadSefAgencyConfiguration};

// autoDispose is set here and on the storno flag below, but not on the repository provider they
// both read through. Neither is named by the invalidation functions at the end; this one still
// follows a change of the agency, since its loader watches activeAgencyProvider.
const FutureProvider<SefAgencyConfiguration> sefActiveConfigurationProvider{
    QStringLiteral("sefActiveConfigurationProvider"), loadSefActiveConfiguration, {.autoDispose = true}};

// A family keyed by company id: each id has its own result, so the flag for company 1 says nothing
// about company 2.
const FutureProviderFamily<bool, qint64> sefStornoEnabledProvider{
    QStringLiteral("sefStornoEnabledProvider"), loadSefStornoEnabled, {.autoDispose = true}};

const Provider<std::shared_ptr<clients::ClientRepository>> clientRepositoryProvider{
    QStringLiteral("clientRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<clients::ClientRepository>(ref.watch(appDatabaseProvider)); }};

const StreamProvider<QList<database::Client>> clientsProvider{
    QStringLiteral("clientsProvider"),
    [](Ref &ref, StreamSink<QList<database::Client>> sink) { followClients(ref, std::move(sink), true); }};

const StreamProvider<QList<database::Client>> invoicePartnersProvider{
    QStringLiteral("invoicePartnersProvider"),
    [](Ref &ref, StreamSink<QList<database::Client>> sink) { followClients(ref, std::move(sink), false); }};

const Provider<std::shared_ptr<invoices::InvoiceRepository>> invoiceRepositoryProvider{
    QStringLiteral("invoiceRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<invoices::InvoiceRepository>(ref.watch(appDatabaseProvider)); }};

const Provider<std::shared_ptr<invoices::InvoiceService>> invoiceServiceProvider{
    QStringLiteral("invoiceServiceProvider"), [](Ref &ref) {
        return std::make_shared<invoices::InvoiceService>(ref.watch(appDatabaseProvider), ref.watch(clockProvider));
    }};

const FutureProvider<std::shared_ptr<invoices::InvoiceStornoService>> invoiceStornoServiceProvider{
    QStringLiteral("invoiceStornoServiceProvider"), loadInvoiceStornoService};

const Provider<invoices::SefEndpoints> sefEndpointsProvider{QStringLiteral("sefEndpointsProvider"), [](Ref &) {
                                                                // Both addresses are filled in regardless of the
                                                                // configured environment, so a holder of the
                                                                // endpoints can serve either one. The macros must
                                                                // expand to string literals, as QStringLiteral
                                                                // accepts nothing else; the addresses are therefore
                                                                // fixed when the program is built.
                                                                invoices::SefEndpoints endpoints;
                                                                endpoints.demoBaseUrl =
                                                                    QUrl(QStringLiteral(KORVIK_SEF_DEMO_URL));
                                                                endpoints.productionBaseUrl =
                                                                    QUrl(QStringLiteral(KORVIK_SEF_PRODUCTION_URL));
                                                                return endpoints;
                                                            }};

const Provider<std::function<std::shared_ptr<invoices::SefHttpExchange>()>> sefReadHttpClientFactoryProvider{
    QStringLiteral("sefReadHttpClientFactoryProvider"), [](Ref &ref) {
        const invoices::SefEndpoints endpoints = ref.watch(sefEndpointsProvider);
        // The provided value is a factory, not a client: each call creates a separate exchange, so
        // callers do not share one. The endpoints are copied into the closure, which can therefore
        // be called after this builder has returned.
        return std::function<std::shared_ptr<invoices::SefHttpExchange>()>(
            [endpoints] { return std::make_shared<invoices::SefHttpExchange>(endpoints); });
    }};

const Provider<invoices::SefReadRetry> sefConnectionReadRetryProvider{QStringLiteral("sefConnectionReadRetryProvider"),
                                                                      [](Ref &) { return invoices::SefReadRetry(); }};

const FutureProvider<std::shared_ptr<invoices::SefSendCoordinator>> sefSendCoordinatorProvider{
    QStringLiteral("sefSendCoordinatorProvider"), noSefSendCoordinator};

const FutureProvider<std::shared_ptr<invoices::SefSalesDocumentService>> sefSalesDocumentServiceProvider{
    QStringLiteral("sefSalesDocumentServiceProvider"), noSefSalesDocumentService};

const FutureProvider<bool> sefDocumentServicesPresentProvider{QStringLiteral("sefDocumentServicesPresentProvider"),
                                                              loadSefDocumentServicesPresent};

// Stores a pointer to the saving function and looks up no dialog yet, so this provider can be
// built before one is installed. A missing dialog shows up as a StateError when a save is
// attempted.
const Provider<std::shared_ptr<const files::FileSave>> sefDocumentFileSaveProvider{
    QStringLiteral("sefDocumentFileSaveProvider"),
    [](Ref &) { return std::make_shared<const files::FileSave>(&saveWithInstalledDialog); }};

const Provider<std::shared_ptr<invoices::IncomingInvoiceRepository>> incomingInvoiceRepositoryProvider{
    QStringLiteral("incomingInvoiceRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<invoices::IncomingInvoiceRepository>(ref.watch(appDatabaseProvider)); }};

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

const Provider<std::shared_ptr<kpo::KpoRepository>> kpoRepositoryProvider{
    QStringLiteral("kpoRepositoryProvider"), [](Ref &ref) {
        return std::make_shared<kpo::KpoRepository>(ref.watch(appDatabaseProvider), ref.watch(clockProvider));
    }};

// Same ownership as in followBankAccounts: the dispose handler holds the context and the
// subscription, and cancels the latter when this build ends.
const StreamProvider<QList<int>> kpoYearsProvider{
    QStringLiteral("kpoYearsProvider"), [](Ref &ref, StreamSink<QList<int>> sink) {
        const auto repository = ref.watch(kpoRepositoryProvider);
        auto context = std::make_shared<QObject>();
        auto subscription = std::make_shared<database::WatchSubscription>(repository->watchYears(
            context.get(), [sink](QList<int> years) { sink.add(std::move(years)); },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
        ref.onDispose([context, subscription] { subscription->cancel(); });
    }};

// Each year is a separate stream with its own subscription, so 2023 and 2024 can be open side by
// side and closing one leaves the other running. The year is fixed for the life of the
// subscription; another year means another member of the family.
const StreamProviderFamily<kpo::KpoBook, int> kpoBookProvider{
    QStringLiteral("kpoBookProvider"), [](Ref &ref, int year, StreamSink<kpo::KpoBook> sink) {
        const auto repository = ref.watch(kpoRepositoryProvider);
        auto context = std::make_shared<QObject>();
        auto subscription = std::make_shared<database::WatchSubscription>(repository->watchBook(
            context.get(), year, [sink](kpo::KpoBook book) { sink.add(std::move(book)); },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
        ref.onDispose([context, subscription] { subscription->cancel(); });
    }};

const Provider<std::shared_ptr<files::PdfOutputGateway>> pdfOutputGatewayProvider{
    QStringLiteral("pdfOutputGatewayProvider"), [](Ref &) -> std::shared_ptr<files::PdfOutputGateway> {
        return std::make_shared<files::PlatformPdfOutputGateway>();
    }};

const Provider<std::shared_ptr<invoices::PdfExportService>> pdfExportServiceProvider{
    QStringLiteral("pdfExportServiceProvider"), [](Ref &ref) {
        // The two document builders are handed over as functions, so the service is given its
        // layouts for invoices and for the KPO book from here, and either can be replaced without
        // touching the repository or the output gateway.
        return std::make_shared<invoices::PdfExportService>(
            ref.watch(invoiceRepositoryProvider), ref.watch(pdfOutputGatewayProvider),
            &invoices::InvoicePdfDocument::build, &kpo::KpoPdfDocument::build);
    }};

const Provider<std::shared_ptr<invoices::ExchangeRateService>> exchangeRateServiceProvider{
    QStringLiteral("exchangeRateServiceProvider"), [](Ref &) -> std::shared_ptr<invoices::ExchangeRateService> {
        // Just the base address is set, from a macro that must be a string literal; the other
        // members of the endpoint, if it has any, keep their defaults.
        invoices::NbsExchangeRateEndpoint endpoint;
        endpoint.baseUrl = QUrl(QStringLiteral(KORVIK_NBS_BASE_URL));
        return std::make_shared<invoices::NbsExchangeRateService>(std::move(endpoint));
    }};

const Provider<std::shared_ptr<invoices::InvoiceEmailGateway>> invoiceEmailGatewayProvider{
    QStringLiteral("invoiceEmailGatewayProvider"), [](Ref &) -> std::shared_ptr<invoices::InvoiceEmailGateway> {
        return std::make_shared<invoices::SystemInvoiceEmailGateway>();
    }};

// Hands out a plain pointer to the shared desktop instance. The provider does not own it, so there
// is nothing to dispose and a receiver must not delete it.
const Provider<background::PlatformNotificationDelivery *> platformNotificationProvider{
    QStringLiteral("platformNotificationProvider"),
    [](Ref &) { return &background::PlatformNotificationDelivery::desktop(); }};

const Provider<std::shared_ptr<background::CloudBackupCoordinator>> cloudBackupCoordinatorProvider{
    QStringLiteral("cloudBackupCoordinatorProvider"), [](Ref &ref) {
        auto coordinator = std::make_shared<background::CloudBackupCoordinator>(ref.watch(appDatabaseProvider));
        // The handler shares ownership, so the coordinator still exists when dispose is called on
        // it, and the call happens even if somebody else holds another pointer. Relying on the
        // destructor would delay the shutdown until the last holder lets go.
        ref.onDispose([coordinator] { coordinator->dispose(); });
        return coordinator;
    }};

// One ticker serves both upcomingTaxDeadlinesProvider and taxPeriodCatchUpProvider, so they react
// to the same day change and not to two separate timers.
const Provider<std::shared_ptr<providers::LocalDayTicker>> localDayTickerProvider{
    QStringLiteral("localDayTickerProvider"),
    [](Ref &ref) { return std::make_shared<providers::LocalDayTicker>(ref.watch(clockProvider)); }};

const Provider<std::shared_ptr<taxes::TaxRepository>> taxRepositoryProvider{
    QStringLiteral("taxRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<taxes::TaxRepository>(ref.watch(appDatabaseProvider)); }};

const Provider<std::shared_ptr<taxes::TaxService>> taxServiceProvider{
    QStringLiteral("taxServiceProvider"), [](Ref &ref) {
        // The database is watched once and passed to both objects, so the service and its
        // repository are bound to the same one. The repository is the service's own, apart from
        // the one in taxRepositoryProvider.
        const auto database = ref.watch(appDatabaseProvider);
        return std::make_shared<taxes::TaxService>(database, std::make_shared<taxes::TaxRepository>(database),
                                                   ref.watch(clockProvider));
    }};

// Unlike the upcoming deadlines below, this query is given no current time, so the provider does
// not listen to the ticker and depends on the repository alone.
const StreamProvider<QList<taxes::TaxObligationOverview>> taxOverviewProvider{
    QStringLiteral("taxOverviewProvider"), [](Ref &ref, StreamSink<QList<taxes::TaxObligationOverview>> sink) {
        const auto repository = ref.watch(taxRepositoryProvider);
        auto context = std::make_shared<QObject>();
        auto subscription = std::make_shared<database::WatchSubscription>(repository->watchOverview(
            context.get(), [sink](QList<taxes::TaxObligationOverview> items) { sink.add(std::move(items)); },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
        ref.onDispose([context, subscription] { subscription->cancel(); });
    }};

const StreamProvider<QList<taxes::UpcomingTaxDeadline>> upcomingTaxDeadlinesProvider{
    QStringLiteral("upcomingTaxDeadlinesProvider"), [](Ref &ref, StreamSink<QList<taxes::UpcomingTaxDeadline>> sink) {
        const auto repository = ref.watch(taxRepositoryProvider);
        // The connection does not keep the ticker alive; Qt removes it when either the ticker or
        // the context is destroyed. As the context is held by this build's dispose handler, a
        // rebuilt provider does not go on receiving day changes through its old connection.
        const auto ticker = ref.watch(localDayTickerProvider);
        auto context = std::make_shared<QObject>();
        // The list's "today" is the moment of this build; a new day builds it again.
        QObject::connect(ticker.get(), &providers::LocalDayTicker::dayChanged, context.get(),
                         [ref] { ref.invalidateSelf(); });
        // The time is read once and stays fixed for this subscription. A build on the 10th keeps
        // counting from the 10th until dayChanged invalidates the provider, and the next build
        // passes the 11th.
        auto subscription = std::make_shared<database::WatchSubscription>(repository->watchUpcomingDeadlines(
            context.get(), ref.watch(clockProvider)->now(),
            [sink](QList<taxes::UpcomingTaxDeadline> items) { sink.add(std::move(items)); },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
        ref.onDispose([context, subscription] { subscription->cancel(); });
    }};

namespace {

// Both parameters are taken by value: the task is started without anyone awaiting it, so its frame
// has to own the service until the generation ends, even if the provider is rebuilt in the
// meantime.
QCoro::Task<> catchUpTaxPeriods(std::shared_ptr<taxes::TaxService> service, DateTime now)
{
    // A failure ends here as a diagnostic event, because no caller awaits this task and could
    // handle it. It also does not stop later attempts: the next day change starts a new run.
    // current_exception has to be called inside the handler, where the exception is still active.
    try {
        co_await service->ensureGeneratedPeriods(now);
    } catch (...) {
        diagnostics::NavigationDiagnostics::instance().event(
            QLatin1StringView("taxes.generate_failed"),
            diagnostics::DiagnosticEventFields::failure(std::current_exception()));
    }
}

} // namespace

// Read for its effect, not for its value: building it starts one catch-up at once and another at
// each day change. If the app starts on the 3rd and stays open past midnight, the first run gets a
// time on the 3rd and the second one on the 4th.
const Provider<std::shared_ptr<QObject>> taxPeriodCatchUpProvider{
    QStringLiteral("taxPeriodCatchUpProvider"), [](Ref &ref) {
        const auto service = ref.watch(taxServiceProvider);
        const auto clock = ref.watch(clockProvider);
        const auto ticker = ref.watch(localDayTickerProvider);
        auto context = std::make_shared<QObject>();
        // The closure owns the service and the clock and asks for the time when the signal
        // arrives. A time stored during the build would make each later run repeat the first day.
        QObject::connect(ticker.get(), &providers::LocalDayTicker::dayChanged, context.get(),
                         [service, clock] { startTask(catchUpTaxPeriods(service, clock->now())); });
        startTask(catchUpTaxPeriods(service, clock->now()));
        // The returned object is the receiver of the connection, so whoever holds it keeps the
        // daily runs going; once the last holder releases it, Qt disconnects. A task that has
        // already started is not cancelled by this.
        return context;
    }};

const Provider<std::shared_ptr<backup::BackupService>> backupServiceProvider{
    QStringLiteral("backupServiceProvider"), [](Ref &ref) {
        const std::shared_ptr<const platform::Clock> clock = ref.watch(clockProvider);
        // The store and the service's now function use the same clock, so the times of a backup
        // and of the copy saved before a restore come from one source.
        auto store =
            std::make_shared<backup::PreRestoreBackupStore>(std::make_shared<platform::StandardKnownFolders>(), clock);
        auto now = [clock] { return clock->now(); };
        // The service receives a function instead of the store itself. The closure holds a shared
        // pointer, which keeps the store alive for as long as the service can call it; the result
        // of save is passed back unchanged.
        auto save = [store](const backup::BackupDocument &document) { return store->save(document); };
        return std::make_shared<backup::BackupService>(ref.watch(appDatabaseProvider),
                                                       QStringLiteral(KORVIK_APP_VERSION), now, save);
    }};

// For use after a restore has replaced the stored rows. The database and repository providers are
// left alone, as they hold objects and not rows; what is dropped are results computed from the old
// data. Providers that watch one of these, such as sefActiveConfigurationProvider through the
// agency, follow without being named. A new provider that caches restored rows has to be
// considered here too.
void invalidateRestoredBusinessState(providers::ProviderContainer &container)
{
    container.invalidate(invoiceSettingsProvider);
    container.invalidate(activeAgencyProvider);
    container.invalidate(invoicesProvider);
    container.invalidate(clientsProvider);
    container.invalidate(companySetupProvider);
    container.invalidate(bankAccountsProvider);
    container.invalidate(kpoYearsProvider);
    container.invalidate(kpoBookProvider);
    container.invalidate(taxOverviewProvider);
    container.invalidate(upcomingTaxDeadlinesProvider);
}

// The four providers here are a subset of those above: the settings, the agency, the setup flag
// and the KPO book. The lists of invoices, clients, bank accounts and taxes keep their running
// watches.
void invalidateAfterSettingsSave(providers::ProviderContainer &container)
{
    container.invalidate(invoiceSettingsProvider);
    container.invalidate(activeAgencyProvider);
    container.invalidate(companySetupProvider);
    // Named without a year, so the call addresses the family as a whole and not one open book.
    container.invalidate(kpoBookProvider);
}

} // namespace korvik::app
