#pragma once

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// SEF has confirmed the storno of the document: send state "sent", a sales invoice id above
// 0, the remote status "Storno", a status-check time, and the storno state "confirmed".
// Text comparisons are exact. The settlement needs this one rule; the other SEF document
// rules belong beside it.
bool isSefStornoConfirmed(const database::Invoice &invoice);

} // namespace korvik::invoices
