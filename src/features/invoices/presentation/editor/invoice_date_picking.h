#pragma once

// pickInvoiceDate: the editor's date pickers (issue, supply and valid-until dates).
//
//   const std::optional<QDate> day = co_await pickInvoiceDate(this, current, openAt);
//
// Offers 1 January 2000 to 1 January 2100, widened to take in `current` when it lies outside
// (invoiceDatePickerRange), so the date being changed can always be the selected one; opens
// at `current`, else at `openAt` (moved into the range). None when the user cancelled.

#include "core/forms/date_picker/korvik_date_picker.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>

class QWidget;

namespace korvik::invoices {

forms::DatePickerRequest invoiceDatePickerRequest(std::optional<QDate> current, QDate openAt);

QCoro::Task<std::optional<QDate>> pickInvoiceDate(QWidget *context, std::optional<QDate> current, QDate openAt);

} // namespace korvik::invoices
