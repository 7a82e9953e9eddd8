#pragma once

#include "core/time/date_time.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// How much of a document is settled, from its row, the advances applied to it and the sum of
// its payments (none when it has no payment rows).
//
// - paid: applied advances plus payments; without payment rows a document stored as "paid"
//   with no applied advance counts its whole total as paid (documents paid before payments
//   were recorded one by one).
// - active: not a pro-forma, no storno confirmed by SEF, stored status "sent" or "paid".
// - status: for an active document with a total above 0, "paid" when paid reaches the total,
//   else "sent"; otherwise the stored status.
class InvoiceSettlement
{
public:
    InvoiceSettlement(const database::Invoice &invoice, qint64 advancesAppliedMinor,
                      std::optional<qint64> paymentsSumMinor);

    qint64 totalMinor() const { return m_totalMinor; }
    qint64 paidMinor() const { return m_paidMinor; }
    bool active() const { return m_active; }
    // The effective status code.
    const QString &status() const { return m_status; }
    // Total less paid, kept within 0..total.
    qint64 remainingMinor() const;
    bool fullyPaid() const { return m_paidMinor >= m_totalMinor && m_totalMinor >= 1; }
    // In RSD: unchanged for a domestic document, else converted at the stored rate, rounded
    // half up. A result outside 64 bits throws RangeError.
    qint64 paidRsdMinor() const;
    qint64 remainingRsdMinor() const;
    // The stored paid date once the document is fully paid; none before.
    std::optional<DateTime> settlementDate() const;

private:
    qint64 inRsd(qint64 amountMinor) const;

    qint64 m_totalMinor = 0;
    qint64 m_paidMinor = 0;
    bool m_active = false;
    QString m_status;
    bool m_domestic = true;
    qint64 m_exchangeRateScaled = 0;
    std::optional<DateTime> m_paidAt;
};

} // namespace korvik::invoices
