/*
 * Maps the two turnover book orders to their stored codes and labels; the reader and both writers
 * single out invoiceNumber and treat the other value as supplyDate, so a third order needs a
 * change in each.
 */
#include "features/settings/domain/kpo_sort_order.h"

namespace korvik::settings {

const QList<KpoSortOrder> &KpoSortOrder::values()
{
    static const QList<KpoSortOrder> list{supplyDate, invoiceNumber};
    return list;
}

KpoSortOrder KpoSortOrder::fromDatabase(QStringView code)
{
    return code == QLatin1String("invoice_number") ? invoiceNumber : supplyDate;
}

QString KpoSortOrder::code() const
{
    return m_value == invoiceNumber ? QStringLiteral("invoice_number") : QStringLiteral("supply_date");
}

QString KpoSortOrder::label() const
{
    return m_value == invoiceNumber ? QStringLiteral("Po broju fakture") : QStringLiteral("Po datumu knjiženja");
}

} // namespace korvik::settings
