/*
 * Derives one client's documents from the shared invoice list by filtering it in memory, without a
 * query of its own.
 */
#include "features/clients/application/clients_providers.h"

#include "app/providers/async_value.h"
#include "app/providers/ref.h"
#include "app/services/providers.h"

namespace korvik::clients {

using app::providers::Ref;
using app::providers::StreamSink;

namespace {

// Emits nothing while the invoice list has neither a value nor an error, so the profile keeps
// waiting instead of showing an empty list.
void followClientDocuments(Ref &ref, qint64 clientId, StreamSink<std::optional<QList<invoices::InvoiceListItem>>> sink)
{
    // Rebuilt on every new invoice list, so the profile follows each committed change.
    const auto list = ref.watch(app::invoicesProvider);
    if (list.hasValue()) {
        QList<invoices::InvoiceListItem> documents;
        for (const auto &item : list.value()) {
            if (item.invoice.clientId == clientId)
                documents.append(item);
        }
        // A client without invoices gets an empty list, not an absent one.
        sink.add(std::move(documents));
    } else if (list.hasError()) {
        // Reached only without a value; a list that carries both is treated as data.
        sink.addError(list.error());
    }
}

} // namespace

const app::providers::StreamProviderFamily<std::optional<QList<invoices::InvoiceListItem>>, qint64>
    clientDocumentsProvider{QStringLiteral("clientDocumentsProvider"), followClientDocuments};

} // namespace korvik::clients
