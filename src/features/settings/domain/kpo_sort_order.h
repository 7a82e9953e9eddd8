#pragma once

#include <QList>
#include <QString>

namespace korvik::settings {

// The order of the turnover book (stored in `kpo_sort_order`).
enum class KpoSortOrder { supplyDate, invoiceNumber };

// "supply_date" or "invoice_number".
QString kpoSortOrderCode(KpoSortOrder order);
// "Po datumu knjiženja" or "Po broju fakture".
QString kpoSortOrderLabel(KpoSortOrder order);
// Any code but "invoice_number" reads as the default order, supplyDate.
KpoSortOrder kpoSortOrderFromCode(const QString &code);
QList<KpoSortOrder> allKpoSortOrders();

} // namespace korvik::settings
