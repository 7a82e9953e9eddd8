#pragma once

// The providers the clients feature keeps to itself. The shared ones (the repository, the
// customers and the partners) are in app/services/providers.h.

#include "app/providers/provider_family.h"
#include "features/invoices/domain/invoice_list_item.h"

#include <QList>

#include <optional>

namespace korvik::clients {

// The invoice list items of one client (by client id), for the profile's collection figures
// and its list of documents. Absent while the workspace has no invoice list to take them
// from.
//
// SEAM: the invoice list (`invoicesProvider`) is not built yet, so this delivers absent and
// the profile leaves its figures out. Once it exists this provider watches it and keeps the
// items whose invoice names the client; the profile needs no change.
extern const app::providers::StreamProviderFamily<std::optional<QList<invoices::InvoiceListItem>>, qint64>
    clientDocumentsProvider;

} // namespace korvik::clients
