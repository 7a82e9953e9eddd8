/*
 * Adds up both sides of advance use, what a document applies and what others take from an advance,
 * and makes copies that carry attachments. Both sums go through checked addition.
 */
#include "features/invoices/domain/invoice_details.h"

#include "features/invoices/domain/money_math.h"

namespace korvik::invoices {

qint64 InvoiceDetails::advancePaidMinor() const
{
    qint64 sum = 0;
    for (const InvoiceAdvanceReference &reference : advanceReferences) {
        // Released allocations stay listed on a cancelled document but no longer count as paid.
        if (!reference.isReleased())
            sum = money::add(sum, reference.allocation.appliedAmountMinor,
                             QStringLiteral("Zbir primenjenih avansa je prevelik."));
    }
    return sum;
}

qint64 InvoiceDetails::advanceUsedMinor() const
{
    qint64 sum = 0;
    // No release test here: the list holds unreleased allocations only.
    for (const database::InvoiceAdvanceAllocation &use : advanceUses)
        sum = money::add(sum, use.appliedAmountMinor, QStringLiteral("Zbir iskorišćenih avansa je prevelik."));
    return sum;
}

InvoiceDetails InvoiceDetails::withSefAttachments(QList<SefAttachmentPayload> payloads) const
{
    InvoiceDetails copy = *this;
    copy.sefAttachments = std::move(payloads);
    return copy;
}

} // namespace korvik::invoices
