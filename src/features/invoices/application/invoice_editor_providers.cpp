/*
 * Supplies the editor with a history of past item rows, read asynchronously from the repository,
 * and with the store for its recovery slots.
 */
#include "features/invoices/application/invoice_editor_providers.h"

#include "app/services/providers.h"
#include "core/platform/known_folders.h"
#include "features/invoices/data/invoice_recovery_store.h"
#include "features/invoices/data/invoice_repository.h"

#include <QCoro/QCoroFuture>

namespace korvik::invoices {

namespace {

QCoro::Task<ServiceHistory> loadServiceHistory(app::providers::Ref ref)
{
    // The shared pointer lives in the coroutine's frame and keeps the repository alive while its
    // answer is awaited.
    const std::shared_ptr<InvoiceRepository> repository = ref.watch(app::invoiceRepositoryProvider);
    const QList<ServiceUsage> usages = co_await repository->serviceUsages();
    co_return ServiceHistory(usages);
}

} // namespace

const app::providers::FutureProvider<ServiceHistory> serviceHistoryProvider{
    QStringLiteral("serviceHistoryProvider"), loadServiceHistory, {.autoDispose = true}};

const app::providers::Provider<std::shared_ptr<InvoiceRecoveryStore>> invoiceRecoveryStoreProvider{
    QStringLiteral("invoiceRecoveryStoreProvider"), [](app::providers::Ref &) {
        // Watches no other provider, so a change elsewhere in the graph does not rebuild the
        // store.
        return std::make_shared<InvoiceRecoveryStore>(std::make_shared<platform::StandardKnownFolders>());
    }};

} // namespace korvik::invoices
