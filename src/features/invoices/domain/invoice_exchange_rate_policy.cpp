/*
 * Compares local calendar days and renders scaled rates in integer arithmetic, so no digit is lost
 * to floating-point rounding.
 */
#include "features/invoices/domain/invoice_exchange_rate_policy.h"

#include "features/invoices/domain/calendar_days.h"

namespace korvik::invoices {

bool InvoiceExchangeRatePolicy::matches(const std::optional<DateTime> &rateDate, const DateTime &issueDate)
{
    return rateDate && localDate(*rateDate) == localDate(issueDate);
}

QString InvoiceExchangeRatePolicy::format(qint64 rateScaled)
{
    // Negating after the cast to unsigned keeps even the lowest qint64 defined; -1500000 becomes
    // magnitude 1500000 and prints as "-1,500000".
    const quint64 magnitude = rateScaled < 0 ? 0 - static_cast<quint64>(rateScaled) : static_cast<quint64>(rateScaled);
    const QString sign = rateScaled < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(magnitude / scale) + QLatin1Char(',') +
           QString::number(magnitude % scale).rightJustified(6, QLatin1Char('0'));
}

} // namespace korvik::invoices
