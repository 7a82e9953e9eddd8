#pragma once

// The render model of the document as the editor holds it now, for the PDF preview:
//
//   const InvoiceDocumentData data = invoiceEditorPreviewData(*state, state->currentClient(customers));
//
// Reads the state and changes nothing. The client's fields come from `client`, each missing
// one from the stored document's client snapshot.

#include "core/database/rows/client.h"
#include "features/invoices/application/invoice_document_data.h"

#include <optional>

namespace korvik::invoices {

class InvoiceEditorPageState;

// Throws what building the content throws (an amount beyond 64 bits).
InvoiceDocumentData invoiceEditorPreviewData(const InvoiceEditorPageState &state,
                                             const std::optional<database::Client> &client);

} // namespace korvik::invoices
