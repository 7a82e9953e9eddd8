/*
 * Holds one client's documents, sorted once on construction, and derives the amount and its share
 * from them at each call. The period total is passed in, since one client's documents cannot give
 * it.
 */
#include "features/dashboard/domain/client_turnover.h"

#include "features/dashboard/domain/recent_dashboard_invoices.h"

#include <algorithm>

namespace korvik::dashboard {

ClientTurnover::ClientTurnover(QString key, QString clientName, QList<ClientTurnoverInvoice> invoices,
                               qint64 periodTotalMinor)
    : m_key(std::move(key)), m_clientName(std::move(clientName)), m_invoices(std::move(invoices)),
      m_periodTotalMinor(periodTotalMinor)
{
    std::stable_sort(m_invoices.begin(), m_invoices.end(),
                     [](const ClientTurnoverInvoice &a, const ClientTurnoverInvoice &b) {
                         return isNewerDocument(a.invoice, b.invoice);
                     });
}

qint64 ClientTurnover::amountMinor() const
{
    qint64 sum = 0;
    for (const ClientTurnoverInvoice &entry : m_invoices)
        sum += entry.amountMinor;
    return sum;
}

double ClientTurnover::percentage() const
{
    // Without turnover in the period the division below would have a zero divisor.
    if (m_periodTotalMinor == 0)
        return 0.0;
    // Converted to double before dividing, so fractions survive: 25,000 of 200,000 gives 12.5.
    return static_cast<double>(amountMinor()) * 100.0 / static_cast<double>(m_periodTotalMinor);
}

QString ClientTurnover::clientKey(qint64 clientId)
{
    // The prefix keeps client 7 and document 7 from sharing a key.
    return QStringLiteral("client:") + QString::number(clientId);
}

QString ClientTurnover::invoiceKey(qint64 invoiceId)
{
    return QStringLiteral("invoice:") + QString::number(invoiceId);
}

} // namespace korvik::dashboard
