#pragma once

#include <QDate>

#include <optional>

namespace korvik::invoices {

// The days the editor's date pickers offer: 1 January 2000 to 1 January 2100, widened to
// take in the date being changed when that lies outside (an old historical document), so
// the picker can still show it as the selected day.
struct InvoiceDateRange
{
    QDate first;
    QDate last;

    friend bool operator==(const InvoiceDateRange &, const InvoiceDateRange &) = default;
};

InvoiceDateRange invoiceDatePickerRange(const std::optional<QDate> &current);

} // namespace korvik::invoices
