/*
 * Starts from fixed bounds and stretches them to the current date.
 */
#include "features/invoices/domain/invoice_date_range.h"

#include <algorithm>

namespace korvik::invoices {

InvoiceDateRange invoiceDatePickerRange(const std::optional<QDate> &current)
{
    InvoiceDateRange range{QDate(2000, 1, 1), QDate(2100, 1, 1)};
    // An invalid QDate sorts before valid ones and would otherwise become the first day.
    if (current && current->isValid()) {
        range.first = std::min(range.first, *current);
        range.last = std::max(range.last, *current);
    }
    return range;
}

} // namespace korvik::invoices
