#include "features/settings/domain/kpo_sort_order.h"

namespace korvik::settings {

QString kpoSortOrderCode(KpoSortOrder order)
{
    return order == KpoSortOrder::invoiceNumber ? QStringLiteral("invoice_number") : QStringLiteral("supply_date");
}

QString kpoSortOrderLabel(KpoSortOrder order)
{
    return order == KpoSortOrder::invoiceNumber ? QStringLiteral("Po broju fakture")
                                                : QStringLiteral("Po datumu knjiženja");
}

KpoSortOrder kpoSortOrderFromCode(const QString &code)
{
    return code == QLatin1String("invoice_number") ? KpoSortOrder::invoiceNumber : KpoSortOrder::supplyDate;
}

QList<KpoSortOrder> allKpoSortOrders()
{
    return {KpoSortOrder::supplyDate, KpoSortOrder::invoiceNumber};
}

} // namespace korvik::settings
