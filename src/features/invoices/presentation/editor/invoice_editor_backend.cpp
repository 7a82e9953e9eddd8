/*
 * Connects the editor's backend functions to a workspace's providers. Each function looks its
 * service or repository up when it is called, through one shared guard, then keeps that object in
 * a local while the query or command runs. Saving takes a further step: the database and the
 * invoice service are combined into a function that runs the whole job inside a single
 * transaction. Failures are not caught here, so they reach whoever awaits the task.
 */
#include "features/invoices/presentation/editor/invoice_editor_backend.h"

#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/invoices/data/invoice_advance_repository.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/data/invoice_settings_repository.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

namespace korvik::invoices {

namespace {

using app::providers::ProviderContainer;

// The container of a workspace outlives its pages, but a test may drop it first: every read
// goes through this guard.
ProviderContainer &require(const QPointer<ProviderContainer> &container)
{
    // The QPointer turns null once the container is destroyed, so a late call ends in a StateError
    // instead of a dangling read.
    if (!container)
        throw StateError(QStringLiteral("Radni prostor nije otvoren."));
    return *container;
}

} // namespace

InvoiceEditorBackend InvoiceEditorBackend::fromContainer(ProviderContainer *container)
{
    // Each lambda copies this guarded pointer, not the raw one, so the backend may outlive the
    // container without owning it.
    QPointer<ProviderContainer> scope(container);
    InvoiceEditorBackend backend;
    // Not a coroutine: a StateError from the guard is thrown straight at the caller, while in the
    // coroutines below it surfaces when the task is awaited.
    backend.now = [scope] { return require(scope).read(app::clockProvider)->now(); };
    backend.defaults = [scope](DateTime date) -> QCoro::Task<InvoiceDefaults> {
        // `scope` belongs to the lambda object, not to the coroutine frame. It is therefore read
        // before the first suspension, and what is needed afterwards stays in a local; the
        // coroutines below keep the same order.
        const auto service = require(scope).read(app::invoiceServiceProvider);
        co_return co_await service->getDefaults(date);
    };
    backend.findAccount = [scope](QString number) -> QCoro::Task<std::optional<database::BankAccount>> {
        const auto repository = require(scope).read(app::bankAccountRepositoryProvider);
        co_return co_await repository->findByAccountNumber(number);
    };
    backend.details = [scope](qint64 id) -> QCoro::Task<std::optional<InvoiceDetails>> {
        const auto repository = require(scope).read(app::invoiceRepositoryProvider);
        co_return co_await repository->getDetails(id);
    };
    backend.settings = [scope]() -> QCoro::Task<settings::InvoiceSettings> {
        const auto repository = require(scope).read(app::invoiceSettingsRepositoryProvider);
        co_return co_await repository->get();
    };
    backend.linkedInvoice = [scope](qint64 id) -> QCoro::Task<std::optional<database::Invoice>> {
        const auto service = require(scope).read(app::invoiceServiceProvider);
        co_return co_await service->linkedInvoiceForProforma(id);
    };
    backend.evaluateLimits = [scope](InvoiceContent content,
                                     std::optional<qint64> id) -> QCoro::Task<InvoiceIssueLimitCheck> {
        const auto service = require(scope).read(app::invoiceServiceProvider);
        co_return co_await service->evaluateIssueLimits(std::move(content), id);
    };
    backend.save = [scope](InvoiceEditorSaveJob job) -> QCoro::Task<qint64> {
        // This reference is used only before the await, since the container could be gone by the
        // time the save resumes.
        ProviderContainer &workspace = require(scope);
        // The returned function owns the captures its coroutine uses, so it is held in a local
        // until the save has finished.
        auto save = saveThrough(workspace.read(app::appDatabaseProvider), workspace.read(app::invoiceServiceProvider));
        co_return co_await save(std::move(job));
    };
    backend.convertProforma = [scope](DateTime now, qint64 proformaId) -> QCoro::Task<qint64> {
        const auto service = require(scope).read(app::invoiceServiceProvider);
        co_return co_await service->createInvoiceFromProforma(now, proformaId);
    };
    backend.exchangeRate = [scope](QString currency, QDate date) -> QCoro::Task<ExchangeRateQuote> {
        // The object graph holds the service; this copy keeps it alive while the lookup runs.
        const auto service = require(scope).read(app::exchangeRateServiceProvider);
        co_return co_await service->officialMiddleRate(std::move(currency), date);
    };
    backend.availableAdvances = [scope](qint64 clientId, QString currency,
                                        std::optional<qint64> excluding) -> QCoro::Task<QList<AvailableAdvance>> {
        // Built per call over the database and kept in the coroutine frame, so the repository
        // exists until its query has answered.
        const InvoiceAdvanceRepository repository(require(scope).read(app::appDatabaseProvider));
        co_return co_await repository.available(clientId, std::move(currency), excluding);
    };
    backend.draftProformas = [scope](qint64 clientId, QString currency) -> QCoro::Task<QList<database::Invoice>> {
        const auto repository = require(scope).read(app::invoiceRepositoryProvider);
        co_return co_await repository->draftProformas(clientId, std::move(currency));
    };
    // `buildPreview` stays unset, so a caller has to test it first: calling an empty std::function
    // throws std::bad_function_call.
    return backend;
}

std::function<QCoro::Task<qint64>(InvoiceEditorSaveJob)>
InvoiceEditorBackend::saveThrough(std::shared_ptr<database::AppDatabase> database,
                                  std::shared_ptr<InvoiceService> service)
{
    // Captures shared ownership of both objects, so this function works without a container and
    // can be called repeatedly, each call making its own service copy.
    return [database, service](InvoiceEditorSaveJob job) -> QCoro::Task<qint64> {
        // The job holds plain values and the database-free copy of the service only.
        const InvoiceService onWorker = service->forCallerTransaction();
        // The closure owns both the service copy and the moved job, so the transaction's work
        // refers to nothing in this frame. The id it returns becomes the result of the task.
        auto work = [onWorker, job = std::move(job)](database::Session &session) {
            return runInvoiceEditorSave(session, onWorker, job);
        };
        // A local copy for the time after suspension: the captured `database` would vanish with
        // the lambda if the caller dropped the function mid-save.
        const std::shared_ptr<database::AppDatabase> keep = database;
        co_return co_await keep->transaction(std::move(work));
    };
}

} // namespace korvik::invoices
