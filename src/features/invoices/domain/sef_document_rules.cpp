#include "features/invoices/domain/sef_document_rules.h"

#include "core/database/rows/invoice.h"

namespace korvik::invoices {

bool isSefStornoConfirmed(const database::Invoice &invoice)
{
    return invoice.sefStatus == QLatin1String("sent") && invoice.sefSalesInvoiceId.value_or(0) > 0 &&
           invoice.sefRemoteStatus == QLatin1String("Storno") && invoice.sefStatusCheckedAt.has_value() &&
           invoice.sefStornoState == QLatin1String("confirmed");
}

} // namespace korvik::invoices
