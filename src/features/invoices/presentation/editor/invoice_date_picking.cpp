/*
 * Turns the date being edited into a picker request and starts the picker with it; building the
 * request opens nothing, so its range and opening day can be checked alone.
 */
#include "features/invoices/presentation/editor/invoice_date_picking.h"

#include "features/invoices/domain/invoice_date_range.h"

namespace korvik::invoices {

forms::DatePickerRequest invoiceDatePickerRequest(std::optional<QDate> current, QDate openAt)
{
    const InvoiceDateRange range = invoiceDatePickerRange(current);
    forms::DatePickerRequest request;
    request.firstDate = range.first;
    request.lastDate = range.last;
    // `openAt` counts only without a current date, and never widens the range.
    request.initialDate = current.value_or(openAt);
    request.selectedDate = current;
    return request;
}

QCoro::Task<std::optional<QDate>> pickInvoiceDate(QWidget *context, std::optional<QDate> current, QDate openAt)
{
    return forms::showKorvikDatePicker(context, invoiceDatePickerRequest(current, openAt));
}

} // namespace korvik::invoices
