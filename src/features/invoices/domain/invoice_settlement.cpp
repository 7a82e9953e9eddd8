/*
 * Works out once, in the constructor, how much of a document is paid and which status follows; the
 * other methods derive their amounts and date from those members. The paid sum and the active flag
 * must be set before the status, which is decided from both.
 */
#include "features/invoices/domain/invoice_settlement.h"

#include "core/database/rows/invoice.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/money_math.h"
#include "features/invoices/domain/sef_document_rules.h"

namespace korvik::invoices {

InvoiceSettlement::InvoiceSettlement(const database::Invoice &invoice, qint64 advancesAppliedMinor,
                                     std::optional<qint64> paymentsSumMinor)
    : m_totalMinor(invoice.totalAmountMinor),
      m_domestic(InvoiceMarket::fromDatabase(invoice.market) == InvoiceMarket::domestic),
      m_exchangeRateScaled(invoice.exchangeRateScaled), m_paidAt(invoice.paidAt)
{
    static const QString refusal = QStringLiteral("Zbir uplata je prevelik.");
    const bool storedPaid = invoice.status == QLatin1String("paid");
    // A sum that is present, even 0, means payment rows exist and turns off the whole-total rule
    // for documents stored as "paid".
    if (paymentsSumMinor)
        m_paidMinor = money::add(advancesAppliedMinor, *paymentsSumMinor, refusal);
    else
        m_paidMinor = storedPaid && advancesAppliedMinor == 0 ? m_totalMinor : advancesAppliedMinor;

    m_active = InvoiceDocumentKind::fromDatabase(invoice.documentKind) != InvoiceDocumentKind::proforma &&
               !isSefStornoConfirmed(invoice) && (invoice.status == QLatin1String("sent") || storedPaid);

    // A total of 0 would count as reached by a paid sum of 0, so it keeps its stored status. With
    // a total of 10000, 4000 in advances and 5999 in payments give "sent", even if "paid" is
    // stored.
    if (m_active && m_totalMinor > 0)
        m_status = m_paidMinor >= m_totalMinor ? QStringLiteral("paid") : QStringLiteral("sent");
    else
        m_status = invoice.status;
}

qint64 InvoiceSettlement::remainingMinor() const
{
    // Clamped before subtracting, so no paid sum can overflow the difference.
    if (m_totalMinor <= 0 || m_paidMinor >= m_totalMinor)
        return 0;
    if (m_paidMinor <= 0)
        return m_totalMinor;
    return m_totalMinor - m_paidMinor;
}

qint64 InvoiceSettlement::inRsd(qint64 amountMinor) const
{
    return m_domestic ? amountMinor : money::toRsd(amountMinor, m_exchangeRateScaled);
}

qint64 InvoiceSettlement::paidRsdMinor() const
{
    return inRsd(m_paidMinor);
}

qint64 InvoiceSettlement::remainingRsdMinor() const
{
    // Converted on its own, so paid and remaining in RSD can differ from the converted total by a
    // rounding unit.
    return inRsd(remainingMinor());
}

std::optional<DateTime> InvoiceSettlement::settlementDate() const
{
    return fullyPaid() ? m_paidAt : std::nullopt;
}

} // namespace korvik::invoices
