/*
 * Loads one document's details and, built on them, the SEF flag of its company. Each loader
 * declares what it depends on by watching it, so a new invoice list reloads the details, and that
 * in turn reloads the flag.
 */
#include "features/invoices/application/invoice_detail_providers.h"

#include "app/providers/async_value.h"
#include "app/providers/ref.h"
#include "app/services/providers.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "features/settings/domain/sef_agency_configuration.h"

#include <QCoro/QCoroFuture>

namespace korvik::invoices {

using app::providers::FutureProviderFamily;
using app::providers::Ref;

namespace {

QCoro::Task<std::optional<InvoiceDetails>> loadDetails(Ref ref, qint64 invoiceId)
{
    // Only the dependency counts: every new list means some document changed.
    ref.watch(app::invoicesProvider);
    const auto repository = ref.watch(app::invoiceRepositoryProvider);
    co_return co_await repository->getDetails(invoiceId);
}

QCoro::Task<bool> loadSefEnabled(Ref ref, qint64 invoiceId)
{
    // Goes through the detail provider, not the repository, so the flag follows every reload of
    // the details. The header's declaration is enough here, as the provider is defined further
    // down.
    const std::optional<InvoiceDetails> details = co_await ref.watchFuture(invoiceDetailProvider(invoiceId));
    if (!details)
        co_return false;
    const auto repository = co_await ref.watchFuture(app::sefAgencyConfigurationProvider);
    // The company comes from the document's details, so the setting read belongs to that
    // document's company.
    const settings::SefAgencyConfiguration configuration = co_await repository->read(details->company);
    co_return configuration.enabled;
}

} // namespace

const FutureProviderFamily<std::optional<InvoiceDetails>, qint64> invoiceDetailProvider{
    QStringLiteral("invoiceDetailProvider"), loadDetails, {.autoDispose = true}};

const FutureProviderFamily<bool, qint64> invoiceSefEnabledProvider{
    QStringLiteral("invoiceSefEnabledProvider"), loadSefEnabled, {.autoDispose = true}};

} // namespace korvik::invoices
