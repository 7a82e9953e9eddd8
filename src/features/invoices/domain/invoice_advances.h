#pragma once

#include "core/database/rows/invoice.h"
#include "core/database/rows/invoice_advance_allocation.h"

#include <QString>
#include <QtGlobal>

namespace korvik::invoices {

// One advance invoice applied to a document: the advance's row and the allocation row that
// applies it (with the applied amount).
struct InvoiceAdvanceReference
{
    database::Invoice advance;
    database::InvoiceAdvanceAllocation allocation;

    // The advance's display number as stored; without one "AR-" + its number + "/" + its
    // year, and its number label when it has no number yet.
    QString number() const;
    bool isReleased() const { return allocation.releasedAt.has_value(); }

    friend bool operator==(const InvoiceAdvanceReference &, const InvoiceAdvanceReference &) = default;
};

// A paid advance invoice that a final invoice may still use: the advance's row and how much of
// it other final invoices already use.
struct AvailableAdvance
{
    database::Invoice advance;
    qint64 usedMinor = 0;

    // What is left of the advance: its total less the used amount.
    qint64 freeMinor() const { return advance.totalAmountMinor - usedMinor; }

    friend bool operator==(const AvailableAdvance &, const AvailableAdvance &) = default;
};

// One advance as a document shows and applies it: the advance invoice's id, its number text
// and the amount applied, in minor units of the document's currency.
struct InvoiceDocumentAdvance
{
    qint64 advanceInvoiceId = 0;
    QString number;
    qint64 appliedAmountMinor = 0;

    static InvoiceDocumentAdvance fromReference(const InvoiceAdvanceReference &reference);

    friend bool operator==(const InvoiceDocumentAdvance &, const InvoiceDocumentAdvance &) = default;
};

} // namespace korvik::invoices
