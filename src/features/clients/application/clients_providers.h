#pragma once

// The providers the clients feature keeps to itself. The shared ones (the repository, the
// customers and the partners) are in app/services/providers.h.

#include "app/providers/provider_family.h"
#include "features/invoices/domain/invoice_list_item.h"

#include <QList>

#include <optional>

namespace korvik::clients {

// The invoice list items of one client (by client id), for the profile's collection figures
// and its list of documents: the items of `invoicesProvider` whose invoice names the client.
extern const app::providers::StreamProviderFamily<std::optional<QList<invoices::InvoiceListItem>>, qint64>
    clientDocumentsProvider;

} // namespace korvik::clients
