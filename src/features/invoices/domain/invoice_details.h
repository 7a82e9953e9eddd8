#pragma once

#include "core/database/rows/client.h"
#include "core/database/rows/company.h"
#include "core/database/rows/invoice.h"
#include "core/database/rows/invoice_advance_allocation.h"
#include "core/database/rows/invoice_item.h"
#include "core/database/rows/kpo_entry.h"
#include "core/database/rows/payment.h"
#include "features/invoices/domain/invoice_advances.h"
#include "features/invoices/domain/sef_attachment.h"

#include <QList>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// Everything about one stored document, as the invoice repository reads it. A value: copies
// share their lists until one of them changes (Qt's implicit sharing), so handing details on
// is cheap and never lets the receiver change the sender's copy.
struct InvoiceDetails
{
    database::Invoice invoice;
    database::Company company;
    // Absent for a document without a client.
    std::optional<database::Client> client;
    // In their stored order (sort order, then id).
    QList<database::InvoiceItem> items;
    std::optional<database::KpoEntry> kpoEntry;
    // Latest first: paid_on descending, payments without a date last, then id descending.
    QList<database::Payment> payments;
    // Empty as read; the SEF send fills them through withSefAttachments.
    QList<SefAttachmentPayload> sefAttachments;
    // The advances the document applies, in allocation order; released ones only for a
    // cancelled document (its cancellation released them).
    QList<InvoiceAdvanceReference> advanceReferences;
    // For an advance invoice: the allocations of final invoices that use it and are not
    // released, in allocation order. Empty for every other kind.
    QList<database::InvoiceAdvanceAllocation> advanceUses;

    // The applied amounts of the references that are not released.
    qint64 advancePaidMinor() const;
    // The applied amounts of the advance's active uses.
    qint64 advanceUsedMinor() const;

    // The same details carrying these attachment payloads; every other part is shared.
    InvoiceDetails withSefAttachments(QList<SefAttachmentPayload> payloads) const;

    friend bool operator==(const InvoiceDetails &, const InvoiceDetails &) = default;
};

} // namespace korvik::invoices
